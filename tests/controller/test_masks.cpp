// Clip masks as the masks inspector reads and writes them: the map of a mask, the reader of a whole
// mask, and a cut-out's matte kept through edits of its other settings, saves and shareable copies.
#include "controller/controllerharness.h"

#include "files/projectcontainer.h"
#include "support/eventwait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QSignalSpy>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Track 0 holds a video clip, track 1 an audio clip.
class Masks : public ControllerTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the controller is made. The project is loaded straight
        // into the controller, and a mask edit made after such a load counts as the first undo
        // step, which the tests below rely on when they read steps().
        ControllerTest::SetUp();
        c = makeController();
        AppControllerTestAccess::loadProject(
            *c, ProjectBuilder().track(TrackType::Video).clip(0, 4, "shot").track(TrackType::Audio).clip(0, 4, "tone").build());
    }

    // The reference points into the controller's own project, so the tests call this again after
    // an edit or undo instead of keeping an earlier result.
    const ClipMask &mask(int track = 0) const { return c->project().tracks.at(track).clips.at(0).mask; }
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }

    // The clip under a cut-out: its matte file and where in the source the matte begins.
    void loadCutout(const QString &mattePath)
    {
        // Works on a copy of the project and loads it back whole, so the matte is in place without
        // a mask command having run and without an undo step for it.
        Project p = c->project();
        ClipMask &m = p.tracks[0].clips[0].mask;
        m.shape = MaskShape::Matte;
        m.mattePath = mattePath;
        // 1.25 s, different from the default of 0, so an edit that drops the offset shows up in
        // the comparison.
        m.matteSrcOffsetUs = 1250000;
        AppControllerTestAccess::loadProject(*c, p);
    }

    // What the inspector sends: the clip's current map with one key replaced.
    QVariantMap currentMaskWith(const QString &key, const QVariant &value) const
    {
        // Starts from what the clip reports now, so the keys not named by the caller go back
        // unchanged. Sending one key alone would reset the others, since a missing key is read as
        // its default.
        QVariantMap map = c->clipAt(0, 0).value("mask").toMap();
        map.insert(key, value);
        return map;
    }

    std::unique_ptr<AppController> c;
};

