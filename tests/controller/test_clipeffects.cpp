// Video and audio effects on clips with the content packages of contentpackages.h: instances added
// from packages, removed (later effects renumbered), parameters set with the switch rule, and the
// inspector's rows with their fall-backs for packages that are not installed.
#include "controller/controllerharness.h"
#include "controller/contentpackages.h"

#include "model/keyframetrack.h"

#include <QFileInfo>
#include <QMetaType>
#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// Track 0: a video clip ("shot") linked to the audio clip of track 1 ("sound"), and a second video
// clip; track 2: a text clip.
class ClipEffects : public ControllerTest {
protected:
    // The order matters: loadProject needs the controller, and the link is set on the built
    // project before it is loaded. In seconds, "shot" and "sound" run from 1 to 5, "other" from 5
    // to 9 and "title" from 0 to 4.
    void SetUp() override
    {
        ControllerTest::SetUp();
        installContentPackages(tempPath("content"));
        c = makeController();
        Project p = ProjectBuilder()
                        .track(TrackType::Video)
                        .clip(1, 4, "shot")
                        .clip(5, 4, "other")
                        .track(TrackType::Audio)
                        .clip(1, 4, "sound")
                        .track(TrackType::Text)
                        .clip(0, 4, "title")
                        .build();
        // One shared linkId makes the two clips partners, so that selecting one would bring the
        // other. AddingGoesToTheEndAndSelectsTheClipAlone depends on this.
        p.tracks[0].clips[0].linkId = p.tracks[1].clips[0].linkId = "link-1";
        AppControllerTestAccess::loadProject(*c, p);
    }

    void TearDown() override
    {
        clearContentPackages(tempPath("content"));
        ControllerTest::TearDown();
    }

    // Returns a reference into the controller's project. Call it again after an edit instead of
    // keeping the reference, since the edit may replace the lists behind it. Both indexes must be
    // valid.
    const Clip &clip(int track, int index = 0) const { return c->project().tracks.at(track).clips.at(index); }
    // QUndoStack::count() includes steps that were undone and can still be redone, so it does not
    // fall after an undo. Loading a project starts again from zero.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    // The text of the newest step on the stack, whether or not it has been undone; empty when
    // there is none.
    QString lastUndoText()
    {
        QUndoStack &stack = AppControllerTestAccess::undoStack(*c);
        return stack.count() ? stack.text(stack.count() - 1) : QString();
    }
    // Reads the first clip of the track as the inspector would. An index outside the list gives an
    // empty map, so a wrong index shows up as a failed comparison.
    QVariantMap effectRow(int track, int index) const
    {
        return c->clipAt(track, 0).value("effects").toList().value(index).toMap();
    }

    std::unique_ptr<AppController> c;
};

TEST_F(ClipEffects, AnEffectFromAPackageCarriesItsNameIdAndDefaults)
{
    struct Case {
        const char *effectId;
        const char *name;
        const char *catalogId;
        QVariantMap parameters;
    };
    const Case cases[] = {
        // A switch's default as a bool, the package's fixed values kept.
        {"color_tint", "gpu", "color_tint", {{"amount", 0.5}, {"invert", false}, {"tint", "#ff8000"}}},
        {"two_pass_blur", "gpu", "two_pass_blur", {{"radius", 4.0}}},
        // An FFmpeg filter runs by its filter name; a default replaces a fixed value of its key.
        {"hue_shift", "hue", "hue_shift", {{"h", 3.0}, {"mono", true}, {"s", 1.0}}},
        // Drawn by the compositor: no engine name; the old id finds the package under its own.
        {"rgb_split", "", "rgb_split", {}},
        {"stylize.rgb_split", "", "rgb_split", {}},
    };
    // The effects pile up on the same clip, so the one just added is the last. Adding rgb_split
    // under both its ids gives two instances; a package may be used more than once.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.effectId);
        c->addEffect(0, 0, k.effectId);
        const EffectInstance &added = clip(0).effects.constLast();
        EXPECT_EQ(added.name, k.name);
        EXPECT_EQ(added.catalogId, k.catalogId);
        EXPECT_EQ(added.parameters, k.parameters);
        // QVariant equality compares numbers by value even across types, bools included, so true
        // equals 1.0. The types are compared apart to tell a switch from a number.
        for (auto it = k.parameters.constBegin(); it != k.parameters.constEnd(); ++it)
            EXPECT_EQ(added.parameters.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
        EXPECT_TRUE(added.paramKeyframes.isEmpty());
        EXPECT_EQ(lastUndoText(), "Add effect");
    }
    EXPECT_EQ(clip(0).effects.size(), 5);
    // Each added effect is an undo step of its own.
    EXPECT_EQ(steps(), 5);
}

