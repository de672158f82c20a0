/*
 * Keeps clips that share a link id consistent when the timeline is edited. tovel::linkedClips
 * supplies the partners, which either take over a clip's timing or are added to a list of
 * locations. relinkCopies needs no project: it works on a batch of copies and sees only the links
 * within it.
 */
#include "controller/linkedgroups.h"

#include "controller/clipaddress.h"

#include <QHash>

void followLinkedClips(tovel::Project &project, const tovel::Clip &changed, const QSet<QString> &handledIds)
{
    // A copy, since changed may live in the lists that the writes below detach.
    const tovel::Clip source = changed;
    for (const tovel::ClipLocation &at : tovel::linkedClips(project, source)) {
        if (handledIds.contains(project.tracks.at(at.first).clips.at(at.second).id))
            continue;
        tovel::copyClipTiming(project.tracks[at.first].clips[at.second], source);
    }
}

QList<tovel::ClipLocation> expandWithLinkedClips(const tovel::Project &project,
                                                 const QList<tovel::ClipLocation> &locations)
{
    QList<tovel::ClipLocation> expanded = locations;
    QSet<tovel::ClipLocation> seen(locations.cbegin(), locations.cend());
    // Walks the original list, not expanded, so partners added on the way are not searched in
    // turn.
    for (const tovel::ClipLocation &at : locations) {
        const tovel::Clip *clip = clipAtAddress(project, at.first, at.second);
        if (!clip)
            continue;
        for (const tovel::ClipLocation &partner : tovel::linkedClips(project, *clip)) {
            if (!seen.contains(partner)) {
                seen.insert(partner);
                expanded.append(partner);
            }
        }
    }
    return expanded;
}

void relinkCopies(QList<tovel::Clip> &copies)
{
    // Counted over the whole batch first: copies with links A, A and B end with one new id shared
    // by the first two and none on the third.
    QHash<QString, int> members;
    for (const tovel::Clip &copy : std::as_const(copies)) {
        if (!copy.linkId.isEmpty())
            ++members[copy.linkId];
    }
    QHash<QString, QString> renamed;
    for (tovel::Clip &copy : copies) {
        if (copy.linkId.isEmpty())
            continue;
        if (members.value(copy.linkId) < 2) {
            copy.linkId.clear();
            continue;
        }
        auto found = renamed.constFind(copy.linkId);
        // The first copy of a group creates the new id and the later ones find it under the old
        // id.
        if (found == renamed.constEnd())
            found = renamed.insert(copy.linkId, tovel::newId());
        copy.linkId = found.value();
    }
}
