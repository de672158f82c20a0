// Effect templates: the pulse times of every sync, parameter and speed pulses, the subject split
// into foreground, clones and background (made new or re-used) in one undo step, the waits for a
// beat analysis or a cut-out and their resumption (by clip id, also when the analysis that came in
// was of another range or found nothing), with fixture effect and template packages, the real beat
// analysis and the stand-in cut-out models.
#include "controller/controllerharness.h"
#include "controller/effectinstances.h"
#include "controller/templaterecipe.h"
#include "toolfixtures.h"
#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "model/keyframetrack.h"
#include "model/speedcurve.h"
#include "support/eventwait.h"
#include "support/packagefixtures.h"
#include "support/standinmodels.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>

using namespace tovel;
using namespace tovel::test;

namespace {

// Model times are whole microseconds, while beats, analysis ranges and the window arguments are
// seconds as doubles, so 2 * kSec and 2.0 name the same moment.
constexpr TimeUs kSec = 1000000;
// No file is made at this path here. The split tests compare the string to see that the parts
// carry on the source's matte.
const QString kMatte = QStringLiteral("/mattes/subject.mp4");

// A cut-out engine whose answers all say that nothing is there: no model, no embedding, no
// tracker. It drives the controller into the branch that shows a message instead of opening the
// window.
class NoCutoutModel : public CutoutEngine {
public:
    bool isModelInstalled() override { return false; }
    QString modelVariant() override { return {}; }
    bool ensureLoaded() override { return false; }
    QString lastError() const override { return QStringLiteral("no model"); }
    Sam2Embedding encodeFrame(const QImage &) override { return {}; }
    Sam2MaskResult predict(const Sam2Embedding &, const Sam2Prompt &) override { return {}; }
    std::unique_ptr<CutoutTracker> createTracker() override { return nullptr; }
};

// Builds an analysis by hand, in seconds on the timeline. firstDownbeat is a zero-based index into
// beats, not a time: with beats 0.5, 1.0, 1.5 and the value 1, the first bar starts at 1.0.
OnsetAnalysis beatsAt(const QList<double> &beats, const QList<double> &onsets = {}, int firstDownbeat = 0)
{
    OnsetAnalysis a;
    a.beats = beats;
    for (double t : onsets)
        a.onsets.append({t, 1.0f});
    a.firstDownbeat = firstDownbeat;
    // The tempo is the same whatever spacing the beats have; the pulse tests rest on the listed
    // beat times.
    a.bpm = 120.0;
    return a;
}

// Gives each test a controller over fixture effects plus a motion_trail package, and helpers that
// write templates to disk so that they pass through the real catalogue loading. The catalogues and
// the model folder variable are process-wide, so TearDown has to put them back.
class EffectTemplates : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // A "motion_trail" package beside the fixture effects.
        const QString trail = tempPath(QStringLiteral("effects/motion_trail"));
        QDir().mkpath(trail);
        // The package borrows the tint shader and its manifest with another id. The tests look at
        // which effect the last clone gets, not at how it draws.
        QFile::copy(packageFixturePath(QStringLiteral("effects/color_tint/tint.frag")), trail + "/tint.frag");
        QFile manifest(packageFixturePath(QStringLiteral("effects/color_tint/effect.json")));
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(manifest.readAll()).object();
        json.insert("id", "motion_trail");
        writeJson(trail + "/effect.json", json);
        // Both roots are given in one call, the fixture packages and the temporary folder, so that
        // color_tint, two_pass_blur and motion_trail can all be found by id.
        EffectCatalog::reload({packageFixturePath(QStringLiteral("effects")), tempPath(QStringLiteral("effects"))});
        c = makeController();
    }
    void TearDown() override
    {
        // The controller goes before the catalogues are reloaded, so it is not alive while the
        // packages and templates it worked with are swapped out.
        c.reset();
        EffectTemplateCatalog::reload({});
        EffectCatalog::reload();
        qunsetenv("TOVEL_SAM2_MODEL_DIR");
        ControllerTest::TearDown();
    }

    // A failed ASSERT leaves just this helper, not the calling test. The file is flushed and
    // closed when f goes out of scope, so a catalogue reload after the call reads the full text.
    static void writeJson(const QString &path, const QJsonObject &json)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(json).toJson());
    }

    // Installs the templates (id to template.json contents) as the catalogue.
    void installTemplates(const QMap<QString, QJsonObject> &templates)
    {
        // Every install gets a folder of its own, templates-1, templates-2 and so on, so a test
        // that installs twice does not find the earlier templates in the new root.
        const QString root = tempPath(QStringLiteral("templates-%1").arg(++m_installs));
        for (auto it = templates.cbegin(); it != templates.cend(); ++it) {
            QDir().mkpath(root + "/" + it.key());
            QJsonObject json = it.value();
            // The map key serves as folder name and as id, which keeps the two the same and spares
            // the tests from writing the id into their JSON.
            json.insert("id", it.key());
            writeJson(root + "/" + it.key() + "/template.json", json);
        }
        EffectTemplateCatalog::reload({root});
        // A template the catalogue rejects would later look like an application that does nothing.
        // Counting here shows the real cause at the point of loading.
        ASSERT_EQ(EffectTemplateCatalog::templates().size(), templates.size());
    }

    // Builds one entry of a layers array. The pulse key is left out when empty, so the loader sees
    // a layer without a pulse rather than one with an empty pulse object.
    static QJsonObject layer(const QString &effect, const QJsonObject &params = {}, const QJsonObject &pulse = {})
    {
        QJsonObject l{{"effectId", effect}, {"params", params}};
        if (!pulse.isEmpty())
            l.insert("pulse", pulse);
        return l;
    }

    // A split template: a tinted subject, a blurred background and clones (their recipe when given).
    static QJsonObject splitTemplate(int clones, bool cloneRecipe, const QString &sync = QStringLiteral("clip"))
    {
        // The two roles that each split in these tests has. The amount 0.9 differs from the
        // package's 0.5 and the opacity 0.6 from full, so a part that missed its recipe shows up
        // in the comparison.
        QJsonArray tracks{
            QJsonObject{{"role", "foreground"}, {"layers", QJsonArray{layer("color_tint", {{"amount", 0.9}})}}},
            QJsonObject{{"role", "background"}, {"opacity", 0.6}, {"layers", QJsonArray{layer("two_pass_blur")}}}};
        if (cloneRecipe)
            tracks.append(
                QJsonObject{{"role", "clone"}, {"layers", QJsonArray{layer("two_pass_blur", {{"radius", 9}})}}});
        // The opacity and scale lists hold one entry whatever the clone count, so from the second
        // clone on the tests exercise what happens past the end of a list.
        return {{"sync", sync},
                {"requiresSegmentation", true},
                {"tracks", tracks},
                {"clones", QJsonObject{{"count", clones}, {"opacity", QJsonArray{0.5}}, {"scale", QJsonArray{0.8}}}}};
    }

    // Track 0 a video track with "Dancer" at 2 s for 2 s (source 1 .. 3 s, box media, 1280 wide
    // keys), track 1 an audio track; 10 fps, 1280 x 720.
    void load(bool withMatte = false)
    {
        Project p = ProjectBuilder().canvas(1280, 720, 10).track(TrackType::Video).clip(2.0, 2.0, "Dancer")
                        .track(TrackType::Audio).clip(0.0, 1.0, "Beat").build();
        Clip &clip = p.tracks[0].clips[0];
        clip.path = boxVideo();
        // Two seconds of source on two seconds of timeline is normal speed. The in point of 1 s
        // rather than 0 makes a mix-up of source and timeline times visible.
        clip.srcInUs = kSec;
        clip.srcOutUs = 3 * kSec;
        // Explicit size keys give the clone scale something to multiply: 0.8 turns 1000 x 500 into
        // 800 x 400.
        setKeyframe(clip.width.keyframes, 0, 1000.0);
        setKeyframe(clip.height.keyframes, 0, 500.0);
        // With a matte already on the clip a split template applies at once; without it the same
        // template has to ask for a cut-out first.
        if (withMatte) {
            clip.mask.shape = MaskShape::Matte;
            clip.mask.mattePath = kMatte;
            // The offset equals the in point, so the matte's first frame belongs to source time 1
            // s.
            clip.mask.matteSrcOffsetUs = kSec;
        }
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Addresses are positions, and a split or an inserted track moves them: the source loaded at
    // track 0 is at track 4 once a two-clone split lies above it.
    const Clip &clipAt(int track, int clip) const { return c->project().tracks.at(track).clips.at(clip); }
    // Loading a project empties the undo stack, so after load() the count starts at 0 again and
    // the tests can wait for an exact number of steps.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    QString lastStep() { return AppControllerTestAccess::undoStack(*c).undoText(); }

    std::unique_ptr<AppController> c;

private:
    int m_installs = 0;
};

