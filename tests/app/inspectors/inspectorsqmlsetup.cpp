// The clip inspectors' Quick Tests against the real editor: the controller, the media library and
// the update checker as the start-up makes them, over projects built here, and the add-on
// manager's questions answered by the tests. The content they list is
// real: the fixture video effects and transitions, and audio effect packages written at set-up. The
// singleton "InspectorFixtures" of the module "TovelInspectorTest" loads projects, reads the undo
// stack and switches what the AI tools find installed.
#include "controller/aiengines.h"
#include "controller/controllerharness.h"
#include "model/speedcurve.h"
#include "support/editorobjects.h"
#include "support/packagefixtures.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUndoStack>

#include <memory>

namespace {

// What the AI tools find installed, and whether the build has a store, switched by the tests.
// Nothing here runs a model: the pages only ask whether one is there.
struct Installed {
    bool runtime = false;
    bool faces = false;
    bool cutout = false;
    bool denoise = false;
    bool speech = false;
    bool store = true;
};
Installed &installed()
{
    static Installed flags;
    return flags;
}

class InstalledFaces : public FaceEngine {
public:
    bool isModelInstalled() override { return installed().faces; }
    bool ensureLoaded() override { return false; }
    QString lastError() const override { return QStringLiteral("no face model in the inspector tests"); }
    QList<FaceLandmarks> track(const QImage &, const QList<FaceLandmarks> *) override { return {}; }
};

class InstalledCutout : public CutoutEngine {
public:
    bool isModelInstalled() override { return installed().cutout; }
    QString modelVariant() override { return installed().cutout ? QStringLiteral("tiny") : QString(); }
    bool ensureLoaded() override { return false; }
    QString lastError() const override { return QStringLiteral("no cut-out model in the inspector tests"); }
    Sam2Embedding encodeFrame(const QImage &) override { return {}; }
    Sam2MaskResult predict(const Sam2Embedding &, const Sam2Prompt &) override { return {}; }
    std::unique_ptr<CutoutTracker> createTracker() override { return nullptr; }
};

class InstalledSpeech : public SpeechEngine {
public:
    bool isModelInstalled() override { return installed().speech; }
    bool ensureLoaded() override { return false; }
    QString lastError() const override { return QStringLiteral("no speech model in the inspector tests"); }
    QVariantList languages() override { return {}; }
    tovel::WhisperResult transcribe(const std::vector<float> &, const std::function<bool(double, const QString &)> &,
                                    const QString &) override
    {
        return {};
    }
};

class InstalledDenoise : public DenoiseEngine {
public:
    bool isModelInstalled() override { return installed().denoise; }
    bool ensureLoaded() override { return false; }
    QString lastError() const override { return QStringLiteral("no noise model in the inspector tests"); }
    int sampleRate() const override { return 48000; }
    std::vector<float> process(const std::vector<float> &, const std::function<bool(double)> &) override { return {}; }
};

// The add-on manager's questions as the pages ask them. The real manager also finds a runtime next
// to the program, where the build stages one for the AI tests, so that its absence could not be
// shown; the answers here are the tests' own, and the signal is the one an install sends.
class InstalledAddons : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool storeAvailable READ storeAvailable NOTIFY storeAvailableChanged)

public:
    using QObject::QObject;
    bool storeAvailable() const { return installed().store; }
    Q_INVOKABLE bool runtimeAvailable() const { return installed().runtime; }
    // Only the registry counts for hasKind, and nothing is installed through it here.
    Q_INVOKABLE bool hasKind(const QString &) const { return false; }

signals:
    void kindChanged(const QString &kind);
    void storeAvailableChanged();
};

