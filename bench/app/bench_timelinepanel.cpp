// The timeline panel over the real controller with a project of 10 tracks of 50 clips each (video,
// sound, titles and shapes; neighbouring clips meet, so every video and shape joint shows a
// transition region; the sound clips play a generated file and show its waveform, the video clips
// carry a filmstrip): the GUI-thread work of one tracksChanged refresh, of one edit of a clip with
// its refresh, one wheel zoom step, one scroll step, one step of the playhead follow at 60 Hz, one
// landing-preview step and one box-selection step, and of an edit that adds, splits or removes a
// clip, with the filmstrip tiles and waveform pixel columns that exist after each. Zoom, scroll and
// box selection also run over 20 tracks of 100 clips.
// Needs a display: run it under xvfb-run.
#include "controller/controllerharness.h"
#include "panelbench.h"
#include "support/editorobjects.h"
#include "support/mediafixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

struct Fixture {
    tovel::test::EditorObjects objects;
    EditorState &editor = objects.editor;
    std::unique_ptr<QQuickView> view;
    QQuickItem *panel = nullptr;
    QObject *flick = nullptr;

    int tracks = 0;
    int clipsPerTrack = 0;
    QString sound;
    QString strip;

    Fixture()
    {
        tovel::test::registerEditorObjects(objects, {});
        tovel::test::AudioFixture soundFixture;
        sound = tovel::test::makeAudio(soundFixture);
        // A strip of eight frames as the controller writes them, 120 x 68 each.
        strip = QDir::temp().filePath(QStringLiteral("tovel-bench-strip.png"));
        QImage stripImage(8 * 120, 68, QImage::Format_RGB32);
        stripImage.fill(QColor(40, 120, 200));
        stripImage.save(strip);
        load(10, 50);

        view = tovel::bench::showModuleView(QStringLiteral("TimelinePanel.qml"), QSize(1280, 400));
        panel = view->rootObject();
        flick = panel ? panel->findChild<QObject *>(QStringLiteral("timelineFlick")) : nullptr;
    }

    // The project of `trackCount` tracks of `clipCount` clips, loaded unless it is the one shown.
    void load(int trackCount, int clipCount)
    {
        if (trackCount == tracks && clipCount == clipsPerTrack)
            return;
        tovel::Project project = tovel::bench::tracksOfClips(trackCount, clipCount);
        for (tovel::Track &track : project.tracks) {
            for (tovel::Clip &clip : track.clips) {
                if (clip.type == tovel::ClipType::Audio) {
                    clip.path = sound;
                    clip.srcInUs = 0;
                    clip.srcOutUs = 2'000'000;
                } else if (clip.type == tovel::ClipType::Video) {
                    clip.filmstripPath = strip;
                }
            }
        }
        AppControllerTestAccess::loadProject(editor, project);
        tracks = trackCount;
        clipsPerTrack = clipCount;
        settle();
    }

    static void settle() { tovel::bench::settle(); }
};

// What exists of the clips' drawing: filmstrip tiles and waveform pixel columns.
struct DrawnParts {
    int tiles = 0;
    double waveformPixels = 0;
};

void countDrawn(const QQuickItem *item, DrawnParts &parts)
{
    // Items away from the view are hidden or fully transparent: nothing of them is drawn.
    if (!item->isVisible() || item->opacity() == 0)
        return;
    if (item->objectName() == QLatin1String("filmstripTiles"))
        parts.tiles += item->property("visibleTileCount").toInt();
    if (item->objectName() == QLatin1String("waveformCanvas"))
        parts.waveformPixels += item->property("sliceWidth").toDouble();
    const QList<QQuickItem *> children = item->childItems();
    for (const QQuickItem *child : children)
        countDrawn(child, parts);
}

void reportDrawn(benchmark::State &state, const QQuickItem *panel)
{
    DrawnParts parts;
    countDrawn(panel, parts);
    state.counters["tiles"] = parts.tiles;
    state.counters["waveformPx"] = parts.waveformPixels;
}