// Pulse times are counted from the clip's start, not from the timeline's. A beat at 2.5 s in a
// clip that starts at 2 s gives 500000.
TEST(TemplatePulses, EachSyncPulsesAtItsOwnTimes)
{
    // A clip from 2 s to 4 s; beats every half second from 1 s, onsets here and there.
    const OnsetAnalysis beats = beatsAt({1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5}, {1.9, 2.1, 3.99, 4.0}, 1);
    struct Case {
        QString sync;
        QList<TimeUs> expected;
    };
    const QList<Case> cases = {
        {"clip", {0, 2 * kSec}},
        {"onset", {100000, 1990000}},                 // inside [start, end): 2.1 and 3.99
        {"beat", {0, 500000, kSec, 1500000}},
        {"groove", {0, 500000, kSec, 1500000}},       // any other sync follows the beats
        {"bar", {1500000}},                           // beats 1, 5, 9 …: 1.5 s and 3.5 s; 3.5 s is inside
    };
    for (const Case &k : cases)
        EXPECT_EQ(templatePulseTimes(k.sync, beats, 2 * kSec, 2 * kSec), k.expected) << k.sync.toStdString();
    // Bars from the first downbeat: beats 1 and 5 of a grid starting before the clip.
    EXPECT_EQ(templatePulseTimes("bar", beatsAt({0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}, {}, 1), 0, 4 * kSec),
              (QList<TimeUs>{kSec, 3 * kSec}));
    // With no length the start and end pulses fall on the same time, and one of them is returned
    // instead of two equal ones.
    EXPECT_EQ(templatePulseTimes("clip", beats, 2 * kSec, 0), (QList<TimeUs>{0}));
}