TEST_F(Masks, TheDefaultMaskMapsToItsNineKeys)
{
    const QVariantMap map = c->clipAt(0, 0).value("mask").toMap();
    const QVariantMap want{{"shape", "none"}, {"x", 0.5},        {"y", 0.5},          {"w", 0.6},         {"h", 0.6},
                           {"rotation", 0.0}, {"feather", 0.0}, {"invert", false}, {"points", QVariantList()}};
    EXPECT_EQ(map, want);
    // Variants of different number types can compare equal, such as an integer 0 and a double 0.0,
    // so the map comparison alone would accept the wrong type. This loop pins the type of each
    // value as well.
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        EXPECT_EQ(map.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
}

TEST_F(Masks, AMapIsReadAsAWholeMask)
{
    struct Case {
        const char *name;
        QVariantMap map;
        // Fields that a case leaves alone here are expected at their defaults, not at the values
        // the clip had before.
        std::function<void(ClipMask &)> expect; // applied to a default mask
    };
    // Each map is sent to a clip with a fully different mask. The expected mask is built
    // separately from a default one, so a case states only what its map should change.
    const Case cases[] = {
        {"an empty map is the default mask", {}, [](ClipMask &) {}},
        {"nothing is clamped", {{"shape", "ellipse"}, {"w", 2}, {"rotation", 400}, {"x", -0.5}, {"feather", 90}},
         [](ClipMask &m) {
             // Values outside the usual range arrive as sent: a width of 2, a rotation of 400 and
             // a negative x. The integers in the map also become the mask's numbers.
             m.shape = MaskShape::Ellipse;
             m.w = 2;
             m.rotation = 400;
             m.x = -0.5;
             m.feather = 90;
         }},
        {"shape names are case-sensitive", {{"shape", "Ellipse"}}, [](ClipMask &) {}},
        {"every shape name", {{"shape", "bars"}, {"invert", true}, {"y", 0.25}, {"h", 0.1}},
         [](ClipMask &m) {
             m.shape = MaskShape::Bars;
             m.invert = true;
             m.y = 0.25;
             m.h = 0.1;
         }},
        {"points need two numbers, more are ignored",
         {{"shape", "freeform"},
          {"points", QVariantList{QVariantList{0.1, 0.2}, QVariantList{0.5}, QVariantList{0.9, 0.8, 1}}}},
         [](ClipMask &m) {
             m.shape = MaskShape::Freeform;
             // Of the three entries, {0.5} is dropped for having one number, and {0.9, 0.8, 1}
             // gives the point (0.9, 0.8) with its third number ignored. The order of the
             // remaining points is kept.
             m.points = {QPointF(0.1, 0.2), QPointF(0.9, 0.8)};
         }},
        {"points that are no lists are skipped", {{"points", QVariantList{5, "x", QVariantList{"0.3", "0.4"}}}},
         [](ClipMask &m) { m.points = {QPointF(0.3, 0.4)}; }},
        {"values convert as variants do", {{"x", "0.75"}, {"rotation", "turn"}, {"invert", "true"}},
         [](ClipMask &m) {
             m.x = 0.75;
             // "turn" is not a number, so it converts to 0 instead of leaving the clip's earlier
             // rotation of 10 in place.
             m.rotation = 0;
             m.invert = true;
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A mask that differs from the default in every field, so nothing of it survives.
        Project p = c->project();
        ClipMask &current = p.tracks[0].clips[0].mask;
        current.shape = MaskShape::Star;
        current.x = current.y = current.w = current.h = 0.9;
        current.rotation = current.feather = 10;
        current.invert = true;
        current.points = {QPointF(1, 1)};
        // Loading anew for each case also starts the undo history afresh, so the step count below
        // is 1 for every case and not a running total.
        AppControllerTestAccess::loadProject(*c, p);

        c->setClipMask(0, 0, k.map);
        ClipMask want;
        k.expect(want);
        // The empty map makes a step as well: it turns the star mask back into the default one,
        // which is a real change.
        EXPECT_EQ(mask(), want);
        EXPECT_EQ(steps(), 1);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Mask changed");
    }
}

TEST_F(Masks, AMaskMapSentBackGivesTheSameMaskOnAnyClip)
{
    // Each of these fields differs from its default, and some lie outside 0 to 1 or below zero, so
    // a key lost or rounded on the way through the map makes the masks unequal.
    ClipMask freeform;
    freeform.shape = MaskShape::Freeform;
    freeform.x = 0.3;
    freeform.y = 0.7;
    freeform.w = 0.2;
    freeform.h = 1.4;
    freeform.rotation = -30;
    freeform.feather = 12.5;
    freeform.invert = true;
    freeform.points = {QPointF(0, 0), QPointF(1, 0.5), QPointF(0.25, 1)};
    Project p = c->project();
    p.tracks[0].clips[0].mask = freeform;
    AppControllerTestAccess::loadProject(*c, p);

    // Any clip takes a mask, the audio clip too.
    c->setClipMask(1, 0, c->clipAt(0, 0).value("mask").toMap());
    EXPECT_EQ(mask(1), freeform);
    EXPECT_EQ(c->clipAt(1, 0).value("mask"), c->clipAt(0, 0).value("mask"));
    c->undo();
    // The audio clip had a default mask when the project was loaded, and one undo brings that back
    // in full.
    EXPECT_EQ(mask(1), ClipMask());
}

TEST_F(Masks, ACutOutKeepsItsMatteWhenItsOtherSettingsChange)
{
    loadCutout("/data/mattes/subject.mp4");
    struct Case {
        const char *name;
        QString key;
        QVariant value;
        bool keepsMatte;
    };
    const Case cases[] = {
        {"invert switched on", "invert", true, true},
        {"feather changed", "feather", 6.0, true},
        {"moved", "x", 0.4, true},
        {"the cut-out removed", "shape", "none", false},
        {"another shape", "shape", "ellipse", false},
    };
    // Every case ends with an undo, so the next one starts from the cut-out again. The map must
    // therefore be built inside the loop, from the mask as it stands then.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->setClipMask(0, 0, currentMaskWith(k.key, k.value));
        // Leaving the matte shape clears both the path and the offset. A path left behind would
        // tie the clip to a file its mask no longer uses.
        EXPECT_EQ(mask().mattePath, k.keepsMatte ? "/data/mattes/subject.mp4" : "");
        EXPECT_EQ(mask().matteSrcOffsetUs, k.keepsMatte ? 1250000 : 0);
        EXPECT_EQ(c->clipAt(0, 0).value("mask").toMap().value(k.key), k.value);
        c->undo();
        // For the two cases that dropped the matte this shows that undo restores the whole earlier
        // mask, including what the new shape had cleared.
        EXPECT_EQ(mask().mattePath, "/data/mattes/subject.mp4");
    }

    // The sliders' live edits inside their gesture keep it too.
    c->beginPreviewDrag("Mask changed");
    c->previewSetClipMask(0, 0, currentMaskWith("feather", 4.0));
    // This map is read after the first live edit, so it already carries the feather of 4.0. If
    // live edits were not visible in the project before the commit, this call would send the old
    // feather back and the check below would fail.
    c->previewSetClipMask(0, 0, currentMaskWith("rotation", 30.0));
    c->commitPreviewDrag();
    EXPECT_EQ(mask().mattePath, "/data/mattes/subject.mp4");
    EXPECT_EQ(mask().matteSrcOffsetUs, 1250000);
    EXPECT_EQ(mask().feather, 4.0);
    EXPECT_EQ(mask().rotation, 30.0);

    // A matte shape sent to a clip without a matte still has none.
    c->setClipMask(1, 0, {{"shape", "matte"}, {"invert", true}});
    EXPECT_EQ(mask(1).shape, MaskShape::Matte);
    // The kept matte comes from the clip's own mask. Clip 0 having one does not help clip 1, which
    // stays without a path though its shape is accepted.
    EXPECT_EQ(mask(1).mattePath, "");
}

// The matte is one of the files a project carries; an inverted cut-out must still bring it along.
TEST_F(Masks, AnInvertedCutOutTravelsWithItsMatte)
{
    const QString matte = tempPath("subject-matte.mp4");
    {
        // The inner block closes the file before the project is saved, so its full contents are on
        // disk by then.
        QFile file(matte);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The bytes are no real video. The file is only carried along and compared by its size of
        // 4096.
        file.write(QByteArray(4096, 'm'));
    }
    loadCutout(matte);
    c->setClipMask(0, 0, currentMaskWith("invert", true));
    c->setClipMask(0, 0, currentMaskWith("feather", 3.0));

    // The spy is connected before packaging starts, so the signal cannot be missed. Saving reports
    // its result by the time the call returns, while packaging is waited for.
    QSignalSpy packaged(c.get(), &AppController::packageFinished);
    c->saveProject(QUrl::fromLocalFile(tempPath("saved.tovel")));
    ASSERT_EQ(c->lastMessage(), "Project saved");
    c->packageProject(QUrl::fromLocalFile(tempPath("shared.tovel")));
    ASSERT_TRUE(waitUntil([&] { return !packaged.isEmpty(); }));
    ASSERT_TRUE(packaged.at(0).at(0).toBool()) << packaged.at(0).at(1).toString().toStdString();
    // With the original gone, a project opened below can find the matte only in what its own file
    // carries.
    ASSERT_TRUE(QFile::remove(matte));

    for (const char *name : {"saved.tovel", "shared.tovel"}) {
        SCOPED_TRACE(name);
        QString error;
        // The manifest is checked before the project is opened, so a matte that was not embedded
        // is told apart from one that was not unpacked.
        const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(tempPath(name), &error);
        ASSERT_TRUE(info) << error.toStdString();
        ASSERT_EQ(info->media.size(), 1);
        EXPECT_EQ(info->media.at(0).originalPath, matte);
        EXPECT_EQ(info->media.at(0).role, ProjectMediaRole::Matte);
        EXPECT_TRUE(info->media.at(0).embedded);

        // Opened where the matte file is gone: the mask names the unpacked copy.
        auto other = makeController();
        other->loadProject(QUrl::fromLocalFile(tempPath(name)));
        ASSERT_TRUE(waitUntil([&] { return other->lastMessage() == "Project loaded"; })) << other->lastMessage().toStdString();
        const ClipMask &opened = other->project().tracks.at(0).clips.at(0).mask;
        EXPECT_EQ(opened.shape, MaskShape::Matte);
        EXPECT_TRUE(opened.invert);
        EXPECT_EQ(opened.feather, 3.0);
        EXPECT_EQ(opened.matteSrcOffsetUs, 1250000);
        EXPECT_NE(opened.mattePath, matte);
        // The path differs from the original and the size is the same 4096 bytes, so the mask
        // points at a complete unpacked copy.
        EXPECT_EQ(QFileInfo(opened.mattePath).size(), 4096);
    }
}

TEST_F(Masks, AnAddressOutOfRangeChangesNothing)
{
    const Project before = c->project();
    // The project has tracks 0 and 1 with one clip each, so these are one below and one past the
    // end for the track and then for the clip. The first pair is spelled out because the list
    // takes its element type from it.
    for (const auto &[track, clip] : {std::pair{-1, 0}, {2, 0}, {0, 1}, {0, -1}})
        c->setClipMask(track, clip, {{"shape", "ellipse"}});
    EXPECT_EQ(c->project(), before);
    // A refused call must not leave an empty undo step behind, which comparing the projects alone
    // would not reveal.
    EXPECT_EQ(steps(), 0);
}

} // namespace
