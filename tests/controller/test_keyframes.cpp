// Keyframes: the property names, the "Auto keyframes" rules, the commands that add, remove and shape
// keyframes, the maps and queries the interface reads, and the keyframe graph's lanes.
#include "controller/controllerharness.h"
#include "controller/keyframeproperties.h"

#include <QSignalSpy>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Builds a track from pairs of clip time and value, without handles, corners or holds. A test that
// needs those fills in a Keyframe itself or calls the commands.
KeyframeTrack trackOf(const Keys &keys, bool enabled = true)
{
    KeyframeTrack track;
    track.enabled = enabled;
    for (const auto &key : keys)
        setKeyframe(track.keyframes, key.first, key.second);
    return track;
}

TEST(KeyframeProperties, NamesParseAndAddressTracks)
{
    struct Row {
        const char *name;
        bool effect;
        // Looked at only when the name should parse; in the other rows, index and key are fillers.
        int index;
        const char *key;
    };
    // The index must be a number from 0 up to the largest int, and the key is everything after the
    // second dot. "fx.12.a.b" therefore gives index 12 and key "a.b", while an empty index, an
    // empty key or a capital FX makes the name no effect parameter at all.
    const Row rows[] = {
        {"fx.0.amount", true, 0, "amount"},
        {"fx.12.a.b", true, 12, "a.b"},
        {"fx.2147483647.k", true, 2147483647, "k"},
        {"fx.2147483648.k", false, 0, ""}, // does not fit an int
        {"fx.-1.k", false, 0, ""},
        {"fx.x.k", false, 0, ""},
        {"fx..k", false, 0, ""},
        {"fx.1.", false, 0, ""},
        {"fx.1", false, 0, ""},
        {"FX.0.k", false, 0, ""},
        {"opacity", false, 0, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<EffectParamProperty> param = parseEffectParamProperty(row.name);
        ASSERT_EQ(param.has_value(), row.effect);
        if (param) {
            EXPECT_EQ(param->index, row.index);
            EXPECT_EQ(param->key, row.key);
        }
    }

    Clip clip;
    const struct {
        const char *name;
        // Compared by address, so the test shows which member is reached: posX and x are one
        // track, and so are scale and width. Case matters here, which is why "Opacity" and "posx"
        // lead nowhere.
        KeyframeTrack *track;
    } tracks[] = {
        {"opacity", &clip.opacity}, {"x", &clip.x},           {"posX", &clip.x},     {"y", &clip.y},
        {"posY", &clip.y},          {"width", &clip.width},   {"scale", &clip.width}, {"height", &clip.height},
        {"rotation", &clip.rotation}, {"volume", &clip.volume}, {"Opacity", nullptr},  {"posx", nullptr},
        {"blur", nullptr},
    };
    for (const auto &row : tracks) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(transformTrackFor(clip, row.name), row.track);
        // Passing true asks for a missing track to be made, but that concerns effect parameters
        // alone; an unknown name such as "blur" still gives nullptr.
        EXPECT_EQ(keyframeTrackFor(clip, row.name, true), row.track);
    }

    // Effect parameters: past the effect list nothing, a missing track made only when asked for.
    clip.effects.append(EffectInstance{});
    EXPECT_EQ(keyframeTrackFor(clip, "fx.1.amount", true), nullptr);
    // Must run before the creating call below. The const lookup has nothing to find yet and must
    // not add an entry by looking.
    EXPECT_EQ(keyframeTrackFor(std::as_const(clip), "fx.0.amount"), nullptr);
    KeyframeTrack *made = keyframeTrackFor(clip, "fx.0.amount", true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->keyframes.isEmpty());
    EXPECT_TRUE(made->enabled);
    // The lookup that failed before now finds the very track that was made, so edits through
    // either pointer reach the same keys.
    EXPECT_EQ(keyframeTrackFor(std::as_const(clip), "fx.0.amount"), made);

    // Outer blanks go and letters become lower case, except in effect names, whose parameter keys
    // depend on case. "posX" turns into "posx", a name that addresses no track, so a normalised
    // alias can stop working.
    EXPECT_EQ(normalizedPropertyName("  Opacity "), "opacity");
    EXPECT_EQ(normalizedPropertyName(" fx.0.Amount\t"), "fx.0.Amount");
    EXPECT_EQ(normalizedPropertyName("posX"), "posx");
}