// This test has no fixture, so it loads the catalogue itself and puts the default one back at the
// end.
TEST(TemplatePulses, EffectsCarryThePackageValuesAndTheOverrides)
{
    EffectCatalog::reload({packageFixturePath(QStringLiteral("effects"))});
    const std::shared_ptr<const EffectPackage> tint = EffectCatalog::find("color_tint");
    ASSERT_TRUE(tint);
    const EffectInstance plain = newEffectInstance(*tint);
    // The name is the common kind "gpu"; the package is told apart by catalogId, which the other
    // tests therefore compare.
    EXPECT_EQ(plain.name, QStringLiteral("gpu"));
    EXPECT_EQ(plain.catalogId, QStringLiteral("color_tint"));
    EXPECT_EQ(plain.parameters, (QVariantMap{{"tint", "#ff8000"}, {"amount", 0.5}, {"invert", false}}));
    // An override replaces a value the package declares. A name it does not declare, here
    // "unknown", is dropped and does not reach the instance.
    const EffectInstance given = newEffectInstance(*tint, {{"amount", 0.9}, {"unknown", 3}});
    EXPECT_EQ(given.parameters, (QVariantMap{{"tint", "#ff8000"}, {"amount", 0.9}, {"invert", false}}));
    EXPECT_TRUE(given.paramKeyframes.isEmpty());
    EffectCatalog::reload();
}

// Traces a parameter pulse from the template through the beat times to keyframes, on a clip that
// already has an effect, and then takes the whole application back with one undo.
TEST_F(EffectTemplates, LayerPulsesKeyTheParameterOnEveryBeatInsideTheClip)
{
    installTemplates(
        {{"flash",
          {{"sync", "beat"},
           {"layers", QJsonArray{layer("two_pass_blur"),
                                 layer("color_tint", {{"invert", true}},
                                       {{"param", "amount"}, {"rest", 0.1}, {"peak", 0.9}, {"decayMs", 200}})}}}}});
    load();
    // An effect already on the clip keeps its place; the template's come after it.
    c->editProject("Effect", [](Project &p) {
        p.tracks[0].clips[0].effects.append(EffectInstance{"gpu", {}, {}, "two_pass_blur"});
        return true;
    });
    // The last two numbers are the start and the duration of the analysed range. 0 to 6 s covers
    // the clip at 2 to 4 s, so the template applies within the call and the test need not wait.
    AppControllerTestAccess::setBeatResult(*c, beatsAt({1.5, 2.5, 3.0, 3.9, 4.0}), 0.0, 6.0);
    // Taken after the earlier effect was added, so that the undo at the end must stop there and
    // not remove that effect as well.
    const Project before = c->project();
    c->applyEffectTemplate(0, 0, "flash");
    EXPECT_EQ(lastStep(), QStringLiteral("Apply effect template"));
    EXPECT_TRUE(c->lastMessage().isEmpty());
    const Clip &clip = clipAt(0, 0);
    // The effect that was there plus the two layers of the template, in the template's order.
    ASSERT_EQ(clip.effects.size(), 3);
    EXPECT_EQ(clip.effects.at(1).catalogId, QStringLiteral("two_pass_blur"));
    const EffectInstance &tint = clip.effects.at(2);
    EXPECT_EQ(tint.parameters.value("invert"), QVariant(true));
    const QMap<TimeUs, Keyframe> &keys = tint.paramKeyframes.value("amount").keyframes;
    // The beats 2.5, 3.0 and 3.9 fall at 0.5, 1.0 and 1.9 s in the clip, and each writes its peak
    // there and its rest 200 ms later. The beat at 1.5 comes too early and the one at 4.0 is the
    // excluded end. The last rest, at 2.1 s, lies past the clip's end and is kept.
    const QList<TimeUs> times{500000, 700000, kSec, 1200000, 1900000, 2100000};
    EXPECT_EQ(keys.keys(), times);
    // Keys alternate, so even positions hold the peak 0.9 and odd ones the rest 0.1.
    for (int i = 0; i < times.size(); ++i)
        EXPECT_EQ(keys.value(times.at(i)).value, i % 2 == 0 ? 0.9 : 0.1) << i;
    EXPECT_EQ(tint.parameters.value("amount").toDouble(), 0.1); // the last value written
    // The layer without a pulse stays free of keys although its neighbour in the same template has
    // them.
    EXPECT_TRUE(clip.effects.at(1).paramKeyframes.isEmpty());
    EXPECT_EQ(c->selectedTrack(), 0);
    EXPECT_EQ(c->selectedClip(), 0);
    EXPECT_EQ(c->selection().size(), 1);

    // Effects, keys and parameters came in as one step, so a single undo must give back an equal
    // project.
    AppControllerTestAccess::undoStack(*c).undo();
    EXPECT_EQ(c->project(), before);
}