TEST_F(ClipEffects, AddingGoesToTheEndAndSelectsTheClipAlone)
{
    c->addEffect(0, 0, "color_tint");
    c->addEffect(0, 0, "two_pass_blur");
    // Moves the selection off the clip first; otherwise the checks below could not tell whether
    // adding the effect selected it.
    c->selectClip(0, 1);
    QSignalSpy selection(c.get(), &AppController::selectionChanged);
    c->addEffect(0, 0, "hue_shift");
    ASSERT_EQ(clip(0).effects.size(), 3);
    EXPECT_EQ(clip(0).effects.at(2).catalogId, "hue_shift");
    // Properties are named fx.index.key, with the index counted in the clip's effect list: the
    // third effect has index 2.
    EXPECT_EQ(effectRow(0, 2).value("params").toList().value(0).toMap().value("prop"), "fx.2.h");
    // The clip, without the audio partner selecting it would bring.
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);
    EXPECT_EQ(c->selection(), (QVariantList{QVariantMap{{"track", 0}, {"clip", 0}}}));
    EXPECT_GE(selection.count(), 1);

    // Not a kind check: a video effect on the audio clip, an audio effect on the title.
    c->addEffect(1, 0, "two_pass_blur");
    c->addAudioEffect(2, 0, "echo_room");
    EXPECT_EQ(clip(1).effects.size(), 1);
    EXPECT_EQ(clip(2).audioEffects.size(), 1);
    EXPECT_EQ(c->selection(), (QVariantList{QVariantMap{{"track", 2}, {"clip", 0}}}));

    // The three undos take back the echo, the blur on the audio clip and the hue shift, in that
    // order. The selection change in between made no undo step.
    c->undo();
    c->undo();
    c->undo();
    EXPECT_EQ(clip(0).effects.size(), 2);
}

// Sends wrong ids, clip addresses and effect indexes through the adding, removing and setting
// calls. They have to be refused silently: same project, same number of steps, same selection and
// no message.
TEST_F(ClipEffects, UnknownIdsAndBadAddressesChangeNothing)
{
    c->addEffect(0, 0, "color_tint");
    c->addAudioEffect(0, 0, "echo_room");
    const Project before = c->project();
    const int stepsBefore = steps();
    // Another clip than the target is selected, so an add that wrongly went through would also
    // show in the selection.
    c->selectClip(2, 0);
    // An unknown id, a known one in the wrong case (ids are case-sensitive) and an empty one.
    for (const char *id : {"no_such_effect", "Color_Tint", ""}) {
        c->addEffect(0, 0, id);
        c->addAudioEffect(0, 0, id);
    }
    // The audio catalogue knows no old ids; a video effect id is none of its.
    c->addAudioEffect(0, 0, "color_tint");
    c->addEffect(0, 0, "echo_room");
    // Just outside the project on each side: it has tracks 0 to 2, and track 0 has clips 0 and 1.
    for (const auto &[track, index] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) {
        c->addEffect(track, index, "color_tint");
        c->addAudioEffect(track, index, "echo_room");
        c->removeEffect(track, index, 0);
        c->removeAudioEffect(track, index, 0);
        c->setEffectParam(track, index, 0, "amount", 1);
        c->setAudioEffectParam(track, index, 0, "delay", 1);
    }
    // Each list holds one effect, so -1 and 1 are the nearest indexes outside it. The value 1
    // differs from the stored 0.5 and 250, so a write would be noticed.
    for (const int effect : {-1, 1}) {
        c->removeEffect(0, 0, effect);
        c->removeAudioEffect(0, 0, effect);
        c->setEffectParam(0, 0, effect, "amount", 1);
        c->setAudioEffectParam(0, 0, effect, "delay", 1);
    }
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_EQ(c->selection(), (QVariantList{QVariantMap{{"track", 2}, {"clip", 0}}}));
    EXPECT_EQ(c->lastMessage(), "");
}

