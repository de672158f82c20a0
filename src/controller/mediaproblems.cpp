/*
 * Checks the media files a project refers to and puts what it finds into words. projectMediaUses
 * lists each path once with the furthest source time its clips need, and findMediaProblems tests
 * that list on disk. The first check a file fails ends its turn, so an entry yields at most one
 * problem. The message functions group these problems by kind and return an empty string when they
 * have nothing to report.
 */
#include "controller/mediaproblems.h"

#include "media/mediaprobe.h"
#include "media/mediareadcheck.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

// A tenth of a second. It serves both as the tolerance when comparing lengths and as the reach
// below which a file is not probed at all.
constexpr tovel::TimeUs kLengthSlackUs = 100'000;
constexpr int kNamesShown = 3;

// "“a”", "“a” and “b”", "“a”, “b” and “c”", "“a”, “b”, “c” and 2 more"
QString nameList(const QStringList &paths)
{
    // The list must not be empty, since takeLast below needs an element; the callers either check
    // this or pass a single path.
    QStringList names;
    for (const QString &path : paths.mid(0, kNamesShown))
        names.append(QStringLiteral("\u201c%1\u201d").arg(QFileInfo(path).fileName()));
    // Five paths give three names and "2 more".
    if (paths.size() > kNamesShown)
        return names.join(QStringLiteral(", ")) + QStringLiteral(" and %1 more").arg(paths.size() - kNamesShown);
    if (names.size() == 1)
        return names.first();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QStringList pathsOf(const QList<MediaProblem> &problems, MediaProblem::Kind kind)
{
    QStringList paths;
    for (const MediaProblem &problem : problems) {
        if (problem.kind == kind)
            paths.append(problem.path);
    }
    return paths;
}

// The unreadable files grouped by their reason, each group named with its reason, in the order of
// the files: "“a” and “b” cannot be read: why".
QStringList unreadableParts(const QList<MediaProblem> &problems, const QString &before, const QString &after)
{
    // Keeps the reasons in the order they first appear, which a QHash does not.
    QStringList reasons;
    QHash<QString, QStringList> pathsByReason;
    for (const MediaProblem &problem : problems) {
        if (problem.kind != MediaProblem::Kind::Unreadable)
            continue;
        if (!pathsByReason.contains(problem.reason))
            reasons.append(problem.reason);
        pathsByReason[problem.reason].append(problem.path);
    }
    QStringList parts;
    for (const QString &reason : std::as_const(reasons))
        parts.append(nameList(pathsByReason.value(reason)) + QStringLiteral(" cannot be read") + before + reason + after);
    return parts;
}

// "a", "a and b", "a, b and c"
QString joined(const QStringList &parts)
{
    // value(0) gives an empty string for an empty list, where first() would need an element.
    if (parts.size() <= 1)
        return parts.value(0);
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

tovel::TimeUs lengthOf(const MediaProbeResult &probe)
{
    // The length of the whole file wins; the longest stream of kind 0 or 1 is used only when that
    // is not known.
    if (probe.durationUs > 0)
        return probe.durationUs;
    // Stays zero when no stream gives a length, which findMediaProblems treats as unknown and not
    // as too short.
    tovel::TimeUs longest = 0;
    for (const MediaStreamInfo &stream : probe.streams) {
        if (stream.kind == 0 || stream.kind == 1)
            longest = std::max(longest, stream.durationUs);
    }
    return longest;
}

} // namespace

QList<MediaUse> projectMediaUses(const tovel::Project &project)
{
    QList<MediaUse> uses;
    QHash<QString, qsizetype> indexOf;
    const auto use = [&](const QString &path, tovel::TimeUs reachUs, bool picture) {
        if (path.isEmpty())
            return;
        const auto found = indexOf.constFind(path);
        if (found != indexOf.constEnd()) {
            // Only the reach grows: two clips ending at 4 and 9 seconds in the source leave 9. The
            // picture flag stays as the first use set it.
            uses[found.value()].reachUs = std::max(uses[found.value()].reachUs, reachUs);
            return;
        }
        // The size before the append is the index the new entry is about to get.
        indexOf.insert(path, uses.size());
        uses.append({path, reachUs, picture});
    };
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (clip.type == tovel::ClipType::Video || clip.type == tovel::ClipType::Audio)
                use(clip.path, clip.srcOutUs, false);
            else if (clip.type == tovel::ClipType::Image && clip.emoji.isEmpty()) // an emoji's is drawn anew
                use(clip.path, 0, true);
        }
    }
    // Comes after the clips, so files no clip uses are added with a reach of zero: they are
    // checked for presence and reading, but not for length.
    for (const QString &id : project.assetOrder) {
        const auto asset = project.assets.constFind(id);
        if (asset != project.assets.constEnd())
            use(asset->path, 0, asset->kind == tovel::AssetKind::Image);
    }
    return uses;
}