// The project shown is of `tracks` x `clipsPerTrack` clips. Never destroyed: the view must not
// outlive the application object at exit.
Fixture &fixture(int tracks = 10, int clipsPerTrack = 50)
{
    static Fixture *f = new Fixture;
    f->load(tracks, clipsPerTrack);
    return *f;
}

// The fixture of the size a benchmark names in its first two arguments.
Fixture &sizedFixture(const benchmark::State &state)
{
    return fixture(int(state.range(0)), int(state.range(1)));
}

bool ready(benchmark::State &state, const Fixture &f)
{
    if (!f.panel || !f.flick) {
        state.SkipWithError("the timeline panel did not load");
        return false;
    }
    return true;
}

void BM_TracksChangedRefresh(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    for (auto _ : state) {
        emit f.editor.tracksChanged();
        Fixture::settle();
    }
    reportDrawn(state, f.panel);
}

// One edit of one clip in view and the panel's refresh after it, as a user makes them: a fade set
// (0), its undo and redo (1), and one step of a live fade drag (2).
void BM_OneClipEditRefresh(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    f.flick->setProperty("contentX", 0.0);
    Fixture::settle();
    const int kind = int(state.range(0));
    if (kind == 1) {
        f.editor.setClipFade(1, 2, 0.3, 0);
        Fixture::settle();
    }
    if (kind == 2)
        f.editor.beginPreviewDrag();
    // Kept across runs, so that no run starts with the value the last one left.
    static bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        if (kind == 0) {
            f.editor.setClipFade(1, 2, longer ? 0.4 : 0.2, 0);
        } else if (kind == 1) {
            f.editor.undo();
            Fixture::settle();
            f.editor.redo();
        } else {
            f.editor.previewSetClipFade(1, 2, longer ? 0.4 : 0.2, 0);
        }
        Fixture::settle();
    }
    if (kind == 2)
        f.editor.cancelPreviewDrag();
    Fixture::settle();
    reportDrawn(state, f.panel);
}

// The part of a refresh that reads the controller's list; and that list handed to the panel's own
// track list with the panel's refresh that follows (every clip as it was: its script object is kept).
void BM_TrackListRead(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    QQmlExpression read(qmlContext(f.panel), f.panel, QStringLiteral("EditorState.tracks.length"));
    QQmlExpression copy(qmlContext(f.panel), f.panel,
                        QStringLiteral("_trackList.source = EditorState.tracks, _trackList.tracks.length"));
    QQmlExpression &expression = state.range(0) ? copy : read;
    for (auto _ : state)
        benchmark::DoNotOptimize(expression.evaluate());
}

void BM_WheelZoomStep(benchmark::State &state)
{
    Fixture &f = sizedFixture(state);
    if (!ready(state, f))
        return;
    f.flick->setProperty("contentX", 600.0);
    bool in = true;
    for (auto _ : state) {
        const double zoom = f.panel->property("zoom").toDouble();
        f.panel->setProperty("zoom", in ? zoom * 1.15 : zoom / 1.15);
        Fixture::settle();
        in = !in;
    }
    reportDrawn(state, f.panel);
}

// One step of a scroll across the long timeline, a viewport width at a time.
void BM_ScrollStep(benchmark::State &state)
{
    Fixture &f = sizedFixture(state);
    if (!ready(state, f))
        return;
    f.panel->setProperty("zoom", 1.0);
    Fixture::settle();
    const double width = f.flick->property("width").toDouble();
    double x = 0;
    for (auto _ : state) {
        x += width;
        if (x > 4000)
            x = 0;
        f.flick->setProperty("contentX", x);
        Fixture::settle();
    }
    reportDrawn(state, f.panel);
}

void BM_PlayheadFollowAt60Hz(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    f.flick->setProperty("contentX", 0.0);
    f.editor.setPlayheadSeconds(0);
    double seconds = 0;
    for (auto _ : state) {
        seconds += 1.0 / 60.0;
        if (seconds > 95)
            seconds = 0;
        // What each playback tick does: the playhead moves, its line follows, the view keeps it in.
        f.editor.setPlayheadSeconds(seconds);
        QMetaObject::invokeMethod(f.panel, "ensurePlayheadVisible");
        Fixture::settle();
    }
}

