#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// The platform's file dialogs as three blocking calls for QML ("FileDialogs"): each builds a fresh
// modal dialog and returns the chosen location, or an empty result when the user cancels. Name
// filters are the dialog's filter texts as given ("SubRip subtitles (*.srt)"); an empty list shows
// every file. GUI thread only; nothing is remembered between calls.
class FileDialogs : public QObject {
    Q_OBJECT

public:
    explicit FileDialogs(QObject *parent = nullptr);

    Q_INVOKABLE QUrl openFile(const QString &title, const QStringList &nameFilters) const;
    Q_INVOKABLE QList<QUrl> openFiles(const QString &title, const QStringList &nameFilters) const;
    // The default suffix is appended to a typed name without one; the target need not exist.
    Q_INVOKABLE QUrl saveFile(const QString &title, const QStringList &nameFilters,
                              const QString &defaultSuffix) const;
    Q_INVOKABLE QUrl saveFile(const QString &title, const QStringList &nameFilters) const;
};