// Whether a value becomes a bool is decided by the package of the addressed effect, not by the key
// alone. A switch is on above one half; other values are stored as given, without being held to
// the declared range.
TEST_F(ClipEffects, ParametersAreStoredAsNumbersOrSwitches)
{
    c->addEffect(0, 0, "color_tint");
    c->addEffect(0, 0, "two_pass_blur");
    // An effect whose package is gone keeps its values and takes new ones as numbers.
    Project p = c->project();
    // Built by hand, since addEffect ignores an id that no package has.
    EffectInstance gone;
    gone.name = "gpu";
    gone.catalogId = "uninstalled_glow";
    p.tracks[0].clips[0].effects.append(gone);
    // Loading also clears the undo steps of the two adds above, which is why the count after the
    // loop equals the number of cases.
    AppControllerTestAccess::loadProject(*c, p);

    struct Case {
        const char *name;
        int effect;
        const char *key;
        double value;
        QVariant stored;
    };
    const Case cases[] = {
        {"a switch above one half", 0, "invert", 0.7, true},
        {"a switch at one half", 0, "invert", 0.5, false},
        {"a number beyond its maximum", 0, "amount", 1000, 1000.0},
        {"a key the package does not declare", 0, "tint", 1, 1.0},
        {"a key of a switch, but on another effect", 1, "invert", 1, 1.0},
        {"a package that is not installed", 2, "invert", 0.9, 0.9},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        c->setEffectParam(0, 0, k.effect, k.key, k.value);
        const QVariant stored = clip(0).effects.at(k.effect).parameters.value(k.key);
        EXPECT_EQ(stored, k.stored);
        // Without this, 1.0 stored where true is wanted would pass, because the two compare equal.
        EXPECT_EQ(stored.metaType(), k.stored.metaType());
        EXPECT_EQ(lastUndoText(), "Edit effect");
    }
    EXPECT_EQ(steps(), int(std::size(cases)));
    // Takes back the last case. The key was not there before, so the undo has to remove it instead
    // of leaving a zero.
    c->undo();
    EXPECT_FALSE(clip(0).effects.at(2).parameters.contains("invert"));
}