// Covers the two shapes of a pulse. With clip sync and no decay it runs from the peak at the start
// to the rest at the end; with beats each peak falls to its rest within the decay.
TEST_F(EffectTemplates, ClipSyncPulsesOnceAcrossTheClipAndSpeedPulsesShapeTheCurve)
{
    installTemplates(
        {{"swell",
          {{"sync", "clip"},
           {"speedPulse", QJsonObject{{"rest", 1.5}, {"peak", 0.5}}},
           {"layers", QJsonArray{layer("color_tint", {}, {{"param", "amount"}, {"rest", 0.0}, {"peak", 1.0}})}}}},
         {"stutter",
          {{"sync", "beat"},
           {"speedPulse", QJsonObject{{"rest", 2.0}, {"peak", 0.25}, {"decayMs", 500}}},
           {"layers", QJsonArray{layer("two_pass_blur")}}}}});
    load();
    c->applyEffectTemplate(0, 0, "swell");
    const Clip &swollen = clipAt(0, 0);
    // The second key lies at 2 s, the length the clip was loaded with, although the speed curve
    // set by the same application gives the clip a new length.
    EXPECT_EQ(swollen.effects.at(0).paramKeyframes.value("amount").keyframes.keys(), (QList<TimeUs>{0, 2 * kSec}));
    EXPECT_EQ(swollen.effects.at(0).paramKeyframes.value("amount").keyframes.first().value, 1.0);
    // From the peak at the start to the rest at the end.
    ASSERT_EQ(swollen.speedCurve.points.size(), 2);
    EXPECT_EQ(swollen.speedCurve.points.at(0).speed, 0.5);
    EXPECT_EQ(swollen.speedCurve.points.at(1).speed, 1.5);
    // A speed curve and the timeline length must agree: whoever sets the curve also works out the
    // length from it and the 2 s of source.
    EXPECT_EQ(swollen.timelineDurationUs, speedCurveTimelineDuration(swollen.speedCurve, 2 * kSec));

    // Beats at 0.5 s and 1 s into the clip, each with its 0.5 s decay; speeds are absolute.
    load();
    AppControllerTestAccess::setBeatResult(*c, beatsAt({2.5, 3.0}), 0.0, 6.0);
    c->applyEffectTemplate(0, 0, "stutter");
    const Clip &stuttered = clipAt(0, 0);
    // Just position and speed are gathered, which lets the whole curve be compared as one list;
    // the corner flag is checked apart from it.
    QList<QPair<double, double>> points;
    for (const SpeedCurvePoint &p : stuttered.speedCurve.points)
        points.append({p.pos, p.speed});
    // Pulses at 0.25 and 0.5 of the 2 s clip; the second peak replaces the first rest at 0.5.
    EXPECT_EQ(points, (QList<QPair<double, double>>{{0.0, 1.0}, {0.25, 0.25}, {0.5, 0.25}, {0.75, 2.0}, {1.0, 1.0}}));
    // A peak is a corner point of the curve, so the speed jumps into it rather than being smoothed
    // around it.
    EXPECT_TRUE(stuttered.speedCurve.points.at(1).corner);
    EXPECT_EQ(stuttered.timelineDurationUs, speedCurveTimelineDuration(stuttered.speedCurve, 2 * kSec));
}

// An analysis that found nothing is still an answer. The template must apply without pulses
// instead of asking again for a range that has no onsets to give.
TEST_F(EffectTemplates, AClipWithoutOnsetsOrBeatsTakesTheTemplateWithoutPulses)
{
    installTemplates({{"hits",
                       {{"sync", "onset"},
                        {"speedPulse", QJsonObject{{"peak", 0.5}}},
                        {"layers", QJsonArray{layer("color_tint", {}, {{"param", "amount"}})}}}}});
    load();
    // The clip's range was analysed and holds no sound events at all.
    AppControllerTestAccess::setBeatResult(*c, OnsetAnalysis(), 2.0, 2.0);
    c->applyEffectTemplate(0, 0, "hits");
    // An empty result must not be taken for a missing one, which would start another analysis of
    // the same range.
    EXPECT_FALSE(c->beatAnalysisRunning());
    EXPECT_EQ(lastStep(), QStringLiteral("Apply effect template"));
    const Clip &clip = clipAt(0, 0);
    ASSERT_EQ(clip.effects.size(), 1);
    EXPECT_TRUE(clip.effects.at(0).paramKeyframes.value("amount").keyframes.isEmpty());
    // With no pulse times the curve consists of its two end points at normal speed, so the peak of
    // 0.5 leaves no trace.
    ASSERT_EQ(clip.speedCurve.points.size(), 2);
    EXPECT_EQ(clip.speedCurve.points.at(0).speed, 1.0);
    EXPECT_EQ(clip.speedCurve.points.at(1).speed, 1.0);
}

