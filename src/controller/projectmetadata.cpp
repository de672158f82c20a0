/*
 * Reads and changes the project's descriptive data. Both setters return early when nothing
 * differs, so the project is not marked dirty for nothing; otherwise they store, mark dirty and
 * then emit.
 */
#include "controller/appcontroller.h"

#include "controller/settingskeys.h"
#include "files/settingsstore.h"

void AppController::setProjectName(const QString &name)
{
    if (name == m_project.projectName)
        return;
    // Descriptive data: no undo step, and the modification time stays.
    m_project.projectName = name;
    setDirty(true);
    emit projectNameChanged();
    emit projectMetadataChanged();
}

QVariantMap AppController::projectMetadata() const
{
    return QVariantMap{{QStringLiteral("title"), m_project.projectName},
                       {QStringLiteral("author"), m_project.author},
                       {QStringLiteral("description"), m_project.description},
                       {QStringLiteral("createdAt"), m_project.createdAt.toLocalTime()},
                       {QStringLiteral("modifiedAt"), m_project.modifiedAt.toLocalTime()}};
}

// The name is shown by two properties, so a changed title emits projectNameChanged as well as
// projectMetadataChanged, while a new author or description emits only the latter. The author is
// also saved when only another field changed.
void AppController::setProjectMetadata(const QString &title, const QString &author, const QString &description)
{
    if (title == m_project.projectName && author == m_project.author && description == m_project.description)
        return;
    const bool nameChanged = title != m_project.projectName;
    if (nameChanged)
        m_project.projectName = title;
    m_project.author = author;
    m_project.description = description;
    // The next new project starts with this author.
    SettingsStore::setValue(settingskeys::authorName, author);
    setDirty(true);
    if (nameChanged)
        emit projectNameChanged();
    emit projectMetadataChanged();
}