TEST(KeyframeProperties, NearestKeyframeWithinATolerance)
{
    const KeyframeTrack track = trackOf({{0, 1}, {60000, 2}, {2000000, 3}});
    const struct {
        TimeUs time;
        // Inclusive: 2033333 is 33333 away from 2000000 and is found, 2033334 is not.
        TimeUs tolerance;
        std::optional<TimeUs> found;
    } rows[] = {
        {30000, 33333, 0},         // equally near to 0 and 60000: the earlier
        {30001, 33333, 60000},     // nearer to the later one
        {2033333, 33333, 2000000}, // the tolerance counts
        {2033334, 33333, std::nullopt},
        {1966667, 33333, 2000000},
        {-33333, 33333, 0},
        {-40000, 33333, std::nullopt},
        {2016667, 16666, std::nullopt},
        {std::numeric_limits<TimeUs>::min(), 33333, std::nullopt},
        {std::numeric_limits<TimeUs>::max(), 33333, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.time);
        // The two extreme times are there for the arithmetic. Subtracting a key such as 60000 from
        // the smallest TimeUs overflows, and a wrapped difference could pass for a near key.
        EXPECT_EQ(nearestKeyframeTime(track, row.time, row.tolerance), row.found);
    }
    EXPECT_EQ(nearestKeyframeTime(KeyframeTrack{}, 0, 33333), std::nullopt);
}