// Hidden lanes are kept by name, and the names hold the effect's index, so they must follow when
// an effect goes. Removing effect 1 drops fx.1.size and turns fx.2.mix into fx.1.mix; names that
// do not refer to an effect parameter stay as they are.
TEST_F(ClipEffects, RemovingAnEffectRenumbersTheHiddenLanesAfterIt)
{
    for (const char *id : {"color_tint", "two_pass_blur", "hue_shift"})
        c->addEffect(0, 0, id);
    struct Case {
        const char *name;
        QStringList hidden;
        int removed;
        QStringList after;
        bool emits;
    };
    // The lanes are matched by the form of the name, not by what the packages declare. The index
    // is read as a number, so fx.002.mix becomes fx.1.mix when effect 0 goes, and the parameter is
    // everything after the second dot, as in fx.2.a.b.
    const Case cases[] = {
        {"the lanes of the effect go, later ones move up",
         {"fx.0.amount", "fx.1.size", "fx.2.mix", "opacity"},
         1,
         {"fx.0.amount", "fx.1.mix", "opacity"},
         true},
        {"lanes before the effect stay", {"fx.0.amount", "volume"}, 2, {"fx.0.amount", "volume"}, false},
        {"the removed effect's lane alone", {"fx.2.h"}, 2, {}, true},
        {"names that are no effect parameter stay",
         {"FX.2.mix", "fx.x.mix", "fx.3.", "fx..mix", "fx.-1.mix", "fx.2.a.b", "fx.002.mix"},
         0,
         {"FX.2.mix", "fx.x.mix", "fx.3.", "fx..mix", "fx.-1.mix", "fx.1.a.b", "fx.1.mix"},
         true},
        {"nothing hidden", {}, 0, {}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::setKeyframeGraphHiddenProperties(*c, k.hidden);
        // Created after the hidden list is set, so that only the signals of the removal are
        // counted.
        QSignalSpy visibility(c.get(), &AppController::keyframeGraphVisibilityChanged);
        c->removeEffect(0, 0, k.removed);
        EXPECT_EQ(lastUndoText(), "Remove effect");
        EXPECT_EQ(clip(0).effects.size(), 2);
        EXPECT_EQ(c->keyframeGraphHiddenProperties(), k.after);
        // The signal follows a real change of the list, not the removal as such: lanes before the
        // removed effect give none.
        EXPECT_EQ(visibility.count(), k.emits ? 1 : 0);
        c->undo();
        // Each case needs the three effects back. The hidden list needs no restoring, as the next
        // case sets its own.
        ASSERT_EQ(clip(0).effects.size(), 3);
    }
}

TEST_F(ClipEffects, LaterEffectsMoveUpWithTheirValuesAndNames)
{
    for (const char *id : {"color_tint", "two_pass_blur", "hue_shift"})
        c->addEffect(0, 0, id);
    // 42 is not the default of 3, so the value found at index 1 later must have moved along with
    // its effect.
    c->setEffectParam(0, 0, 2, "h", 42);
    c->removeEffect(0, 0, 0);
    ASSERT_EQ(clip(0).effects.size(), 2);
    EXPECT_EQ(clip(0).effects.at(1).catalogId, "hue_shift");
    EXPECT_EQ(clip(0).effects.at(1).parameters.value("h"), 42.0);
    // The instance stores no index. The row builds the property name from the present position, so
    // fx.2.h reads fx.1.h after the removal.
    const QVariantList params = effectRow(0, 1).value("params").toList();
    EXPECT_EQ(params.value(0).toMap().value("prop"), "fx.1.h");
    EXPECT_EQ(params.value(1).toMap().value("prop"), "fx.1.mono");
    c->undo();
    EXPECT_EQ(clip(0).effects.size(), 3);
}

TEST_F(ClipEffects, TheEffectRowsShowThePackagesParametersAndTheInstancesValues)
{
    c->addEffect(0, 0, "color_tint");
    c->addEffect(0, 0, "hue_shift");
    c->addEffect(0, 0, "rgb_split");
    // Values the instance does not hold show the package's defaults.
    Project p = c->project();
    EffectInstance &hue = p.tracks[0].clips[0].effects[1];
    // Leaves the instance without any value, so what the row shows later can come only from the
    // package's defaults.
    hue.parameters.clear();
    KeyframeTrack keys;
    // Keyframe times count in microseconds from the start of the clip: 500000 in a clip starting
    // at 1 s is 1.5 s on the timeline, as expected below.
    setKeyframe(keys.keyframes, 500000, 0.25);
    hue.paramKeyframes.insert("h", keys);
    AppControllerTestAccess::loadProject(*c, p);
    // Has to follow loadProject, which would otherwise replace the value with the one in the copy.
    c->setEffectParam(0, 0, 0, "amount", 0.9);

    const QVariantMap tint = effectRow(0, 0);
    EXPECT_EQ(tint.keys(), (QStringList{"catalogId", "compositorOnly", "label", "params"}));
    EXPECT_EQ(tint.value("catalogId"), "color_tint");
    EXPECT_EQ(tint.value("label"), "Colour Tint");
    EXPECT_EQ(tint.value("compositorOnly"), false);
    const QVariantList tintParams = tint.value("params").toList();
    ASSERT_EQ(tintParams.size(), 2);
    const QVariantMap amount = tintParams.at(0).toMap();
    // The keys of an animatable parameter. The audio rows further down have neither "prop" nor
    // "keyframes".
    EXPECT_EQ(amount.keys(), (QStringList{"isBoolean", "key", "keyframes", "label", "max", "min", "prop", "value"}));
    EXPECT_EQ(amount.value("key"), "amount");
    EXPECT_EQ(amount.value("prop"), "fx.0.amount");
    EXPECT_EQ(amount.value("label"), "Amount");
    EXPECT_EQ(amount.value("min"), 0.0);
    EXPECT_EQ(amount.value("max"), 1.0);
    EXPECT_EQ(amount.value("isBoolean"), false);
    EXPECT_EQ(amount.value("value"), 0.9);
    EXPECT_EQ(amount.value("keyframes").metaType().id(), QMetaType::QVariantMap);
    EXPECT_TRUE(amount.value("keyframes").toMap().contains("points"));
    EXPECT_EQ(tintParams.at(1).toMap().value("value"), false);
    EXPECT_EQ(tintParams.at(1).toMap().value("isBoolean"), true);

    // A switch with default 0.8 shows on, a number with default 3 shows 3.0.
    const QVariantList hueParams = effectRow(0, 1).value("params").toList();
    ASSERT_EQ(hueParams.size(), 2);
    EXPECT_EQ(hueParams.at(0).toMap().value("value"), 3.0);
    EXPECT_EQ(hueParams.at(0).toMap().value("value").metaType().id(), QMetaType::Double);
    EXPECT_EQ(hueParams.at(1).toMap().value("value"), true);
    EXPECT_EQ(hueParams.at(1).toMap().value("value").metaType().id(), QMetaType::Bool);
    // The parameter's keyframes, in timeline seconds of the clip starting at 1 s.
    const QVariantList huePoints = hueParams.at(0).toMap().value("keyframes").toMap().value("points").toList();
    ASSERT_EQ(huePoints.size(), 1);
    EXPECT_EQ(huePoints.at(0).toMap().value("seconds"), 1.5);
    EXPECT_EQ(huePoints.at(0).toMap().value("value"), 0.25);
    // A parameter without keyframes still has the map with an empty list of points, so a reader
    // need not test for the key.
    EXPECT_EQ(hueParams.at(1).toMap().value("keyframes").toMap().value("points"), QVariantList());

    // A compositor effect has no parameters.
    EXPECT_EQ(effectRow(0, 2).value("compositorOnly"), true);
    EXPECT_EQ(effectRow(0, 2).value("params"), QVariantList());
    EXPECT_EQ(effectRow(0, 2).value("label"), "rgb_split");

    // Packages removed later: the same instances show what they carry themselves.
    const Project kept = c->project();
    // The reload touches the catalogue only. The instances keep their stored values, but the rows
    // can no longer describe them, so "params" is empty.
    EffectCatalog::reload({tempPath("none")});
    EXPECT_EQ(c->project(), kept);
    EXPECT_EQ(effectRow(0, 0),
              (QVariantMap{{"catalogId", "color_tint"}, {"label", "gpu"}, {"params", QVariantList()}, {"compositorOnly", false}}));
    // The label falls back to the instance's name, which for video effects is the engine's: "hue"
    // here, and empty for rgb_split. Whether an effect is drawn by the compositor is known from
    // the package alone and falls back to false.
    EXPECT_EQ(effectRow(0, 1).value("label"), "hue");
    EXPECT_EQ(effectRow(0, 2).value("compositorOnly"), false);
    EXPECT_EQ(effectRow(0, 2).value("label"), "");
}

// Audio effects differ from video effects in three ways: the instance's name is the display name,
// a switch is stored as a number, and the row says whether its package is missing.
TEST_F(ClipEffects, AudioEffectsStoreNumbersAndShowTheirPackageOrWhatIsMissing)
{
    c->addAudioEffect(1, 0, "echo_room");
    c->addAudioEffect(1, 0, "radio");
    EXPECT_EQ(lastUndoText(), "Add audio effect");
    EXPECT_EQ(c->selection(), (QVariantList{QVariantMap{{"track", 1}, {"clip", 0}}}));
    const EffectInstance &echo = clip(1).audioEffects.at(0);
    EXPECT_EQ(echo.name, "Echo Room");
    EXPECT_EQ(echo.catalogId, "echo_room");
    // Every default as a number, the switch too.
    EXPECT_EQ(echo.parameters, (QVariantMap{{"delay", 250.0}, {"sync", 1.0}}));
    EXPECT_EQ(echo.parameters.value("sync").metaType().id(), QMetaType::Double);

    // There is no switch rule and no limit here: 99999 is kept although the package declares a
    // maximum of 2000, and a key the package does not declare is taken as well.
    c->setAudioEffectParam(1, 0, 0, "sync", 0.0);
    c->setAudioEffectParam(1, 0, 0, "delay", 99999);
    c->setAudioEffectParam(1, 0, 0, "undeclared", 0.7);
    EXPECT_EQ(lastUndoText(), "Edit audio effect");
    EXPECT_EQ(clip(1).audioEffects.at(0).parameters,
              (QVariantMap{{"delay", 99999.0}, {"sync", 0.0}, {"undeclared", 0.7}}));

    const QVariantList rows = c->clipAt(1, 0).value("audioEffects").toList();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap row = rows.at(0).toMap();
    EXPECT_EQ(row.keys(), (QStringList{"catalogId", "icon", "label", "missing", "params", "thumbnailPath"}));
    EXPECT_EQ(row.value("label"), "Echo Room");
    EXPECT_EQ(row.value("icon"), "waves");
    EXPECT_EQ(row.value("missing"), false);
    EXPECT_EQ(QFileInfo(row.value("thumbnailPath").toString()).fileName(), "thumbnail.png");
    const QVariantList params = row.value("params").toList();
    ASSERT_EQ(params.size(), 2);
    EXPECT_EQ(params.at(0).toMap().keys(), (QStringList{"isBoolean", "key", "label", "max", "min", "value"}));
    EXPECT_EQ(params.at(0).toMap().value("max"), 2000.0);
    // The value is shown as stored, beyond the maximum reported in the same row.
    EXPECT_EQ(params.at(0).toMap().value("value"), 99999.0);
    // A switch shows the number it holds.
    EXPECT_EQ(params.at(1).toMap().value("isBoolean"), true);
    EXPECT_EQ(params.at(1).toMap().value("value"), 0.0);
    EXPECT_EQ(params.at(1).toMap().value("value").metaType().id(), QMetaType::Double);
    EXPECT_EQ(rows.at(1).toMap().value("thumbnailPath"), "");

    c->removeAudioEffect(1, 0, 0);
    EXPECT_EQ(lastUndoText(), "Remove audio effect");
    ASSERT_EQ(clip(1).audioEffects.size(), 1);
    EXPECT_EQ(clip(1).audioEffects.at(0).catalogId, "radio");

    // The package is removed: its instance shows its own name and that it is missing.
    AudioEffectCatalog::reload({tempPath("none")});
    // With the package gone, the label comes from the name the instance took when it was added.
    // "missing" lets the interface tell this from a package that simply has no parameters.
    EXPECT_EQ(c->clipAt(1, 0).value("audioEffects").toList().value(0).toMap(),
              (QVariantMap{{"catalogId", "radio"},
                           {"label", "Radio"},
                           {"icon", ""},
                           {"thumbnailPath", ""},
                           {"params", QVariantList()},
                           {"missing", true}}));
}

TEST_F(ClipEffects, TheSelectedClipsEffectsAreItsRows)
{
    EXPECT_EQ(c->selectedClipEffects(), QVariantList());
    EXPECT_EQ(c->selectedClipAudioEffects(), QVariantList());
    // Adding selects the clip, so the lists below fill without a call to selectClip.
    c->addEffect(0, 0, "color_tint");
    c->addAudioEffect(0, 0, "echo_room");
    EXPECT_EQ(c->selectedClipEffects(), c->clipAt(0, 0).value("effects").toList());
    EXPECT_EQ(c->selectedClipAudioEffects(), c->clipAt(0, 0).value("audioEffects").toList());
    EXPECT_EQ(c->selectedClipEffects().size(), 1);
    c->clearSelection();
    EXPECT_EQ(c->selectedClipEffects(), QVariantList());
    // Read by its property name, the way the interface binds to it, not through the getter.
    EXPECT_EQ(c->property("selectedClipAudioEffects").toList(), QVariantList());
}

} // namespace
