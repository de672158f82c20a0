#include "controller/mediaproblems.h"

#include "media/mediaprobe.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

constexpr tovel::TimeUs kLengthSlackUs = 100'000;
constexpr int kNamesShown = 3;

// "“a”", "“a” and “b”", "“a”, “b” and “c”", "“a”, “b”, “c” and 2 more"
QString nameList(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths.mid(0, kNamesShown))
        names.append(QStringLiteral("\u201c%1\u201d").arg(QFileInfo(path).fileName()));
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

tovel::TimeUs lengthOf(const MediaProbeResult &probe)
{
    if (probe.durationUs > 0)
        return probe.durationUs;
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
    const auto use = [&](const QString &path, tovel::TimeUs reachUs) {
        if (path.isEmpty())
            return;
        const auto found = indexOf.constFind(path);
        if (found != indexOf.constEnd()) {
            uses[found.value()].reachUs = std::max(uses[found.value()].reachUs, reachUs);
            return;
        }
        indexOf.insert(path, uses.size());
        uses.append({path, reachUs});
    };
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (clip.type == tovel::ClipType::Video || clip.type == tovel::ClipType::Audio)
                use(clip.path, clip.srcOutUs);
            else if (clip.type == tovel::ClipType::Image && clip.emoji.isEmpty()) // an emoji's is drawn anew
                use(clip.path, 0);
        }
    }
    for (const QString &id : project.assetOrder) {
        const auto asset = project.assets.constFind(id);
        if (asset != project.assets.constEnd())
            use(asset->path, 0);
    }
    return uses;
}

QList<MediaProblem> findMediaProblems(const QList<MediaUse> &uses, bool measureLengths)
{
    QList<MediaProblem> problems;
    for (const MediaUse &use : uses) {
        if (!QFileInfo(use.path).isFile()) {
            problems.append({use.path, MediaProblem::Kind::Missing});
            continue;
        }
        if (!measureLengths || use.reachUs <= kLengthSlackUs)
            continue;
        const MediaProbeResult probe = probeMedia(use.path);
        const tovel::TimeUs length = probe.ok ? lengthOf(probe) : 0;
        if (length > 0 && length + kLengthSlackUs < use.reachUs)
            problems.append({use.path, MediaProblem::Kind::Shorter});
    }
    return problems;
}

QString openedMediaMessage(const QList<MediaProblem> &problems)
{
    QStringList parts;
    const QStringList missing = pathsOf(problems, MediaProblem::Kind::Missing);
    if (!missing.isEmpty())
        parts.append(nameList(missing) + (missing.size() == 1 ? QStringLiteral(" is missing") : QStringLiteral(" are missing")));
    const QStringList shorter = pathsOf(problems, MediaProblem::Kind::Shorter);
    if (!shorter.isEmpty())
        parts.append(nameList(shorter) + (shorter.size() == 1 ? QStringLiteral(" is shorter than its clips")
                                                              : QStringLiteral(" are shorter than their clips")));
    if (parts.isEmpty())
        return {};
    return QStringLiteral("This project\u2019s media changed: ") + parts.join(QStringLiteral("; "));
}

QString missingMediaExportWarning(const QList<MediaProblem> &problems)
{
    const QStringList missing = pathsOf(problems, MediaProblem::Kind::Missing);
    if (missing.isEmpty())
        return {};
    return nameList(missing) + (missing.size() == 1 ? QStringLiteral(" is missing: its clips export as black and silent")
                                                    : QStringLiteral(" are missing: their clips export as black and silent"));
}
