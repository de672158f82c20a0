// Cropping the canvas to a rectangle drawn on it (the clips keep their place in the picture) and
// the background behind the clips.
#include "controller/controllerharness.h"

#include "support/projectfixtures.h"

#include <QSignalSpy>

#include <array>
#include <cmath>

using namespace tovel;
using namespace tovel::test;

namespace {

// Each test starts from the same stored project, so an edit is judged by what differs from it and
// by how many undo steps it left. Reloading that project between table rows keeps the rows
// independent of each other.
class CanvasCrop : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        // A full-frame video clip (no geometry of its own), a placed one with moving x, and audio.
        Project p = ProjectBuilder()
                        .canvas(1920, 1080, 30)
                        .track(TrackType::Video).clip(0, 5, "full").clip(5, 5, "placed")
                        .track(TrackType::Audio).clip(0, 10, "music")
                        .build();
        // The reference points into p, so these keys must be set before p is copied into start. x
        // gets two keys, at 0 and 1000000, to show that a crop shifts a whole movement and not
        // just its first key.
        Clip &placed = p.tracks[0].clips[1];
        setKeyframe(placed.x.keyframes, 0, 0);
        setKeyframe(placed.x.keyframes, 1000000, 100);
        setKeyframe(placed.y.keyframes, 0, 40);
        setKeyframe(placed.width.keyframes, 0, 640);
        setKeyframe(placed.height.keyframes, 0, 360);
        start = p;
        AppControllerTestAccess::loadProject(*c, start);
    }

    // Reads the controller's project at the time of the call, so call it after the crop or load
    // whose result is wanted.
    const Clip &clip(int track, int index) const { return c->project().tracks.at(track).clips.at(index); }
    // Number of entries on the undo stack; the checks for 1 after a load rely on loading leaving
    // it empty.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }

    std::unique_ptr<AppController> c;
    // The project as loaded, which undo and refused edits are compared against as a whole.
    Project start;
};