// A waiting template remembers its clip by id. Three cases follow: the clip moves to another track
// while an unrelated analysis runs, the template starts the analysis itself, and the clip
// disappears.
TEST_F(EffectTemplates, ATemplateWaitsForTheBeatsOfItsClipAndResumesOnTheSameClip)
{
    installTemplates(
        {{"flash", {{"sync", "beat"}, {"layers", QJsonArray{layer("color_tint", {}, {{"param", "amount"}})}}}}});
    load();
    // An analysis of another range is under way: the template waits for it, then for its own.
    c->analyzeBeats(0.0, 0.5);
    ASSERT_TRUE(c->beatAnalysisRunning());
    c->applyEffectTemplate(0, 0, "flash");
    // Nothing may be applied yet, neither the effects nor an empty undo step.
    EXPECT_EQ(steps(), 0);
    // Meanwhile a track with a clip of its own goes on top: the pending template's clip is now (1, 0).
    c->editProject("Add", [](Project &p) {
        const int t = insertTrackAt(p, 0, ClipType::Video);
        Clip other;
        other.id = newId();
        other.name = QStringLiteral("Other");
        // The other clip has the same start and length as the waiting one and takes over its old
        // address (0, 0). A template that remembered the address would land here unnoticed.
        other.timelineStartUs = 2 * kSec;
        other.timelineDurationUs = 2 * kSec;
        other.srcOutUs = 2 * kSec;
        p.tracks[t].clips.append(other);
        return true;
    });
    // One step is the added track and the second is the template, which arrives after two analyses
    // in a row.
    ASSERT_TRUE(waitUntil([&] { return steps() == 2; }, 30000));
    EXPECT_EQ(lastStep(), QStringLiteral("Apply effect template"));
    EXPECT_EQ(c->beatAnalysis().value("rangeStart").toDouble(), 2.0);
    EXPECT_EQ(c->beatAnalysis().value("rangeDuration").toDouble(), 2.0);
    EXPECT_TRUE(clipAt(0, 0).effects.isEmpty());
    EXPECT_EQ(clipAt(1, 0).name, QStringLiteral("Dancer"));
    EXPECT_EQ(clipAt(1, 0).effects.size(), 1);

    // Asked while nothing runs: its own range is analysed, then it applies.
    load();
    // The result kept from the first case covers this very range and would let the template apply
    // at once, so it is cleared to force the wait.
    c->clearBeatAnalysis();
    c->applyEffectTemplate(0, 0, "flash");
    EXPECT_TRUE(c->beatAnalysisRunning());
    ASSERT_TRUE(waitUntil([&] { return steps() == 1; }, 30000));
    EXPECT_EQ(clipAt(0, 0).effects.size(), 1);

    // Its clip deleted while it waits: nothing is applied anywhere.
    load();
    c->clearBeatAnalysis();
    c->applyEffectTemplate(0, 0, "flash");
    c->editProject("Delete", [](Project &p) {
        p.tracks[0].clips.clear();
        return true;
    });
    // The analysis ends even though its clip is gone. The condition on the next line cannot become
    // true; it lets events run for 100 ms more, so that a late application would still be caught.
    ASSERT_TRUE(waitUntil([&] { return !c->beatAnalysisRunning(); }, 30000));
    waitUntil([] { return false; }, 100);
    // The one step is the deletion.
    EXPECT_EQ(steps(), 1);
}