InstalledAddons &addons()
{
    static InstalledAddons manager;
    return manager;
}

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Audio effect packages on real processors: an echo with a numeric and an on/off parameter, a
// second echo and a third, so that removals in the middle of a chain can be seen.
void writeAudioEffects()
{
    const QDir root(scratch().path());
    const struct {
        const char *id;
        const char *name;
        int order;
    } packages[] = {{"test_echo", "Test Echo", 1}, {"test_hall", "Test Hall", 2}, {"test_room", "Test Room", 3}};
    for (const auto &package : packages) {
        const QString dir = root.filePath(QStringLiteral("audio-effects/%1").arg(QLatin1String(package.id)));
        QDir().mkpath(dir);
        QFile file(dir + QStringLiteral("/audio-effect.json"));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(QStringLiteral(R"({"backend": "juce", "id": "%1", "displayName": "%2", "processor": "echo",
            "order": %3, "category": "space", "parameters": [
              {"identifier": "delay", "displayName": "Delay", "type": "float", "minValue": 10, "maxValue": 1000,
               "defaultValue": 300},
              {"identifier": "decay", "displayName": "Decay", "type": "float", "minValue": 0, "maxValue": 1,
               "defaultValue": 0.25},
              {"identifier": "pingpong", "displayName": "Ping-pong", "type": "bool", "defaultValue": 0}]})")
                       .arg(QLatin1String(package.id), QLatin1String(package.name))
                       .arg(package.order)
                       .toUtf8());
    }
    qputenv("TOVEL_AUDIO_EFFECTS_DIR", root.filePath(QStringLiteral("audio-effects")).toLocal8Bit());
}

EditorState &editor();

