#include "app/filedialogs.h"

#include "controller/staletemporaries.h"

#include <QFileDialog>
#include <QSettings>

#include <memory>

namespace {

// A dialog writes its state into Qt's own settings file as it goes, under that file's lock: a lock
// that a killed program left without an owner would hold it until the lock counts as stale, half a
// minute. The start's rule applies again just before the dialog goes, whenever such a lock appeared.
void removeOwnerlessDialogSettingsLock()
{
    removeOwnerlessSettingsLock(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName());
}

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
    const bool accepted = dialog->exec() == QDialog::Accepted;
    removeOwnerlessDialogSettingsLock();
    if (!accepted)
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