// Checks the full result of a split: order of the tracks, matte, ids, size and opacity of each
// part, and the undo. It runs once with a clone recipe and once without, where the last clone gets
// the motion_trail effect.
TEST_F(EffectTemplates, ASplitMakesForegroundClonesAndBackgroundOverTheHiddenSourceInOneStep)
{
    struct Case {
        bool cloneRecipe;
        const char *what;
    };
    for (const Case &k : {Case{false, "the last clone trails"}, Case{true, "clones by their recipe"}}) {
        installTemplates({{"trio", splitTemplate(2, k.cloneRecipe)}});
        load(true);
        const Project before = c->project();
        // A copy, because the application changes the clip at this address and moves it to track
        // 4.
        const Clip source = clipAt(0, 0);
        c->applyEffectTemplate(0, 0, "trio");
        ASSERT_EQ(steps(), 1) << k.what;
        const Project &p = c->project();
        // Two tracks were loaded and four parts come on top, one track for each: foreground, two
        // clones and background.
        ASSERT_EQ(p.tracks.size(), 6) << k.what;
        QStringList names;
        // Track 0 is the topmost, so the list reads from front to back. An empty track gives an
        // empty name instead of an access past its end.
        for (int t = 0; t < 5; ++t)
            names.append(p.tracks.at(t).clips.isEmpty() ? QString() : p.tracks.at(t).clips.last().name);
        EXPECT_EQ(names, (QStringList{"Dancer (fg)", "Dancer (clone)", "Dancer (clone)", "Dancer (bg)", "Dancer"}))
            << k.what;
        // The audio track moves from 1 to 5 and is otherwise unchanged.
        EXPECT_EQ(p.tracks.at(5), before.tracks.at(1));

        const Clip &fg = clipAt(0, 0);
        const Clip &clone0 = clipAt(1, 0);
        const Clip &clone1 = clipAt(2, 0);
        const Clip &bg = clipAt(3, 0);
        const Clip &hidden = clipAt(4, 0);
        // The parts share one matte and the source's segment, so they stay in step in time. The
        // background differs by the inverted mask, and new ids keep edits to a part from reaching
        // the source.
        for (const Clip *part : {&fg, &clone0, &clone1, &bg}) {
            EXPECT_EQ(part->mask.mattePath, kMatte) << k.what;
            EXPECT_EQ(part->mask.invert, part == &bg) << k.what;
            EXPECT_NE(part->id, source.id) << k.what;
            EXPECT_TRUE(sameClipSegment(*part, source)) << k.what;
        }
        // The source is hidden by zero opacity rather than removed, and it keeps its id, which
        // lets later applications find it.
        EXPECT_EQ(hidden.opacity.keyframes.value(0).value, 0.0);
        EXPECT_EQ(hidden.id, source.id);
        EXPECT_EQ(fg.effects.size(), 1);
        EXPECT_EQ(fg.effects.at(0).parameters.value("amount").toDouble(), 0.9);
        EXPECT_EQ(bg.effects.at(0).catalogId, QStringLiteral("two_pass_blur"));
        EXPECT_EQ(bg.opacity.keyframes.value(0).value, 0.6);
        EXPECT_EQ(clone0.opacity.keyframes.value(0).value, 0.5);
        EXPECT_EQ(clone1.opacity.keyframes.value(0).value, 0.25); // beyond the opacity list
        EXPECT_EQ(clone0.width.keyframes.value(0).value, 800.0);
        EXPECT_EQ(clone0.height.keyframes.value(0).value, 400.0);
        EXPECT_EQ(clone1.width, source.width); // beyond the scale list it keeps its size
        if (k.cloneRecipe) {
            EXPECT_EQ(clone0.effects.at(0).parameters.value("radius").toDouble(), 9.0);
            EXPECT_EQ(clone1.effects.size(), 1);
        } else {
            // Without a recipe the first clone stays plain, and the trail goes on the last one
            // alone.
            EXPECT_TRUE(clone0.effects.isEmpty());
            ASSERT_EQ(clone1.effects.size(), 1);
            EXPECT_EQ(clone1.effects.at(0).catalogId, QStringLiteral("motion_trail"));
        }
        EXPECT_EQ(c->selectedTrack(), 0);
        EXPECT_EQ(c->selectedClip(), 0);

        // One undo has to remove four tracks and bring back the source's opacity together.
        AppControllerTestAccess::undoStack(*c).undo();
        EXPECT_EQ(c->project(), before) << k.what;
    }
}

// Applying a split again uses the parts that are there if the set is complete, has the right
// number of clones and still covers the source's segment. Otherwise a new set is made and the old
// one is left alone.
TEST_F(EffectTemplates, ApplyingASplitAgainReusesIntactParts)
{
    installTemplates({{"trio", splitTemplate(2, false)}, {"quartet", splitTemplate(3, false)}});
    load(true);
    c->applyEffectTemplate(0, 0, "trio");
    ASSERT_EQ(c->project().tracks.size(), 6);
    // A part gets a speed ramp and an extra effect, which the next application replaces.
    c->editProject("Ramp", [](Project &p) {
        // The ramp changes the curve but not the timeline length, so the part still counts as
        // intact. Its effects and speed are then reset by the template instead of piling up.
        Clip &fg = p.tracks[0].clips[0];
        fg.speedCurve = constantSpeedCurve(2.0);
        fg.effects.append(EffectInstance{"gpu", {}, {}, "color_tint"});
        return true;
    });

    // From a clone part: the template goes to the source and re-uses the parts.
    c->applyEffectTemplate(1, 0, "trio");
    const Project &p = c->project();
    // Still six tracks: re-using the parts adds none, and asking from a clone does not split the
    // clone.
    ASSERT_EQ(p.tracks.size(), 6);
    EXPECT_EQ(clipAt(0, 0).effects.size(), 1);
    EXPECT_EQ(clipAt(0, 0).speedCurve, constantSpeedCurve(1.0));
    EXPECT_EQ(clipAt(2, 0).effects.size(), 1); // the trail, once
    EXPECT_EQ(clipAt(1, 0).opacity.keyframes.value(0).value, 0.5);
    EXPECT_EQ(c->selectedTrack(), 0);

    struct Case {
        const char *what;
        std::function<void()> change;
        QString templateId;
    };
    const QList<Case> cases = {
        {"a part deleted",
         [&] {
             c->editProject("Delete", [](Project &q) {
                 // The track stays and is merely empty, so the number of tracks is unchanged while
                 // the set lacks a clone.
                 q.tracks[1].clips.clear();
                 return true;
             });
         },
         "trio"},
        {"another clone count", [] {}, "quartet"},
        {"a part's length changed by a speed pulse",
         [&] {
             // Track 3 is the background. A single microsecond of extra length is enough for it to
             // no longer match the source.
             c->editProject("Pulse", [](Project &q) { q.tracks[3].clips[0].timelineDurationUs += 1; return true; });
         },
         "trio"},
    };
    for (const Case &k : cases) {
        load(true);
        c->applyEffectTemplate(0, 0, "trio");
        k.change();
        // Counted after the change, so that the difference checked below comes from the second
        // application alone.
        const int tracks = c->project().tracks.size();
        c->applyEffectTemplate(4, 0, k.templateId);
        // A new full set goes above the source, which is at track 4; the old parts stay.
        const int parts = k.templateId == QLatin1String("quartet") ? 5 : 4;
        // A trio is a foreground, two clones and a background, so 6 tracks become 10. A quartet
        // has one clone more, which gives 11.
        EXPECT_EQ(c->project().tracks.size(), tracks + parts) << k.what;
        EXPECT_EQ(clipAt(4, 0).name, QStringLiteral("Dancer (fg)")) << k.what;
        // The new set pushes the source down by its own size, from track 4 to 8 or 9.
        EXPECT_EQ(clipAt(4 + parts, 0).name, QStringLiteral("Dancer")) << k.what;
        EXPECT_EQ(clipAt(0, 0).name, QStringLiteral("Dancer (fg)")) << k.what;
        EXPECT_EQ(c->selectedTrack(), 4) << k.what;
    }
}