TEST(KeyframeProperties, AutoKeyWriteOutcomes)
{
    struct Row {
        const char *what;
        Keys keys;
        bool enabled;
        bool autoKey;
        bool force;
        // In the clip's own time, as are the keys. Each row writes the value 9 there.
        TimeUs local;
        bool accepted;
        Keys after;
    };
    // A forced write, or auto keys on an enabled track, puts a keyframe at the time itself.
    // Otherwise a switched-off track changes its first keyframe, an empty one gets a keyframe at
    // 0, and a single keyframe takes the value where it is. With several keyframes one must lie
    // within 33333: 1966667 reaches 2000000, 1966666 is refused.
    const Row rows[] = {
        {"keyframes off: the base value changes", {{0, 1}, {2000000, 5}}, false, false, false, 1000000, true,
         {{0, 9}, {2000000, 5}}},
        {"keyframes off, even with auto keys", {{500000, 1}}, false, true, false, 1000000, true, {{500000, 9}}},
        {"keyframes off and forced: a keyframe at the time", {{0, 1}}, false, false, true, 1000000, true,
         {{0, 1}, {1000000, 9}}},
        {"auto keys: a keyframe at the time", {{0, 1}, {2000000, 5}}, true, true, false, 1000000, true,
         {{0, 1}, {1000000, 9}, {2000000, 5}}},
        {"forced: a keyframe at the time", {{0, 1}, {2000000, 5}}, true, false, true, 1000000, true,
         {{0, 1}, {1000000, 9}, {2000000, 5}}},
        {"auto keys on an existing keyframe", {{0, 1}, {2000000, 5}}, true, true, false, 2000000, true,
         {{0, 1}, {2000000, 9}}},
        {"off, empty: the base keyframe at 0", {}, true, false, false, 1500000, true, {{0, 9}}},
        {"off, one keyframe: its value at its own time", {{500000, 1}}, true, false, false, 3000000, true,
         {{500000, 9}}},
        {"off, animated, between keyframes: refused", {{0, 1}, {2000000, 5}}, true, false, false, 1000000, false,
         {{0, 1}, {2000000, 5}}},
        {"off, animated, on a keyframe", {{0, 1}, {2000000, 5}}, true, false, false, 2020000, true,
         {{0, 1}, {2000000, 9}}},
        {"off, animated, a frame away", {{0, 1}, {2000000, 5}}, true, false, false, 1966667, true,
         {{0, 1}, {2000000, 9}}},
        {"off, animated, just over a frame away", {{0, 1}, {2000000, 5}}, true, false, false, 1966666, false,
         {{0, 1}, {2000000, 5}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        KeyframeTrack track = trackOf(row.keys, row.enabled);
        EXPECT_EQ(writeAutoKeyValue(track, row.local, 9, row.autoKey, row.force), row.accepted);
        EXPECT_EQ(keysOf(track), row.after);
        // Writing never flips the switch: even a forced keyframe on a switched-off track leaves it
        // off.
        EXPECT_EQ(track.enabled, row.enabled);
    }
}

TEST(KeyframeProperties, AutoKeyWritesOfEffectParameters)
{
    Clip base;
    EffectInstance effect;
    effect.parameters.insert("amount", 0.5);
    base.effects.append(effect);
    // The two parameters start out as opposites: "amount" has a static value and no track, "mix"
    // has a track with two keyframes and no static value. The rows can then tell which of the two
    // places a write has touched.
    setKeyframe(base.effects[0].paramKeyframes["mix"].keyframes, 0, 0.1);
    setKeyframe(base.effects[0].paramKeyframes["mix"].keyframes, 2000000, 0.9);

    struct Row {
        const char *what;
        const char *name;
        bool autoKey;
        bool force;
        bool accepted;
        // Empty for rows that must be refused outright; the whole clip is then compared with the
        // untouched one.
        std::function<void(const Clip &)> check;
    };
    // The static value is set with every accepted write, so it follows the latest keyframe value.
    // A refused write must set neither: for "mix" at 1000000, between its keyframes, no static
    // value may appear.
    const Row rows[] = {
        {"no track, auto keys off: the static value alone", "fx.0.amount", false, false, true,
         [](const Clip &c) {
             EXPECT_EQ(c.effects.at(0).parameters.value("amount"), QVariant(0.25));
             EXPECT_FALSE(c.effects.at(0).paramKeyframes.contains("amount"));
         }},
        {"no track, auto keys on: a track and the static value", "fx.0.amount", true, false, true,
         [](const Clip &c) {
             EXPECT_EQ(keysOf(c.effects.at(0).paramKeyframes.value("amount")), (Keys{{1000000, 0.25}}));
             EXPECT_EQ(c.effects.at(0).parameters.value("amount"), QVariant(0.25));
         }},
        {"no track, forced", "fx.0.amount", false, true, true,
         [](const Clip &c) {
             EXPECT_EQ(keysOf(c.effects.at(0).paramKeyframes.value("amount")), (Keys{{1000000, 0.25}}));
         }},
        {"animated, between keyframes: refused, nothing set", "fx.0.mix", false, false, false,
         [](const Clip &c) {
             EXPECT_EQ(keysOf(c.effects.at(0).paramKeyframes.value("mix")), (Keys{{0, 0.1}, {2000000, 0.9}}));
             EXPECT_FALSE(c.effects.at(0).parameters.contains("mix"));
         }},
        {"animated, auto keys on: the static value follows", "fx.0.mix", true, false, true,
         [](const Clip &c) {
             EXPECT_EQ(keysOf(c.effects.at(0).paramKeyframes.value("mix")),
                       (Keys{{0, 0.1}, {1000000, 0.25}, {2000000, 0.9}}));
             EXPECT_EQ(c.effects.at(0).parameters.value("mix"), QVariant(0.25));
         }},
        {"an effect index past the list", "fx.1.amount", true, true, false, nullptr},
        {"a name without a track", "blur", true, true, false, nullptr},
        {"a transform track", "posY", true, false, true,
         [](const Clip &c) { EXPECT_EQ(keysOf(c.y), (Keys{{1000000, 0.25}})); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, so that a track made by one row does not change the outcome
        // of the next.
        Clip clip = base;
        EXPECT_EQ(writeAutoKeyProperty(clip, row.name, 1000000, 0.25, row.autoKey, row.force), row.accepted);
        if (row.check)
            row.check(clip);
        else
            EXPECT_EQ(clip, base);
    }
}

class Keyframes : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        // A video clip from 1 s to 9 s with two effects, a text clip, and audio.
        Project p = ProjectBuilder()
                        .canvas(1280, 720, 30)
                        .track(TrackType::Video).clip(1, 8, "shot")
                        .track(TrackType::Text).clip(0, 5, "title")
                        .build();
        EffectInstance tint;
        tint.parameters.insert("amount", 0.5);
        // Two effects, so that index 1 is valid and has no parameters, while indices from 2 up lie
        // past the list.
        p.tracks[0].clips[0].effects = {tint, EffectInstance{}};
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Looked up anew on each call, because commands, undo and loading change the project. The clip
    // starts at 1 s, so a keyframe at clip time 1000000 is at 2.0 s on the timeline.
    const Clip &shot() const { return c->project().tracks.at(0).clips.at(0); }
    // Changes a copy and loads it as a new project. Loading empties the undo stack, so the
    // preparation is not counted by steps() and cannot be undone by a test.
    void edit(const std::function<void(Clip &)> &change)
    {
        Project p = c->project();
        change(p.tracks[0].clips[0]);
        AppControllerTestAccess::loadProject(*c, p);
    }
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    // Needs at least one recorded step, since it reads the text at the last index.
    QString lastStep() { return AppControllerTestAccess::undoStack(*c).text(steps() - 1); }

    std::unique_ptr<AppController> c;
};

TEST_F(Keyframes, SetClipKeyframeWritesAtTheClipsOwnTime)
{
    // Auto keyframes off, and keyframes of the property switched off: the keyframe still lands.
    edit([](Clip &clip) {
        clip.opacity = trackOf({{0, 1.0}}, false);
    });
    const Project before = c->project();
    c->setClipKeyframe(0, 0, "opacity", 2.0, 0.4);
    // 2.0 s on the timeline is 1000000 in a clip that starts at 1 s. The keyframe is added beside
    // the one at 0 and does not overwrite it, as an ordinary write to a switched-off track would.
    EXPECT_EQ(keysOf(shot().opacity), (Keys{{0, 1.0}, {1000000, 0.4}}));
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Add keyframe");
    // Before the clip's start: at its start.
    c->setClipKeyframe(0, 0, "x", 0.25, 30);
    // 0.25 s would be -750000 in clip time; it is raised to 0.
    EXPECT_EQ(keysOf(shot().x), (Keys{{0, 30}}));
    // An effect past the list records nothing; the first effect gets a track and its static value.
    c->setClipKeyframe(0, 0, "fx.3.amount", 2.0, 0.9);
    c->setClipKeyframe(0, 0, "blur", 2.0, 0.9);
    c->setClipKeyframe(5, 0, "opacity", 2.0, 0.9);
    // Still two: an effect index past the list, a name without a track and a track that does not
    // exist each leave the undo stack alone.
    EXPECT_EQ(steps(), 2);
    c->setClipKeyframe(0, 0, "fx.0.amount", 3.5, 0.9);
    EXPECT_EQ(keysOf(shot().effects.at(0).paramKeyframes.value("amount")), (Keys{{2500000, 0.9}}));
    EXPECT_EQ(shot().effects.at(0).parameters.value("amount"), QVariant(0.9));
    EXPECT_EQ(steps(), 3);
    c->undo();
    c->undo();
    c->undo();
    // The whole project is compared, so the undo must also bring back the static value 0.5 of the
    // effect and take away the track that was made for it.
    EXPECT_EQ(c->project(), before);
}

TEST_F(Keyframes, RemoveHoldTangentsAndTheEnabledFlag)
{
    // On the timeline these three keyframes are at 1 s, 3 s and 5 s, and most rows below aim at
    // the middle one.
    edit([](Clip &clip) { clip.opacity = trackOf({{0, 1.0}, {2000000, 0.5}, {4000000, 0.0}}); });
    struct Row {
        const char *what;
        std::function<void(AppController &)> command;
        const char *step; // nullptr: nothing recorded
        std::function<void(const KeyframeTrack &)> check;
    };
    // The commands differ in how near the time must be. Removing accepts 30 ms and refuses 40 ms,
    // while hold and tangents accept 10 ms and already refuse 20 ms.
    const Row rows[] = {
        {"remove 30 ms away", [](AppController &a) { a.removeClipKeyframe(0, 0, "opacity", 3.03); }, "Remove keyframe",
         [](const KeyframeTrack &t) { EXPECT_EQ(keysOf(t), (Keys{{0, 1.0}, {4000000, 0.0}})); }},
        {"remove 40 ms away", [](AppController &a) { a.removeClipKeyframe(0, 0, "opacity", 3.04); }, nullptr, nullptr},
        {"remove before the clip: its first keyframe",
         [](AppController &a) { a.removeClipKeyframe(0, 0, "opacity", 0.5); }, "Remove keyframe",
         [](const KeyframeTrack &t) { EXPECT_EQ(t.keyframes.firstKey(), 2000000); }},
        {"remove on a missing track", [](AppController &a) { a.removeClipKeyframe(0, 0, "fx.1.k", 3.0); }, nullptr,
         nullptr},
        {"hold 10 ms away", [](AppController &a) { a.setKeyframeHold(0, 0, "opacity", 3.01, true); },
         "Keyframe hold changed", [](const KeyframeTrack &t) { EXPECT_TRUE(t.keyframes.value(2000000).hold); }},
        {"hold 20 ms away", [](AppController &a) { a.setKeyframeHold(0, 0, "opacity", 3.02, true); }, nullptr, nullptr},
        {"hold already off", [](AppController &a) { a.setKeyframeHold(0, 0, "opacity", 3.0, false); }, nullptr, nullptr},
        {"tangents", [](AppController &a) { a.setKeyframeTangents(0, 0, "opacity", 3.0, 0.5, 0.25, -0.2, -0.5, true); },
         "Keyframe curve changed",
         [](const KeyframeTrack &t) {
             // The call passes 0.5 for the in-handle and -0.2 for the out-handle, both pointing
             // the wrong way. Their lengths become 0, while the two vertical parts are kept as
             // given.
             const Keyframe k = t.keyframes.value(2000000);
             EXPECT_EQ(k.inDx, 0.0); // an in-handle cannot point forward
             EXPECT_EQ(k.outDx, 0.0);
             EXPECT_EQ(k.inDy, 0.25);
             EXPECT_EQ(k.outDy, -0.5);
             EXPECT_TRUE(k.corner);
         }},
        {"tangents in microseconds, rounded",
         [](AppController &a) { a.setKeyframeTangents(0, 0, "opacity", 3.0, -0.3000019, 0, 0.1000004, 0, false); },
         "Keyframe curve changed",
         [](const KeyframeTrack &t) {
             // -0.3000019 s is -300001.9 µs and becomes -300002, where cutting off would give
             // -300001. On the other side 100000.4 becomes 100000.
             EXPECT_EQ(t.keyframes.value(2000000).inDx, -300002.0);
             EXPECT_EQ(t.keyframes.value(2000000).outDx, 100000.0);
         }},
        {"tangents 20 ms away", [](AppController &a) { a.setKeyframeTangents(0, 0, "opacity", 3.02, -1, 0, 1, 0, false); },
         nullptr, nullptr},
        {"keyframes off", [](AppController &a) { a.setClipPropertyKeyframesEnabled(0, 0, "opacity", false); },
         "Disable keyframes", [](const KeyframeTrack &t) { EXPECT_FALSE(t.enabled); }},
        {"keyframes already on", [](AppController &a) { a.setClipPropertyKeyframesEnabled(0, 0, "opacity", true); },
         nullptr, nullptr},
        {"toggle", [](AppController &a) { a.toggleClipPropertyKeyframesEnabled(0, 0, "opacity"); }, "Disable keyframes",
         [](const KeyframeTrack &t) { EXPECT_FALSE(t.enabled); }},
        {"toggle an empty track", [](AppController &a) { a.toggleClipPropertyKeyframesEnabled(0, 0, "rotation"); },
         nullptr, nullptr},
        {"toggle an invalid address", [](AppController &a) { a.toggleClipPropertyKeyframesEnabled(0, 4, "opacity"); },
         nullptr, nullptr},
    };
    const Project start = c->project();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Besides restoring the keyframes, this clears the undo stack, so the step count belongs
        // to this row alone.
        AppControllerTestAccess::loadProject(*c, start);
        row.command(*c);
        if (!row.step) {
            EXPECT_EQ(steps(), 0);
            // A command without effect must leave no step behind; otherwise the user would press
            // undo and see nothing happen.
            EXPECT_EQ(c->project(), start);
            continue;
        }
        // Stops the test if there is no step, because lastStep() would then read before the first
        // one.
        ASSERT_EQ(steps(), 1);
        EXPECT_EQ(lastStep(), row.step);
        row.check(shot().opacity);
        c->undo();
        EXPECT_EQ(c->project(), start);
    }

    // Back on, by the toggle, with its own undo text.
    c->setClipPropertyKeyframesEnabled(0, 0, "opacity", false);
    c->toggleClipPropertyKeyframesEnabled(0, 0, "opacity");
    EXPECT_TRUE(shot().opacity.enabled);
    EXPECT_EQ(lastStep(), "Enable keyframes");
    // The last keyframe can go too, leaving the property unset.
    c->removeClipKeyframe(0, 0, "opacity", 1.0);
    c->removeClipKeyframe(0, 0, "opacity", 3.0);
    c->removeClipKeyframe(0, 0, "opacity", 5.0);
    EXPECT_TRUE(shot().opacity.keyframes.isEmpty());
}

TEST_F(Keyframes, InterpolationModesAndWhatTheMapsCallThem)
{
    edit([](Clip &clip) { clip.rotation = trackOf({{0, 0}, {3000000, 90}, {6000000, 45}}); });
    // Reads the map again at each call, since every command changes it. Index 1 stays the middle
    // keyframe as long as its neighbours keep their order.
    const auto middle = [this] { return c->clipKeyframes(0, 0, "rotation").at(1).toMap(); };
    // The playhead on the middle keyframe (clip time 3 s).
    c->setPlayheadSeconds(4.0);
    // The command takes no time: the playhead chooses the keyframe. Ease gives flat handles a
    // third as long as the gap to the neighbour, here 3000000 / 3 = 1000000 on both sides.
    c->setKeyframeInterpolation(0, 0, "rotation", "ease");
    EXPECT_EQ(lastStep(), "Keyframe easing changed");
    Keyframe key = shot().rotation.keyframes.value(3000000);
    EXPECT_EQ(key.inDx, -1000000.0);
    EXPECT_EQ(key.outDx, 1000000.0);
    EXPECT_EQ(key.inDy, 0.0);
    EXPECT_EQ(middle().value("easing"), "ease");
    EXPECT_EQ(middle().value("custom"), false);
    EXPECT_EQ(middle().value("inDx"), -1.0);
    EXPECT_EQ(middle().value("outDx"), 1.0);
    EXPECT_EQ(middle().value("seconds"), 4.0);
    EXPECT_EQ(middle().value("value"), 90.0);

    // Farther neighbours: the handles no longer are the preset's.
    c->previewMoveClipKeyframe(0, 0, "rotation", 7.0, 10.0, 45);
    c->commitPreviewDrag();
    EXPECT_EQ(middle().value("easing"), "ease");
    // The right-hand gap has grown, but the handle is still 1000000 and so no longer a third of
    // it. Being flat, the curve keeps the name "ease", and this flag reports the different length.
    EXPECT_EQ(middle().value("custom"), true);

    // At either end only the inner handle.
    c->setPlayheadSeconds(1.0);
    c->setKeyframeInterpolation(0, 0, "rotation", "ease");
    key = shot().rotation.keyframes.value(0);
    // The first keyframe has no neighbour on its left, so its in-handle stays 0. The next keyframe
    // is 3 s away, which gives the out-handle its 1000000.
    EXPECT_EQ(key.inDx, 0.0);
    EXPECT_EQ(key.outDx, 1000000.0);

    // 20 ms past the keyframe is still near enough for the playhead to choose it; the 40 ms
    // further down are not.
    c->setPlayheadSeconds(4.02);
    c->setKeyframeInterpolation(0, 0, "rotation", "hold");
    key = shot().rotation.keyframes.value(3000000);
    EXPECT_TRUE(key.hold);
    EXPECT_EQ(key.inDx, 0.0);
    EXPECT_EQ(key.outDx, 0.0);
    EXPECT_EQ(middle().value("easing"), "hold");
    EXPECT_EQ(middle().value("custom"), false);

    // Anything else is linear; a corner flag goes too.
    c->setKeyframeTangents(0, 0, "rotation", 4.0, -0.5, 3, 0.5, 0, true);
    EXPECT_EQ(middle().value("easing"), "linear"); // tangents with a slope
    EXPECT_EQ(middle().value("custom"), true);
    // "smooth" is not a known mode, so it falls back to linear and does not leave the keyframe as
    // it was.
    c->setKeyframeInterpolation(0, 0, "rotation", "smooth");
    key = shot().rotation.keyframes.value(3000000);
    // The value 90 stays, and everything else is cleared: all four handle parts, the corner set
    // just before and the hold from the earlier call.
    EXPECT_EQ(key, (Keyframe{90, 0, 0, 0, 0, false, false}));
    EXPECT_EQ(middle().value("easing"), "linear");
    EXPECT_EQ(middle().value("custom"), false);

    // Recorded whatever the keyframe was before; nothing without a keyframe at the playhead.
    const int before = steps();
    c->setKeyframeInterpolation(0, 0, "rotation", "linear");
    // The keyframe was already linear, yet a step is recorded. This differs from the hold command
    // and the enabled switch, which record nothing when the state stays the same.
    EXPECT_EQ(steps(), before + 1);
    c->setPlayheadSeconds(4.04);
    c->setKeyframeInterpolation(0, 0, "rotation", "ease");
    c->setKeyframeInterpolation(0, 0, "opacity", "ease");
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(Keyframes, TheKeyframeMapAndTheClipsKeyframes)
{
    edit([](Clip &clip) {
        Keyframe k;
        k.value = 0.5;
        // Fractions of a microsecond, to show how the map treats them: they are cut off towards
        // zero, so -1500.9 reads as -0.0015 s and 2000.2 as 0.002 s.
        k.inDx = -1500.9;
        k.outDx = 2000.2;
        k.inDy = 0.1;
        k.corner = true;
        clip.opacity.keyframes.insert(250000, k);
    });
    const QVariantList list = c->clipKeyframes(0, 0, "opacity");
    ASSERT_EQ(list.size(), 1);
    const QVariantMap key = list.at(0).toMap();
    // The key at clip time 250000 is shown at 1.25 s, on the timeline. A sloping handle has no
    // preset name, so the easing reads "linear", and custom is what tells it from a plain linear
    // keyframe.
    EXPECT_EQ(key, (QVariantMap{{"seconds", 1.25},
                                {"value", 0.5},
                                {"inDx", -0.0015},
                                {"inDy", 0.1},
                                {"outDx", 0.002},
                                {"outDy", 0.0},
                                {"corner", true},
                                {"hold", false},
                                {"easing", "linear"},
                                {"custom", true}}));

    // The clip map carries the seven tracks, each {"points": ...} in timeline seconds.
    const QVariantMap keyframes = c->clipAt(0, 0).value("keyframes").toMap();
    // The order is alphabetical because a QVariantMap sorts its keys. Effect parameters are not
    // among them and have to be asked for through clipKeyframes.
    EXPECT_EQ(keyframes.keys(), (QStringList{"height", "opacity", "rotation", "volume", "width", "x", "y"}));
    EXPECT_EQ(keyframes.value("opacity").toMap(), (QVariantMap{{"points", list}}));
    // A track without keyframes is present with an empty list, so a reader need not check for a
    // missing entry.
    EXPECT_EQ(keyframes.value("x").toMap(), (QVariantMap{{"points", QVariantList()}}));

    EXPECT_TRUE(c->clipKeyframes(0, 0, "fx.0.amount").isEmpty());
    EXPECT_TRUE(c->clipKeyframes(3, 0, "opacity").isEmpty());
}

TEST_F(Keyframes, AnimatedPropertiesBaseValuesAndValuesAtATime)
{
    edit([](Clip &clip) {
        clip.x = trackOf({{0, 10}});                     // a base value only
        clip.y = trackOf({{500000, 20}});                // one keyframe away from the start
        clip.opacity = trackOf({{0, 1}, {1000000, 0}}, false); // switched off still counts
        clip.width = trackOf({{0, 300}});
        clip.effects[1].paramKeyframes["b"] = trackOf({{0, 2}});
        clip.effects[1].paramKeyframes["a"] = trackOf({});
        clip.effects[0].paramKeyframes["z"] = trackOf({{0, 1}, {100, 2}});
    });
    // The clip's own properties come first, then the effects by index. x and width are left out,
    // as one keyframe at 0 is a mere base value, but fx.1.b counts with just that. The empty track
    // "a" does not.
    EXPECT_EQ(c->clipAnimatedProperties(0, 0), (QStringList{"y", "opacity", "fx.0.z", "fx.1.b"}));
    EXPECT_TRUE(c->clipAnimatedProperties(0, 9).isEmpty());

    const struct {
        const char *prop;
        int track;
        double want;
    } bases[] = {
        {"width", 0, 1280}, // the project's, whatever the clip's track says
        {"height", 0, 720}, {"opacity", 0, 1},   {"volume", 0, 1},          {"x", 0, 0},
        {"rotation", 0, 0}, {"width", 7, 1280}, {"fx.0.amount", 0, 0.5}, {"fx.0.missing", 0, -1},
        {"fx.5.amount", 0, -1}, {"fx.0.amount", 7, -1}, {"scale", 0, -1},
    };
    for (const auto &row : bases) {
        SCOPED_TRACE(row.prop);
        // The last argument comes back when there is no answer. Width and the other plain names
        // have a base value even for track 7, which does not exist, while effect parameters need
        // the real clip. The alias "scale" is not understood here, unlike in the track lookup.
        EXPECT_EQ(c->propertyBaseValue(row.track, 0, row.prop, -1), row.want);
    }
    EXPECT_EQ(c->propertyBaseValue(0, 0, "fx.0.missing"), 0.0);

    // 1.5 s is halfway between the keyframes 1 and 0, so a track that was switched on would give
    // 0.5.
    EXPECT_EQ(c->propertyValueAt(0, 0, "opacity", 1.5, -1), 1.0); // switched off: the first keyframe
    // Here the alias is understood, and a single keyframe holds its value over the whole clip,
    // also away from its own time.
    EXPECT_EQ(c->propertyValueAt(0, 0, "posY", 3.0, -1), 20.0);
    EXPECT_EQ(c->propertyValueAt(0, 0, "fx.0.z", 0.5, -1), 1.0);  // before the clip: not raised
    EXPECT_EQ(c->propertyValueAt(0, 0, "rotation", 3.0, -1), 0.0); // no keyframes: the base value
    EXPECT_EQ(c->propertyValueAt(0, 0, "fx.0.amount", 3.0, -1), 0.5);
    EXPECT_EQ(c->propertyValueAt(0, 3, "opacity", 3.0, -1), -1.0);

    EXPECT_FALSE(c->clipPropertyKeyframesEnabled(0, 0, "opacity"));
    // A missing track or clip counts as enabled; false is reserved for a track that exists and has
    // been switched off.
    EXPECT_TRUE(c->clipPropertyKeyframesEnabled(0, 0, "fx.0.missing"));
    EXPECT_TRUE(c->clipPropertyKeyframesEnabled(4, 4, "opacity"));
}

TEST_F(Keyframes, GraphLanesHideAndShowByNormalisedName)
{
    QSignalSpy changed(c.get(), &AppController::keyframeGraphVisibilityChanged);
    c->toggleKeyframeGraphPropertyVisible(" Opacity ");
    EXPECT_EQ(c->keyframeGraphHiddenProperties(), QStringList{"opacity"});
    c->toggleKeyframeGraphPropertyVisible("fx.0.Amount");
    c->toggleKeyframeGraphPropertyVisible("SCALE");
    EXPECT_EQ(c->keyframeGraphHiddenProperties(), (QStringList{"opacity", "fx.0.Amount", "scale"}));
    // One signal for each change, which the counts below build on: they show both that a change is
    // announced and that a call without effect stays silent.
    EXPECT_EQ(changed.count(), 3);
    // Names that are no property change nothing and say nothing.
    for (const char *name : {"blur", "posX", "fx.x.k", ""})
        c->toggleKeyframeGraphPropertyVisible(name);
    // "posX" fails although it addresses a track, because it is lower-cased to "posx" first.
    // "SCALE" passed above because its lower-case form is itself a valid name.
    EXPECT_EQ(changed.count(), 3);
    c->toggleKeyframeGraphPropertyVisible("opacity");
    EXPECT_EQ(c->keyframeGraphHiddenProperties(), (QStringList{"fx.0.Amount", "scale"}));
    EXPECT_EQ(changed.count(), 4);

    c->showKeyframeGraphProperty("fx.0.amount"); // effect names keep their case: not hidden
    // Showing a lane that is not hidden is no change and must not signal. Toggling that same name
    // would have hidden it.
    EXPECT_EQ(changed.count(), 4);
    c->showKeyframeGraphProperty(" Scale");
    // Both the blank and the capital are removed before the comparison, so " Scale" finds the
    // entry that was hidden as "SCALE".
    EXPECT_EQ(c->keyframeGraphHiddenProperties(), QStringList{"fx.0.Amount"});
    EXPECT_EQ(changed.count(), 5);
}

} // namespace