class InspectorFixtures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A project on a 1920 x 1080 canvas: rows of {"type", "clips": [{"start", "duration", "name",
    // "kind"}]}, kinds taken from the track unless given ("image" on a video track). Loaded like an
    // opened document: no undo steps, nothing selected.
    Q_INVOKABLE void load(const QVariantList &tracks, int width = 1920, int height = 1080) const
    {
        tovel::test::ProjectBuilder builder;
        builder.canvas(width, height, 30);
        for (const QVariant &trackValue : tracks) {
            const QVariantMap track = trackValue.toMap();
            builder.track(trackType(track.value(QStringLiteral("type")).toString()));
            for (const QVariant &clipValue : track.value(QStringLiteral("clips")).toList()) {
                const QVariantMap clip = clipValue.toMap();
                const double start = clip.value(QStringLiteral("start")).toDouble();
                const double duration = clip.value(QStringLiteral("duration"), 2.0).toDouble();
                const QString name = clip.value(QStringLiteral("name")).toString();
                if (clip.contains(QStringLiteral("kind")))
                    builder.clip(start, duration, clipType(clip.value(QStringLiteral("kind")).toString()), name);
                else
                    builder.clip(start, duration, name);
            }
        }
        AppControllerTestAccess::loadProject(editor(), builder.build());
    }

    // Changes of the loaded project that no command of the inspectors makes; they reload it, so
    // the undo stack is empty afterwards.
    Q_INVOKABLE void attachSpeedCurve(int track, int clip) const
    {
        modify(track, clip, [](tovel::Clip &c) {
            tovel::setSpeedCurvePoints(c.speedCurve, {{0.0, 1.0}, {1.0, 2.0}});
        });
    }
    Q_INVOKABLE void attachFaceTrack(int track, int clip) const
    {
        modify(track, clip, [](tovel::Clip &c) { c.faceTrackPath = scratch().filePath(QStringLiteral("face.json")); });
    }
    Q_INVOKABLE void addUninstalledAudioEffect(int track, int clip, const QString &name) const
    {
        modify(track, clip, [&](tovel::Clip &c) {
            tovel::EffectInstance effect;
            effect.name = name;
            effect.catalogId = QStringLiteral("gone_") + name.toLower();
            c.audioEffects.append(effect);
        });
    }
    Q_INVOKABLE void setMatteMask(int track, int clip) const
    {
        modify(track, clip, [](tovel::Clip &c) {
            c.mask.shape = tovel::MaskShape::Matte;
            c.mask.mattePath = scratch().filePath(QStringLiteral("matte.mkv"));
            c.mask.feather = 12;
        });
    }

    // The steps recorded (undone ones included) and how many of them are in force.
    Q_INVOKABLE int undoCount() const { return AppControllerTestAccess::undoStack(editor()).count(); }
    Q_INVOKABLE int undoIndex() const { return AppControllerTestAccess::undoStack(editor()).index(); }
    // The text of the step that undo would take back next; empty when there is none.
    Q_INVOKABLE QString undoText() const
    {
        const QUndoStack &stack = AppControllerTestAccess::undoStack(editor());
        return stack.canUndo() ? stack.undoText() : QString();
    }

    // What the pages find installed; the add-on manager's signal tells them, as an install would.
    Q_INVOKABLE void setRuntimeInstalled(bool present) const { installed().runtime = present; }
    Q_INVOKABLE void setModelsInstalled(bool faces, bool cutout, bool denoise) const
    {
        installed().faces = faces;
        installed().cutout = cutout;
        installed().denoise = denoise;
    }
    // A speech model that the speech engine finds in its folders (not an installed add-on).
    Q_INVOKABLE void setSpeechModelFound(bool found) const { installed().speech = found; }
    Q_INVOKABLE void setStoreAvailable(bool available) const;
    Q_INVOKABLE void announceKind(const QString &kind) const;

private:
    static tovel::TrackType trackType(const QString &name)
    {
        if (name == QLatin1String("audio"))
            return tovel::TrackType::Audio;
        if (name == QLatin1String("text"))
            return tovel::TrackType::Text;
        if (name == QLatin1String("subtitle"))
            return tovel::TrackType::Subtitle;
        if (name == QLatin1String("shape"))
            return tovel::TrackType::Shape;
        return tovel::TrackType::Video;
    }
    static tovel::ClipType clipType(const QString &name)
    {
        if (name == QLatin1String("image"))
            return tovel::ClipType::Image;
        if (name == QLatin1String("audio"))
            return tovel::ClipType::Audio;
        if (name == QLatin1String("text"))
            return tovel::ClipType::Text;
        if (name == QLatin1String("subtitle"))
            return tovel::ClipType::Subtitle;
        if (name == QLatin1String("shape"))
            return tovel::ClipType::Shape;
        return tovel::ClipType::Video;
    }
    template <typename Change>
    static void modify(int track, int clip, Change change)
    {
        tovel::Project project = editor().project();
        if (track < 0 || track >= project.tracks.size() || clip < 0 || clip >= project.tracks[track].clips.size())
            return;
        change(project.tracks[track].clips[clip]);
        AppControllerTestAccess::loadProject(editor(), project);
    }
};

EditorState *g_editor = nullptr;

EditorState &editor()
{
    return *g_editor;
}

void InspectorFixtures::announceKind(const QString &kind) const
{
    emit addons().kindChanged(kind);
}

void InspectorFixtures::setStoreAvailable(bool available) const
{
    if (installed().store == available)
        return;
    installed().store = available;
    emit addons().storeAvailableChanged();
}

void registerInspectorObjects()
{
    writeAudioEffects();
    qputenv("TOVEL_EFFECTS_DIR", tovel::test::packageFixturePath(QStringLiteral("effects")).toLocal8Bit());
    qputenv("TOVEL_TRANSITIONS_DIR", (tovel::test::packageFixturePath(QStringLiteral("transitions")) + QDir::listSeparator()
                                      + tovel::test::packageFixturePath(QStringLiteral("transition-kinds"))).toLocal8Bit());
    tovel::test::EditorObjectsOptions options;
    options.fileDialogsQml = QStringLiteral(TOVEL_WINDOW_FAKES_DIR "/FakeFileDialogs.qml");
    options.registerAddons = false;
    g_editor = &tovel::test::makeEditorObjects(options).editor;
    static InspectorFixtures fixtures;
    AiEngines engines;
    engines.faces = std::make_shared<InstalledFaces>();
    engines.cutout = std::make_shared<InstalledCutout>();
    engines.denoise = std::make_shared<InstalledDenoise>();
    engines.speech = std::make_shared<InstalledSpeech>();
    editor().setAiEngines(engines);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Addons", &addons());
    qmlRegisterSingletonInstance("TovelInspectorTest", 1, 0, "InspectorFixtures", &fixtures);
}

} // namespace

[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerInspectorObjects);

#include "inspectorsqmlsetup.moc"
