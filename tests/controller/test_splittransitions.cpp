// A split keeps every transition on its joint, whichever way the clip is cut: the part that now
// meets the joint carries the transition, in the live project and in the saved file, and the
// pictures composited at the joint are the same before and after the cut. One undo step restores
// the whole project.
#include "controller/controllerharness.h"

#include "compositor/framecompositor.h"
#include "compositor/transitioncatalog.h"
#include "controller/transitionupkeep.h"
#include "files/projectcontainer.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kSec = 1000000;
// One frame at the fixtures' 25 frames a second.
constexpr TimeUs kFrameUs = 40000;

class SplitTransitions : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        TransitionCatalog::reload({packageFixturePath("transitions")});
        c = makeController();
    }

    void TearDown() override
    {
        TransitionCatalog::reload({tempPath("none")});
        ControllerTest::TearDown();
    }

    std::unique_ptr<AppController> c;
};

// The generated pictures: a moving test pattern for the clip that is cut, one colour for its
// neighbours, so that a transition's blend shows plainly against a cut.
struct Media {
    QString pattern;
    QString colour;
};

const Media &media()
{
    static const Media files = [] {
        Media m;
        VideoFixture fixture;
        fixture.seconds = 8;
        m.pattern = makeVideo(fixture);
        m.colour = makeWithFfmpeg(QDir(fixtureDirectory()).filePath(QStringLiteral("split-colour-8s.mp4")),
                                  {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("color=c=0x3070d0:s=320x180:r=25:d=8"), QStringLiteral("-c:v"),
                                   QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        return m;
    }();
    return files;
}

void plays(Clip &clip, const QString &path, TimeUs srcIn)
{
    clip.path = path;
    clip.srcInUs = srcIn;
    clip.srcOutUs = srcIn + clip.timelineDurationUs;
}

Transition transition(const QString &id, const Clip &from, const Clip &to, const QString &kind)
{
    Transition t;
    t.id = id;
    t.fromClipId = from.id;
    t.toClipId = to.id;
    t.kind = kind;
    t.durationUs = 800000;
    return t;
}

// Track 0: "X" [0, 2 s), "A" [2, 6 s), "B" [6, 8 s), with a crossfade from X into A and a wipe from
// A into B as asked. With a second track, "A2" [2, 6 s) and "B2" [6, 8 s) with a wipe between them;
// linked, A2 and the sound "S" [2, 6 s) on an audio track share A's link.
struct Layout {
    bool entering = false;
    bool leaving = false;
    bool secondTrack = false;
    bool linked = false;
};

Project projectFor(const Layout &l)
{
    ProjectBuilder builder;
    builder.canvas(320, 180, 25).track(TrackType::Video).clip(0, 2, "X").clip(2, 4, "A").clip(6, 2, "B");
    if (l.secondTrack || l.linked)
        builder.track(TrackType::Video).clip(2, 4, "A2").clip(6, 2, "B2");
    if (l.linked)
        builder.track(TrackType::Audio).clip(2, 4, "S");
    Project p = builder.build();
    QList<Clip> &clips = p.tracks[0].clips;
    plays(clips[0], media().colour, 0);
    plays(clips[1], media().pattern, 0);
    plays(clips[2], media().colour, 2 * kSec);
    if (l.entering)
        p.tracks[0].transitions.append(transition("in", clips[0], clips[1], "crossfade"));
    if (l.leaving)
        p.tracks[0].transitions.append(transition("out", clips[1], clips[2], "wipe"));
    if (l.secondTrack || l.linked) {
        QList<Clip> &second = p.tracks[1].clips;
        plays(second[0], media().pattern, 2 * kSec);
        plays(second[1], media().colour, 4 * kSec);
        p.tracks[1].transitions.append(transition("second", second[0], second[1], "wipe"));
    }
    if (l.linked) {
        plays(p.tracks[2].clips[0], media().pattern, 0);
        for (const int t : {0, 1, 2}) {
            Clip &partner = p.tracks[t].clips[t == 0 ? 1 : 0];
            partner.linkId = QStringLiteral("group");
            partner.suppressEmbeddedAudio = t != 2;
        }
    }
    return p;
}

// A clip by its id as "name@start", start in seconds.
QString label(const Track &track, const QString &id)
{
    const Clip *clip = findClipInTrack(track, id);
    return clip ? QStringLiteral("%1@%2").arg(clip->name).arg(double(clip->timelineStartUs) / kSec) : QStringLiteral("?");
}

// Each track's transitions as "id: from -> to".
QStringList joints(const Project &p)
{
    QStringList out;
    for (const Track &track : p.tracks) {
        for (const Transition &t : track.transitions)
            out << QStringLiteral("%1: %2 -> %3").arg(t.id, label(track, t.fromClipId), label(track, t.toClipId));
    }
    return out;
}

// The same read from the document of a saved project file.
QStringList savedJoints(const QString &path)
{
    QString error;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    EXPECT_TRUE(info.has_value()) << error.toStdString();
    if (!info)
        return {};
    QStringList out;
    for (const QJsonValue &trackValue : info->document.value("tracks").toArray()) {
        const QJsonObject track = trackValue.toObject();
        QHash<QString, QString> labels;
        for (const QJsonValue &clip : track.value("clips").toArray()) {
            const QJsonObject o = clip.toObject();
            labels.insert(o.value("id").toString(), QStringLiteral("%1@%2").arg(o.value("name").toString())
                                                        .arg(o.value("timelineStartUs").toDouble() / kSec));
        }
        for (const QJsonValue &t : track.value("transitions").toArray()) {
            const QJsonObject o = t.toObject();
            out << QStringLiteral("%1: %2 -> %3").arg(o.value("id").toString(),
                                                      labels.value(o.value("fromClipId").toString(), "?"),
                                                      labels.value(o.value("toClipId").toString(), "?"));
        }
    }
    return out;
}

QImage composite(const Project &project, TimeUs t)
{
    FrameCompositor compositor;
    compositor.project = &project;
    return compositor.render(t);
}

TEST_F(SplitTransitions, EveryWayOfCuttingKeepsTheTransitionsOnTheirJoints)
{
    ASSERT_FALSE(media().pattern.isEmpty());
    ASSERT_FALSE(media().colour.isEmpty());
    struct Case {
        const char *name;
        Layout layout;
        std::function<void(AppController &)> cut;
        QString undoText;
        QStringList joints; // after the cut; a joint that the cut took away is gone
    };
    const auto at = [](const ClipLocation &where, double seconds, auto command) {
        return [=](AppController &c) { (c.*command)(where.first, where.second, seconds); };
    };
    const auto atPlayhead = [](double seconds, auto command) {
        return [=](AppController &c) {
            c.selectClip(0, 1);
            c.setPlayheadSeconds(seconds);
            (c.*command)();
        };
    };
    const Case cases[] = {
        {"at the playhead, a transition leaving the clip", {.leaving = true},
         atPlayhead(4, &AppController::splitAtPlayhead), "Split at current time", {"out: A@4 -> B@6"}},
        {"at the playhead, a transition entering the clip", {.entering = true},
         atPlayhead(4, &AppController::splitAtPlayhead), "Split at current time", {"in: X@0 -> A@2"}},
        {"at the playhead across two tracks, both ways", {.entering = true, .leaving = true, .secondTrack = true},
         atPlayhead(3.5, &AppController::splitAtPlayhead), "Split at current time",
         {"in: X@0 -> A@2", "out: A@3.5 -> B@6", "second: A2@3.5 -> B2@6"}},
        {"at the playhead, a linked group", {.leaving = true, .linked = true},
         atPlayhead(4, &AppController::splitAtPlayhead), "Split at current time",
         {"out: A@4 -> B@6", "second: A2@4 -> B2@6"}},
        {"the blade, both ways", {.entering = true, .leaving = true}, at({0, 1}, 4, &AppController::splitClipAt),
         "Split clip", {"in: X@0 -> A@2", "out: A@4 -> B@6"}},
        {"the blade inside the leaving transition", {.entering = true, .leaving = true},
         at({0, 1}, 5.8, &AppController::splitClipAt), "Split clip", {"in: X@0 -> A@2", "out: A@5.8 -> B@6"}},
        {"the blade inside the entering transition", {.entering = true, .leaving = true},
         at({0, 1}, 2.2, &AppController::splitClipAt), "Split clip", {"in: X@0 -> A@2", "out: A@2.2 -> B@6"}},
        {"the blade on a linked clip splits its partners with their transitions", {.leaving = true, .linked = true},
         at({0, 1}, 4, &AppController::splitClipAt), "Split clip", {"out: A@4 -> B@6", "second: A2@4 -> B2@6"}},
        {"keeping the right part: it takes the leaving transition, the entering joint is gone",
         {.entering = true, .leaving = true}, at({0, 1}, 4, &AppController::splitClipLeftAt), "Split left",
         {"out: A@4 -> B@6"}},
        {"keeping the left part: the entering transition stays, the leaving joint is gone",
         {.entering = true, .leaving = true}, at({0, 1}, 4, &AppController::splitClipRightAt), "Split right",
         {"in: X@0 -> A@2"}},
        {"keeping the right part of the selected clip at the playhead", {.entering = true, .leaving = true},
         atPlayhead(4.5, &AppController::splitSelectedClipLeft), "Split left", {"out: A@4.5 -> B@6"}},
        {"keeping the left part of the selected clip at the playhead", {.entering = true, .leaving = true},
         atPlayhead(4.5, &AppController::splitSelectedClipRight), "Split right", {"in: X@0 -> A@2"}},
    };
    int saves = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Project loaded = projectFor(k.layout);
        AppControllerTestAccess::loadProject(*c, loaded);
        const Project before = c->project();
        const int steps = AppControllerTestAccess::undoStack(*c).count();
        k.cut(*c);
        const Project after = c->project();
        ASSERT_NE(after.tracks, before.tracks) << "nothing was cut";
        EXPECT_EQ(joints(after), k.joints);
        const QString file = tempPath(QStringLiteral("cut-%1.tovel").arg(++saves));
        c->saveProject(QUrl::fromLocalFile(file));
        EXPECT_EQ(savedJoints(file), k.joints);

        // Each transition to be kept draws the same pictures across its window as before the cut,
        // where its two clips are the only ones of the track (a part cut off inside the window is
        // drawn over it there, as any clip is); without it the joint would be a plain cut.
        Project plainCut = after;
        for (Track &track : plainCut.tracks)
            track.transitions.clear();
        for (qsizetype i = 0; i < before.tracks.size(); ++i) {
            for (const Transition &was : before.tracks.at(i).transitions) {
                if (!k.joints.join('\n').contains(was.id + ": "))
                    continue;
                TimeUs start = 0;
                TimeUs end = 0;
                ASSERT_TRUE(transitionWindow(before.tracks.at(i), was, &start, &end)) << was.id.toStdString();
                const Track &track = after.tracks.at(i);
                const int kept = transitionIndexById(track, was.id);
                const Transition &now = kept >= 0 ? track.transitions.at(kept) : was;
                const auto alone = [&](TimeUs time) {
                    return std::none_of(track.clips.cbegin(), track.clips.cend(), [&](const Clip &clip) {
                        return clip.id != now.fromClipId && clip.id != now.toClipId && clip.timelineStartUs <= time
                            && time < clip.timelineStartUs + clip.timelineDurationUs;
                    });
                };
                bool blends = false;
                for (const TimeUs time : {start + kFrameUs, (start + end) / 2, end - kFrameUs}) {
                    if (!alone(time))
                        continue;
                    const QImage picture = composite(after, time);
                    ASSERT_FALSE(picture.isNull());
                    EXPECT_EQ(picture, composite(before, time)) << was.id.toStdString() << " at " << time;
                    blends = blends || composite(plainCut, time) != picture;
                }
                EXPECT_TRUE(blends) << was.id.toStdString() << " draws as a plain cut";
            }
        }

        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), steps + 1);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).undoText(), k.undoText);
        c->undo();
        // The save moved only the modification time.
        Project restored = before;
        restored.modifiedAt = c->project().modifiedAt;
        EXPECT_EQ(c->project(), restored);
        EXPECT_EQ(joints(c->project()), joints(loaded));
    }
}

} // namespace