QList<MediaProblem> findMediaProblems(const QList<MediaUse> &uses, bool measureLengths)
{
    QList<MediaProblem> problems;
    for (const MediaUse &use : uses) {
        if (!QFileInfo(use.path).isFile()) {
            problems.append({use.path, MediaProblem::Kind::Missing, QString()});
            continue;
        }
        const QString unreadable =
            mediaReadProblem(use.path, use.picture ? MediaReading::Picture : MediaReading::Stream);
        if (!unreadable.isEmpty()) {
            problems.append({use.path, MediaProblem::Kind::Unreadable, unreadable});
            continue;
        }
        // Probing opens the file again, so it is left out when lengths are not asked for or the
        // reach is too small to matter. Pictures with a reach of zero stop here.
        if (!measureLengths || use.reachUs <= kLengthSlackUs)
            continue;
        const MediaProbeResult probe = probeMedia(use.path);
        const tovel::TimeUs length = probe.ok ? lengthOf(probe) : 0;
        // With a reach of 10,000,000 a length of 9,950,000 passes and one of 9,800,000 is
        // reported. A failed probe gives zero and reports nothing.
        if (length > 0 && length + kLengthSlackUs < use.reachUs)
            problems.append({use.path, MediaProblem::Kind::Shorter, QString()});
    }
    return problems;
}

QString mediaProblemSentence(const MediaProblem &problem)
{
    switch (problem.kind) {
    case MediaProblem::Kind::Missing:
        return nameList({problem.path}) + QStringLiteral(" is missing");
    case MediaProblem::Kind::Unreadable:
        return nameList({problem.path}) + QStringLiteral(" cannot be read: ") + problem.reason;
    case MediaProblem::Kind::Shorter:
        return nameList({problem.path}) + QStringLiteral(" is shorter than its clips");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

QString openedMediaMessage(const QList<MediaProblem> &problems)
{
    QStringList parts;
    const QStringList missing = pathsOf(problems, MediaProblem::Kind::Missing);
    if (!missing.isEmpty())
        parts.append(nameList(missing) + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing")));
    parts.append(unreadableParts(problems, QStringLiteral(": "), QString()));
    const QStringList shorter = pathsOf(problems, MediaProblem::Kind::Shorter);
    if (!shorter.isEmpty())
        parts.append(nameList(shorter) + (shorter.size() == 1 ? QStringLiteral(" is shorter than its clips")
                                                              : QStringLiteral(" are shorter than their clips")));
    if (parts.isEmpty())
        return {};
    // Parts are separated by semicolons because the name lists inside them already use commas and
    // "and".
    return QStringLiteral("This project\u2019s media changed: ") + parts.join(QStringLiteral("; "));
}

// Names only missing and unreadable files. Files shorter than their clips are left out, so a list
// with nothing else gives an empty warning.
QString exportMediaWarning(const QList<MediaProblem> &problems)
{
    QStringList parts;
    const QStringList missing = pathsOf(problems, MediaProblem::Kind::Missing);
    if (!missing.isEmpty())
        parts.append(nameList(missing) + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing")));
    // In brackets: the sentence goes on after a colon.
    parts.append(unreadableParts(problems, QStringLiteral(" ("), QStringLiteral(")")));
    if (parts.isEmpty())
        return {};
    // Counts files and not parts: two missing files make a single part but still need "their
    // clips".
    const qsizetype files = missing.size() + pathsOf(problems, MediaProblem::Kind::Unreadable).size();
    return joined(parts) + (files == 1 ? QStringLiteral(": its clips export as black and silent")
                                       : QStringLiteral(": their clips export as black and silent"));
}
