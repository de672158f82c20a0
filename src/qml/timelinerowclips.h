#pragma once

#include <QAbstractListModel>
#include <QJSValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The clips of one timeline row as a list model for the row's repeaters, each row's role
// "clipObject" the clip's script object. A new array is compared with the last by clip id (by
// object where a clip has none): the clips gone are removed, the new ones inserted, what still
// differs between the clips that agree at both ends replaced, and a kept clip whose object is
// another one announces a change of its row alone. So an added, removed or split clip makes one item, not the whole row.
// The role "clipSelected" tells each row whether its clip is selected, from the row's text of
// selected clips ",c1,c2,": a change of the selection announces the rows whose state changed alone.
class TimelineRowClips : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue clips READ clips WRITE setClips NOTIFY clipsChanged)
    Q_PROPERTY(QString selectedClips READ selectedClips WRITE setSelectedClips NOTIFY selectedClipsChanged)

public:
    enum Role { ClipObjectRole = Qt::UserRole + 1, ClipSelectedRole };

    explicit TimelineRowClips(QObject *parent = nullptr);

    QJSValue clips() const { return m_clips; }
    void setClips(const QJSValue &clips);
    QString selectedClips() const { return m_selectedText; }
    void setSelectedClips(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void clipsChanged();
    void selectedClipsChanged();

private:
    struct Entry {
        QString key; // the clip's id; empty where it has none
        QJSValue object;
        bool selected = false; // as last told to the row
    };

    static bool sameClip(const Entry &a, const Entry &b);
    void removeEntries(qsizetype first, qsizetype count);
    void insertEntries(qsizetype at, const QList<Entry> &entries);
    // Each row's selected state set from the selected clips, the rows that changed announced.
    void announceSelection();

    QJSValue m_clips;
    QList<Entry> m_entries;
    QString m_selectedText;
    QSet<int> m_selected;
};