// Follows a template that needs a matte the clip lacks: refused without a model, then waiting
// behind the window through a failed run, applied after a good one, and at last given up by
// closing the window.
TEST_F(EffectTemplates, ATemplateNeedingACutoutOpensTheWindowAndAppliesWithTheMatte)
{
    installTemplates({{"trio", splitTemplate(1, false)}});
    load();
    // Source 0.6 .. 1.0 s: ten frames after the box has left the picture.
    const auto useSource = [&](int track, TimeUs in, TimeUs out) {
        c->editProject("Trim", [&](Project &p) {
            Clip &clip = p.tracks[track].clips[0];
            clip.srcInUs = in;
            clip.srcOutUs = out;
            clip.timelineDurationUs = out - in;
            return true;
        });
    };
    useSource(0, 600000, kSec);
    AiEngines none;
    none.cutout = std::make_shared<NoCutoutModel>();
    c->setAiEngines(none);
    c->applyEffectTemplate(0, 0, "trio");
    EXPECT_EQ(c->lastMessage(), QStringLiteral("This effect needs a subject cutout \u2014 open Extras to install it"));
    EXPECT_FALSE(c->segmentSessionActive());
    // The one step is the trim; a refused template leaves nothing to undo.
    EXPECT_EQ(steps(), 1);

    qputenv("TOVEL_SAM2_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("sam2"))));
    AiEngines sam2;
    sam2.cutout = std::make_shared<Sam2CutoutEngine>(std::make_unique<Sam2Segmenter>());
    c->setAiEngines(sam2);
    QSignalSpy window(c.get(), &AppController::openSegmentationWindowRequested);
    c->applyEffectTemplate(0, 0, "trio");
    ASSERT_EQ(window.count(), 1);
    // The arguments are track, clip, timeline start and length in seconds: the trimmed clip starts
    // at 2.0 and lasts 0.4.
    EXPECT_EQ(window.first(), (QList<QVariant>{0, 0, 2.0, 0.4}));
    EXPECT_TRUE(c->segmentSessionActive());
    EXPECT_TRUE(c->segmentationForTemplate());
    // The frame has to be encoded before a click can be turned into a mask, so the test waits
    // before it adds a point.
    ASSERT_TRUE(waitUntil([&] { return !c->segmentEncoding(); }));
    // The stand-in does not mind where one clicks.
    c->addSegmentationPoint(0.5, 0.5, true);

    // A track goes on top while the window is open: the session and the template follow the clip.
    c->editProject("Add", [](Project &p) {
        // From here the clip is at track 1, which is why the second trim below addresses that
        // track.
        insertTrackAt(p, 0, ClipType::Video);
        return true;
    });
    QSignalSpy finished(c.get(), &AppController::segmentationFinished);
    c->runSegmentationSession(QStringLiteral("clips"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    // No box in that range: the cut-out finds no subject and the template waits.
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_EQ(finished.first().at(1).toString(), QStringLiteral("Subject not found in this clip"));

    // Trimmed to where the box is: the template gets its matte.
    useSource(1, 0, 400000);
    // The time is on the timeline, so 2.0 is the clip's first frame. After the trim that shows
    // other source material and has to be encoded again.
    c->setSegmentationFrame(2.0);
    ASSERT_TRUE(waitUntil([&] { return !c->segmentEncoding(); }));
    // Points are fractions of the picture's size: pixel 50 of a width of 320 is 0.15625.
    c->addSegmentationPoint(50.0 / 320.0, 0.5, true);
    c->runSegmentationSession(QStringLiteral("clips"));
    // The spy gathers signals over the whole test, so the successful run is the second one.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }, 60000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Cutout complete"));
    // The run was started with "clips", but the waiting template takes the matte and its step is
    // the one recorded.
    EXPECT_EQ(lastStep(), QStringLiteral("Apply effect template"));
    const Project &p = c->project();
    // From the top: the added empty track, foreground, clone, background, hidden source and audio.
    ASSERT_EQ(p.tracks.size(), 6);
    EXPECT_EQ(clipAt(1, 0).name, QStringLiteral("Dancer (fg)"));
    EXPECT_EQ(clipAt(1, 0).mask.shape, MaskShape::Matte);
    EXPECT_TRUE(QFile::exists(clipAt(1, 0).mask.mattePath));
    // The cut-out covers the clip's own range, which starts at source time 0 after the trim.
    EXPECT_EQ(clipAt(1, 0).mask.matteSrcOffsetUs, 0);
    EXPECT_EQ(clipAt(4, 0).name, QStringLiteral("Dancer"));
    EXPECT_TRUE(p.tracks.at(0).clips.isEmpty());

    // Closing the window of a template gives it up: a later template session cuts out as asked.
    load();
    useSource(0, 0, 400000);
    c->applyEffectTemplate(0, 0, "trio");
    ASSERT_TRUE(c->segmentationForTemplate());
    c->endSegmentationSession();
    // Opened directly and not through a template, so none is waiting and the mode "mask" decides
    // what becomes of the matte.
    c->beginSegmentationSession(0, 0, 2.0, true);
    ASSERT_TRUE(waitUntil([&] { return !c->segmentEncoding(); }));
    const int before = steps();
    c->addSegmentationPoint(50.0 / 320.0, 0.5, true);
    c->runSegmentationSession(QStringLiteral("mask"));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 3; }, 60000));
    EXPECT_EQ(lastStep(), QStringLiteral("Cut out subject"));
    // The cut-out is the one new step. A template that had survived the closed window would show
    // up here.
    EXPECT_EQ(steps(), before + 1);
}

