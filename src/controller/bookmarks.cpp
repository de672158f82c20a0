/*
 * Lists, adds, removes and visits the project's bookmarks. An index means the position in the
 * stored order, which is also the order of the returned list. Adding and removing go through
 * editProject, whereas visiting only moves the playhead.
 */
#include "controller/appcontroller.h"

#include "controller/interfacetime.h"

#include <algorithm>

QVariantList AppController::bookmarks() const
{
    QVariantList list;
    list.reserve(m_project.bookmarks.size());
    for (const tovel::Bookmark &bookmark : m_project.bookmarks)
        list.append(QVariantMap{{QStringLiteral("seconds"), usToSeconds(bookmark.timeUs)},
                                {QStringLiteral("label"), bookmark.label}});
    return list;
}

void AppController::addBookmark(double seconds, const QString &label)
{
    tovel::Bookmark bookmark;
    // Times before the start are clamped: -2.5 s is stored as 0.
    bookmark.timeUs = std::max<tovel::TimeUs>(secondsToUs(seconds), 0);
    bookmark.label = label.isEmpty() ? QStringLiteral("Bookmark") : label;
    // Kept in the order added, also when another one marks the same time.
    editProject(QStringLiteral("Add bookmark"), [&](tovel::Project &p) {
        p.bookmarks.append(bookmark);
        return true;
    });
}

void AppController::removeBookmark(int index)
{
    // Checked before editProject, so a stale index starts no edit and removeAt gets a valid
    // position.
    if (index < 0 || index >= m_project.bookmarks.size())
        return;
    editProject(QStringLiteral("Remove bookmark"), [index](tovel::Project &p) {
        p.bookmarks.removeAt(index);
        return true;
    });
}

void AppController::goToBookmark(int index)
{
    if (index < 0 || index >= m_project.bookmarks.size())
        return;
    setPlayheadUs(m_project.bookmarks.at(index).timeUs);
}