// One pointer move of a clip drag as the panel sees it: the two-edge snap against every clip edge
// and the outline moved to the new start.
void BM_LandingPreviewStep(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    double start = 10;
    for (auto _ : state) {
        start = start > 80 ? 10 : start + 0.37;
        QMetaObject::invokeMethod(f.panel, "showLandingPreview", Q_ARG(QVariant, 3), Q_ARG(QVariant, start),
                                  Q_ARG(QVariant, 2.0));
        Fixture::settle();
    }
    QMetaObject::invokeMethod(f.panel, "clearLandingPreview");
}

// One pointer move of a box selection over every row, with the whole timeline zoomed into the
// view: the hits, the controller's new selection and every clip item's selected look. The box
// grows across the timeline until it holds every clip, then starts again.
void BM_MarqueeStep(benchmark::State &state)
{
    Fixture &f = sizedFixture(state);
    if (!ready(state, f))
        return;
    const double width = f.flick->property("width").toDouble();
    const double seconds = 2.0 * f.clipsPerTrack;
    f.panel->setProperty("zoom", width / (seconds * 50.0));
    f.flick->setProperty("contentX", 0.0);
    Fixture::settle();
    f.panel->setProperty("marqueeOriginX", 1.0);
    f.panel->setProperty("marqueeOriginY", 1.0);
    f.panel->setProperty("marqueeCurrentY", f.panel->property("_totalTracksHeight").toDouble());
    // As a pointer press on empty space leaves it while the box is drawn.
    f.panel->setProperty("marqueeActive", true);
    const double step = width / 40.0;
    double x = 0;
    for (auto _ : state) {
        x = x >= width ? step : x + step;
        f.panel->setProperty("marqueeCurrentX", x);
        QMetaObject::invokeMethod(f.panel, "applyMarqueeSelection");
        Fixture::settle();
    }
    state.counters["selected"] = double(f.editor.selection().size());
    f.panel->setProperty("marqueeActive", false);
    f.editor.clearSelection();
    f.panel->setProperty("zoom", 1.0);
    Fixture::settle();
}

// One edit that changes the number of clips of a row, with the panel's refresh: a shape added at
// the end of the shape row (0), a clip in view split in two (1), a clip in view removed (2). Each
// is undone outside the timing.
void BM_RowEdit(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    f.panel->setProperty("zoom", 1.0);
    f.flick->setProperty("contentX", 0.0);
    Fixture::settle();
    const int kind = int(state.range(0));
    for (auto _ : state) {
        if (kind == 0) {
            f.editor.addShapeClipAt(QStringLiteral("rectangle"), 9, 2.0 * f.clipsPerTrack);
        } else if (kind == 1) {
            f.editor.splitClipAt(0, 3, 7.0);
        } else {
            f.editor.selectClip(0, 3);
            f.editor.deleteSelectedClip();
        }
        Fixture::settle();
        state.PauseTiming();
        f.editor.undo();
        Fixture::settle();
        state.ResumeTiming();
    }
    reportDrawn(state, f.panel);
}

} // namespace

BENCHMARK(BM_LandingPreviewStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracksChangedRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneClipEditRefresh)->ArgName("fade_undoRedo_live")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowEdit)->ArgName("add_split_remove")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackListRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayheadFollowAt60Hz)->Unit(benchmark::kMillisecond);
// The sized ones last, smaller first: each size is loaded once.
BENCHMARK(BM_WheelZoomStep)->ArgNames({"tracks", "clips"})->Args({10, 50})->Args({20, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollStep)->ArgNames({"tracks", "clips"})->Args({10, 50})->Args({20, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarqueeStep)->ArgNames({"tracks", "clips"})->Args({10, 50})->Args({20, 100})->Unit(benchmark::kMillisecond);