// Closing the window during the run must end it as cancelled, with the project, the undo stack and
// the matte folder as they were.
TEST_F(EffectTemplates, ClosingTheCutoutWindowMidRunGivesTheTemplateUpAsCancelledAndLeavesNoMatte)
{
    installTemplates({{"trio", splitTemplate(1, false)}});
    load();
    c->editProject("Trim", [](Project &p) {
        Clip &clip = p.tracks[0].clips[0];
        clip.srcInUs = 0;
        clip.srcOutUs = 400000;
        clip.timelineDurationUs = 400000;
        return true;
    });
    qputenv("TOVEL_SAM2_MODEL_DIR", QFile::encodeName(standinModelDir(QStringLiteral("sam2"))));
    AiEngines sam2;
    sam2.cutout = std::make_shared<Sam2CutoutEngine>(std::make_unique<Sam2Segmenter>());
    c->setAiEngines(sam2);
    c->applyEffectTemplate(0, 0, "trio");
    ASSERT_TRUE(c->segmentationForTemplate());
    ASSERT_TRUE(waitUntil([&] { return !c->segmentEncoding(); }));
    c->addSegmentationPoint(50.0 / 320.0, 0.5, true);
    const QDir mattes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mattes"));
    // The folder lies in the application data location and may hold mattes from other tests, so
    // its listing is compared with this one instead of being expected empty.
    const QStringList kept = mattes.entryList(QDir::Files);
    const Project before = c->project();
    const int stepsBefore = steps();

    QSignalSpy finished(c.get(), &AppController::segmentationFinished);
    c->runSegmentationSession(QStringLiteral("template"));
    // The run has to be under way at this point, or closing the window would test nothing more
    // than an idle session.
    ASSERT_TRUE(c->segmenting());
    // The window closes while the run goes on: the template is given up.
    c->endSegmentationSession();
    // The finished signal also comes for a cancelled run, with false and the message, so whoever
    // waits for it is released.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 60000));
    EXPECT_EQ(finished.first(), (QList<QVariant>{false, QStringLiteral("Cutout cancelled")}));
    EXPECT_EQ(c->lastMessage(), QStringLiteral("Cutout cancelled"));
    EXPECT_EQ(c->segmentStatus(), QStringLiteral("Cutout cancelled"));
    EXPECT_EQ(c->segmentProgress(), 0.0);
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(steps(), stepsBefore);
    EXPECT_EQ(mattes.entryList(QDir::Files), kept);
}

// A bad id or address is ignored silently: no message, no undo step and no analysis started. The
// template itself is valid and uses clip sync, so the arguments are what stops it.
TEST_F(EffectTemplates, UnknownTemplatesAndAddressesDoNothing)
{
    installTemplates({{"flash", {{"sync", "clip"}, {"layers", QJsonArray{layer("color_tint")}}}}});
    load();
    const Project before = c->project();
    c->applyEffectTemplate(0, 0, "nothing-like-it");
    c->applyEffectTemplate(-1, 0, "flash");
    c->applyEffectTemplate(0, 7, "flash");
    c->applyEffectTemplate(9, 0, "flash");
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(steps(), 0);
    EXPECT_TRUE(c->lastMessage().isEmpty());
    EXPECT_FALSE(c->beatAnalysisRunning());
}

} // namespace