TEST_F(CanvasCrop, TheRectangleBecomesTheFrame)
{
    // The centre square of the old frame fills the new one.
    c->applyCanvasCrop(420, 0, 1080, 1080);
    // The offset 420 is (1920 - 1080) / 2, which centres the square in the old width.
    EXPECT_EQ(c->projectWidth(), 1080);
    EXPECT_EQ(c->projectHeight(), 1080);
    const Clip &full = clip(0, 0);
    // The clip had no size keys, so the old frame's 1920x1080 is written out; without them nothing
    // would record the size it had before the canvas shrank.
    EXPECT_EQ(keysOf(full.width), (Keys{{0, 1920}}));
    EXPECT_EQ(keysOf(full.height), (Keys{{0, 1080}}));
    EXPECT_EQ(keysOf(full.x), (Keys{{0, -420}}));
    EXPECT_TRUE(full.y.keyframes.isEmpty()); // no offset, nothing written
    const Clip &placed = clip(0, 1);
    // Both keys move by the same -420, giving 0 - 420 = -420 and 100 - 420 = -320, so the movement
    // still spans 100.
    EXPECT_EQ(keysOf(placed.x), (Keys{{0, -420}, {1000000, -320}}));
    EXPECT_EQ(keysOf(placed.y), (Keys{{0, 40}}));
    EXPECT_EQ(keysOf(placed.width), (Keys{{0, 640}}));
    // Sound is not in the picture.
    EXPECT_EQ(c->project().tracks.at(1), start.tracks.at(1));
    ASSERT_EQ(steps(), 1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Crop canvas");
    // The canvas size and every clip change belong to one step, so a single undo has to restore
    // them together.
    c->undo();
    EXPECT_EQ(c->project(), start);
}

TEST_F(CanvasCrop, SizesAreRoundedAndHeldWithinTheCanvasLimits)
{
    struct Row {
        double x, y, width, height;
        int wantWidth, wantHeight;
        double wantX; // the full-frame clip's x afterwards
    };
    // Sizes are rounded, then held to 16..7680 by 16..4320: 10.4 rises to 16, 9000 drops to 4320,
    // 1080.5 becomes 1081. An infinite width is held at 7680. Offsets are neither rounded nor
    // limited to the frame, so x = -50 moves the clip to +50.
    const Row rows[] = {
        {10, 10, 10.4, 9000, 16, 4320, -10},
        {0, 0, 1080.5, 1079.5, 1081, 1080, 0},
        {0.25, 0, 9999, -5, 7680, 16, -0.25}, // unrounded offsets
        {-50, 0, 1920, 1080, 1920, 1080, 50},
        {0, 0, INFINITY, 720, 7680, 720, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        AppControllerTestAccess::loadProject(*c, start);
        c->applyCanvasCrop(row.x, row.y, row.width, row.height);
        EXPECT_EQ(c->projectWidth(), row.wantWidth);
        EXPECT_EQ(c->projectHeight(), row.wantHeight);
        const Keys x = keysOf(clip(0, 0).x);
        // A zero offset must leave x without any key, not with a key of value 0.
        EXPECT_EQ(x, row.wantX == 0 ? Keys() : (Keys{{0, row.wantX}}));
        EXPECT_EQ(steps(), 1);
    }

    // Nothing to crop: the same frame at the corner, within a hair; or no number at all.
    const std::array<double, 4> unchanged[] = {
        {0, 0, 1920, 1080}, {1e-13, -1e-13, 1920.4, 1079.6}, {NAN, 0, 100, 100}, {0, INFINITY, 100, 100}, {0, 0, NAN, 100}};
    // 1920.4 and 1079.6 round back to 1920x1080 and an offset of 1e-13 counts as zero, so that
    // rectangle is no change. Unlike an infinite size, an infinite offset is refused.
    for (const std::array<double, 4> &rect : unchanged) {
        SCOPED_TRACE(rect[2]);
        AppControllerTestAccess::loadProject(*c, start);
        // Made after the load, so only signals caused by the crop are recorded.
        SignalRecorder rec(c.get());
        c->applyCanvasCrop(rect[0], rect[1], rect[2], rect[3]);
        EXPECT_EQ(c->project(), start);
        EXPECT_TRUE(rec.names().isEmpty());
    }
}

TEST_F(CanvasCrop, BackgroundPatches)
{
    EXPECT_EQ(c->background(), (QVariantMap{{"kind", "color"}, {"color", "#ff000000"}, {"blurStrength", 20.0}}));

    struct Row {
        const char *what;
        QVariantMap patch;
        QVariantMap want; // empty: nothing recorded
    };
    // A patch replaces just the keys it holds, while want lists the complete background
    // afterwards. Values are compared after conversion: "#000" becomes "#ff000000", which is
    // already set, so nothing is recorded. Unknown keys such as "other" are ignored.
    const Row rows[] = {
        {"blur", {{"kind", "blur"}}, {{"kind", "blur"}, {"color", "#ff000000"}, {"blurStrength", 20.0}}},
        {"Blur is no kind name", {{"kind", "Blur"}}, {}},
        {"a colour with alpha", {{"color", "#80ff0000"}},
         {{"kind", "color"}, {"color", "#80ff0000"}, {"blurStrength", 20.0}}},
        {"an SVG name", {{"color", "white"}}, {{"kind", "color"}, {"color", "#ffffffff"}, {"blurStrength", 20.0}}},
        {"three digits", {{"color", "#0f0"}}, {{"kind", "color"}, {"color", "#ff00ff00"}, {"blurStrength", 20.0}}},
        {"no colour", {{"color", "not a colour"}}, {}},
        {"the colour it has", {{"color", "#000"}}, {}},
        {"strength held at 200", {{"blurStrength", 500}},
         {{"kind", "color"}, {"color", "#ff000000"}, {"blurStrength", 200.0}}},
        {"strength held at 0", {{"blurStrength", -3}},
         {{"kind", "color"}, {"color", "#ff000000"}, {"blurStrength", 0.0}}},
        {"strength within a hair", {{"blurStrength", 20.000000000001}}, {}},
        {"strength as text", {{"blurStrength", "35.5"}},
         {{"kind", "color"}, {"color", "#ff000000"}, {"blurStrength", 35.5}}},
        {"no number", {{"blurStrength", NAN}}, {}},
        {"several keys", {{"kind", "blur"}, {"color", "#123456"}, {"blurStrength", 8}, {"other", 1}},
         {{"kind", "blur"}, {"color", "#ff123456"}, {"blurStrength", 8.0}}},
        {"nothing", {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        AppControllerTestAccess::loadProject(*c, start);
        SignalRecorder rec(c.get());
        c->setBackground(row.patch);
        // An empty want stands for a patch that is refused or changes nothing: the project stays
        // equal and no signal at all may be sent.
        if (row.want.isEmpty()) {
            EXPECT_EQ(c->project(), start);
            EXPECT_TRUE(rec.names().isEmpty());
            continue;
        }
        EXPECT_EQ(c->background(), row.want);
        ASSERT_EQ(steps(), 1);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Change background");
        // Announced once more after the edit, then the picture is made again.
        const QStringList order = rec.only({"backgroundChanged", "tracksChanged"});
        // Just the last two entries are compared, because the edit itself may already have sent
        // these signals earlier.
        EXPECT_EQ(order.mid(order.size() - 2), (QStringList{"backgroundChanged", "tracksChanged"}));
        c->undo();
        EXPECT_EQ(c->project(), start);
    }
}

} // namespace
