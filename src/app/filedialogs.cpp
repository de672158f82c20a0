#include "app/filedialogs.h"

#include <QFileDialog>

#include <memory>

namespace {

// Runs a new dialog modally and returns what was chosen; nothing when it was rejected.
QList<QUrl> runDialog(const QString &title, const QStringList &nameFilters, QFileDialog::AcceptMode acceptMode,
                      QFileDialog::FileMode fileMode, const QString &defaultSuffix = QString())
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, QString(), QString(), QString());
    dialog->setWindowTitle(title);
    dialog->setAcceptMode(acceptMode);
    dialog->setFileMode(fileMode);
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    if (!defaultSuffix.isEmpty())
        dialog->setDefaultSuffix(defaultSuffix);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedUrls();
}

} // namespace

FileDialogs::FileDialogs(QObject *parent) : QObject(parent) {}

QUrl FileDialogs::openFile(const QString &title, const QStringList &nameFilters) const
{
    const QList<QUrl> chosen = runDialog(title, nameFilters, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
    return chosen.isEmpty() ? QUrl() : chosen.first();
}

QList<QUrl> FileDialogs::openFiles(const QString &title, const QStringList &nameFilters) const
{
    return runDialog(title, nameFilters, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
}

QUrl FileDialogs::saveFile(const QString &title, const QStringList &nameFilters, const QString &defaultSuffix) const
{
    const QList<QUrl> chosen =
        runDialog(title, nameFilters, QFileDialog::AcceptSave, QFileDialog::AnyFile, defaultSuffix);
    return chosen.isEmpty() ? QUrl() : chosen.first();
}

QUrl FileDialogs::saveFile(const QString &title, const QStringList &nameFilters) const
{
    return saveFile(title, nameFilters, QString());
}
