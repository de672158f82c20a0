// The clip inspectors over the real controller with a project of 10 tracks of 50 clips each and
// the selected clip carrying keyframes and two video effects: the GUI-thread work of one playhead
// tick (the keyframe rows and the angle chips follow it), one live slider step of a keyframe row
// and making the pages on the selected clip. Needs a display: run it under xvfb-run.
#include "controller/controllerharness.h"
#include "panelbench.h"
#include "support/editorobjects.h"
#include "support/packagefixtures.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

// The pages the properties panel makes, at the panel's width; as in the panel, one shows at a time.
const char *const kPages = R"(
import QtQuick
import Tovel
Item {
    width: 320
    property string shown: "transform"
    TransformInspector { width: 320; visible: parent.shown === "transform" }
    AudioInspector { width: 320; visible: parent.shown === "audio" }
    SpeedFadeInspector { width: 320; visible: parent.shown === "speed" }
    BlendingInspector { width: 320; visible: parent.shown === "blending" }
    TransitionInspector { width: 320; visible: parent.shown === "transition" }
    MasksInspector { width: 320; visible: parent.shown === "masks" }
    EffectsInspector { width: 320; visible: parent.shown === "effects" }
})";

const char *const kPageNames[] = {"transform", "effects", "transition", "audio"};

struct Fixture {
    tovel::test::EditorObjects objects;
    EditorState &editor = objects.editor;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlComponent> component;
    QQuickItem *pages = nullptr;

    Fixture()
    {
        qputenv("TOVEL_EFFECTS_DIR", tovel::test::packageFixturePath(QStringLiteral("effects")).toLocal8Bit());
        tovel::test::registerEditorObjects(objects, {});
        AppControllerTestAccess::loadProject(editor, tovel::bench::tenTracksOfFiftyClips());
        // The selected clip: position and opacity keys, a rotation ramp, two effects, one keyed.
        editor.selectClip(0, 10);
        editor.setClipKeyframe(0, 10, QStringLiteral("x"), 20.0, 0);
        editor.setClipKeyframe(0, 10, QStringLiteral("x"), 21.5, 400);
        editor.setClipKeyframe(0, 10, QStringLiteral("opacity"), 20.0, 1);
        editor.setClipKeyframe(0, 10, QStringLiteral("rotation"), 20.0, 0);
        editor.setClipKeyframe(0, 10, QStringLiteral("rotation"), 21.9, 90);
        editor.addEffect(0, 10, QStringLiteral("color_tint"));
        editor.addEffect(0, 10, QStringLiteral("two_pass_blur"));
        editor.setClipKeyframe(0, 10, QStringLiteral("fx.0.amount"), 20.0, 0.2);
        editor.setClipKeyframe(0, 10, QStringLiteral("fx.0.amount"), 21.5, 0.9);
        editor.setPlayheadSeconds(20.0);

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window = std::make_unique<QQuickWindow>();
        window->resize(340, 1000);
        window->show();
        tovel::bench::waitExposed(*window);
        pages = makePages();
        settle();
    }

    QQuickItem *makePages()
    {
        component = std::make_unique<QQmlComponent>(&engine);
        component->setData(kPages, QUrl(QStringLiteral("qrc:/bench/Pages.qml")));
        auto *item = qobject_cast<QQuickItem *>(component->create());
        if (!item) {
            qWarning("%s", qUtf8Printable(component->errorString()));
            return nullptr;
        }
        item->setParentItem(window->contentItem());
        return item;
    }

    static void settle() { tovel::bench::settle(); }
};

// Never destroyed: the window must not outlive the application object at exit.
Fixture &fixture()
{
    static Fixture *f = new Fixture;
    return *f;
}

bool ready(benchmark::State &state, const Fixture &f)
{
    if (!f.pages) {
        state.SkipWithError("the inspector pages did not load");
        return false;
    }
    return true;
}

void show(Fixture &f, benchmark::State &state)
{
    const char *name = kPageNames[state.range(0)];
    f.pages->setProperty("shown", QString::fromLatin1(name));
    Fixture::settle();
    state.SetLabel(name);
}

// One 60 Hz playback tick over the selected clip's keyed span, with one page showing.
void BM_PlayheadTick(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    show(f, state);
    double seconds = 20.0;
    for (auto _ : state) {
        seconds += 1.0 / 60.0;
        if (seconds > 21.9)
            seconds = 20.0;
        f.editor.setPlayheadSeconds(seconds);
        Fixture::settle();
    }
}

// One move of the Opacity row's slider inside its gesture: the live call, the refresh signals and
// the showing page following them.
void BM_LiveSliderStep(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    show(f, state);
    f.editor.setPlayheadSeconds(20.0);
    f.editor.beginPreviewDrag(QStringLiteral("Edit Opacity"));
    double value = 0.5;
    for (auto _ : state) {
        value = value > 0.9 ? 0.1 : value + 0.01;
        f.editor.showKeyframeGraphProperty(QStringLiteral("opacity"));
        f.editor.previewSetClipKeyframe(0, 10, QStringLiteral("opacity"), 20.0, value);
        Fixture::settle();
    }
    f.editor.commitPreviewDrag();
}

// Making the pages on the selected clip, as the properties panel does when it opens.
void BM_MakePages(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!ready(state, f))
        return;
    for (auto _ : state) {
        QQuickItem *item = f.makePages();
        Fixture::settle();
        state.PauseTiming();
        delete item;
        Fixture::settle();
        state.ResumeTiming();
    }
}

// The same step with no page made: what the controller itself costs, for comparison.
void BM_LiveSliderStepWithoutPages(benchmark::State &state)
{
    Fixture &f = fixture();
    delete f.pages;
    f.pages = nullptr;
    Fixture::settle();
    f.editor.beginPreviewDrag(QStringLiteral("Edit Opacity"));
    double value = 0.5;
    for (auto _ : state) {
        value = value > 0.9 ? 0.1 : value + 0.01;
        f.editor.previewSetClipKeyframe(0, 10, QStringLiteral("opacity"), 20.0, value);
        Fixture::settle();
    }
    f.editor.commitPreviewDrag();
}

} // namespace

BENCHMARK(BM_PlayheadTick)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveSliderStep)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakePages)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LiveSliderStepWithoutPages)->Unit(benchmark::kMillisecond);
