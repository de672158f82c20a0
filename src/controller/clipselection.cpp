/*
 * Expands a set of named clips by their link partners and turns a selection into one text per
 * track. The expansion first notes which link groups are named, then fills those groups in a
 * single pass over the project, and last builds the list from them. Nothing is kept between calls,
 * and addresses that do not exist are dropped on the way.
 */
#include "controller/clipselection.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QList<tovel::ClipLocation> clipsWithLinkedPartners(const tovel::Project &project,
                                                   const QList<tovel::ClipLocation> &named)
{
    // Has to be asked before clipOf, which indexes the lists without a check of its own.
    const auto valid = [&project](const tovel::ClipLocation &pair) {
        return pair.first >= 0 && pair.first < project.tracks.size() && pair.second >= 0
               && pair.second < project.tracks.at(pair.first).clips.size();
    };
    const auto clipOf = [&project](const tovel::ClipLocation &pair) -> const tovel::Clip & {
        return project.tracks.at(pair.first).clips.at(pair.second);
    };

    // Every clip of a link group named, in track then clip order, gathered in one pass.
    QHash<QString, QList<tovel::ClipLocation>> groups;
    for (const tovel::ClipLocation &pair : named) {
        // The empty list only marks the group as wanted; the pass below skips clips whose group
        // has no entry. An empty linkId means unlinked, so such clips never form a group together.
        if (valid(pair) && !clipOf(pair).linkId.isEmpty())
            groups.insert(clipOf(pair).linkId, {});
    }
    if (!groups.isEmpty()) {
        for (qsizetype t = 0; t < project.tracks.size(); ++t) {
            const QList<tovel::Clip> &clips = project.tracks.at(t).clips;
            for (qsizetype c = 0; c < clips.size(); ++c) {
                if (clips.at(c).linkId.isEmpty())
                    continue;
                const auto group = groups.find(clips.at(c).linkId);
                if (group != groups.end())
                    group->append({int(t), int(c)});
            }
        }
    }

    QList<tovel::ClipLocation> list;
    QSet<tovel::ClipLocation> seen;
    list.reserve(named.size());
    const auto add = [&](const tovel::ClipLocation &pair) {
        // The first appearance decides the place: if A is linked to B and the names are A, C, B,
        // the result is A, B, C.
        if (!seen.contains(pair)) {
            seen.insert(pair);
            list.append(pair);
        }
    };
    for (const tovel::ClipLocation &pair : named) {
        if (!valid(pair))
            continue;
        add(pair);
        const tovel::Clip &clip = clipOf(pair);
        if (clip.linkId.isEmpty())
            continue;
        // Partners only: a clip of the same id elsewhere is the clip itself.
        for (const tovel::ClipLocation &partner : groups.value(clip.linkId)) {
            if (clipOf(partner).id != clip.id)
                add(partner);
        }
    }
    return list;
}

QStringList selectedClipsByTrack(const QList<tovel::ClipLocation> &pairs, int trackCount)
{
    // A negative count gives no rows rather than a negative list size.
    QList<QList<int>> rows(std::max(trackCount, 0));
    for (const tovel::ClipLocation &pair : pairs) {
        // Pairs outside the given tracks are left out; the upper end of the clip index is not
        // checked, as the clips are not known here.
        if (pair.first >= 0 && pair.first < rows.size() && pair.second >= 0)
            rows[pair.first].append(pair.second);
    }
    QStringList texts;
    texts.reserve(rows.size());
    for (QList<int> &clips : rows) {
        // Sorted so that the same selection made in another order gives the same text: clips 3 and
        // 1 read \",1,3,\" either way.
        std::sort(clips.begin(), clips.end());
        // With a comma on both sides of each number, a search for \",1,\" does not hit clip 11.
        QString text = QStringLiteral(",");
        for (int clip : clips) {
            text += QString::number(clip);
            text += QLatin1Char(',');
        }
        texts.append(text);
    }
    return texts;
}
