// The tool windows' Quick Tests against the real editor: the controller with the AI engines on the
// stand-in models (real ONNX Runtime), the media library and the add-on manager as the start-up
// makes them. The singleton "ToolFixtures" of the module "TovelToolTest" makes media with the
// fixture maker and project files of a later version, switches the models on and off, and reads
// what QML cannot: the undo stack, the matte folder and the pixels of the cut-out mask.
#include "ai/denoiser.h"
#include "ai/facelandmarker.h"
#include "ai/sam2segmenter.h"
#include "ai/whispertranscriber.h"
#include "app/startup.h"
#include "controller/aiengines.h"
#include "controller/appcontrollertestaccess.h"
#include "files/projectcontainer.h"
#include "support/editorobjects.h"
#include "support/mediafixtures.h"
#include "support/standinmodels.h"
#include "support/testenvironment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QUuid>
#include <QKeyEvent>
#include <QWindow>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QStandardPaths>
#include <QUndoStack>
#include <QUrl>

namespace {

EditorState *g_editor = nullptr;
AddonManager *g_addons = nullptr;

class ToolFixtures : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A generated video (320 x 180, 25 fps) with a tone when asked; empty when ffmpeg failed.
    Q_INVOKABLE QString video(double seconds, bool withAudio) const
    {
        tovel::test::VideoFixture fixture;
        fixture.seconds = seconds;
        fixture.withAudio = withAudio;
        return tovel::test::makeVideo(fixture);
    }
    // A generated stereo tone as a WAV file.
    Q_INVOKABLE QString tone(double seconds) const
    {
        tovel::test::AudioFixture fixture;
        fixture.seconds = seconds;
        fixture.amplitude = 0.4;
        return tovel::test::makeAudio(fixture);
    }
    // A file name holding the characters that break a URL joined from "file://" and a path.
    Q_INVOKABLE QString awkwardCopy(const QString &path, const QString &suffix) const
    {
        static int n = 0;
        const QString dir = QDir::temp().filePath(QStringLiteral("tovel-tool-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(dir);
        const QString target = QDir(dir).filePath(QStringLiteral("take #%1 ?x.%2").arg(++n).arg(suffix));
        QFile::remove(target);
        return QFile::copy(path, target) ? target : QString();
    }

    // A project file as a later version of the program writes it: its document carries that
    // version. The path, empty when it could not be written.
    Q_INVOKABLE QString newerProject(const QString &name, int version) const
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("tovel-tool-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(dir);
        ProjectSaveRequest request;
        request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.title = name;
        request.document = QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("name"), name}};
        const QString path = QDir(dir).filePath(name + QStringLiteral(".tovel"));
        QString error;
        return ProjectContainer::save(path, request, {}, &error) ? path : QString();
    }

    Q_INVOKABLE void addImageProviders(QObject *inEngine) const
    {
        QQmlEngine *engine = qmlEngine(inEngine);
        if (engine && !engine->imageProvider(QStringLiteral("tovel")))
            tovel::startup::addImageProviders(*engine);
    }

    // Fresh engines, on the stand-in models or on none (nothing of an earlier load carries over).
    Q_INVOKABLE void useModels(bool installed) const
    {
        const std::pair<const char *, const char *> models[] = {{"TOVEL_SAM2_MODEL_DIR", "sam2"},
                                                               {"TOVEL_DENOISE_MODEL_DIR", "deepfilternet3"},
                                                               {"TOVEL_FACE_MODEL_DIR", "face"},
                                                               {"TOVEL_WHISPER_MODEL_DIR", "whisper-scripted"}};
        // An empty folder, so that no installed copy elsewhere is found either.
        static const QString none = QDir::temp().filePath(
            QStringLiteral("tovel-no-models-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(none);
        for (const auto &[variable, standin] : models)
            qputenv(variable, QFile::encodeName(installed ? tovel::test::standinModelDir(QLatin1String(standin)) : none));
        AiEngines engines;
        engines.cutout = std::make_shared<Sam2CutoutEngine>(std::make_unique<Sam2Segmenter>());
        engines.denoise = std::make_shared<DeepFilterDenoiseEngine>(std::make_unique<Denoiser>());
        engines.faces = std::make_shared<LandmarkerFaceEngine>(std::make_unique<FaceLandmarker>());
        engines.speech = std::make_shared<WhisperSpeechEngine>(std::make_unique<tovel::WhisperTranscriber>());
        g_editor->setAiEngines(engines);
    }
    // One more folder at the end of a search variable, as a user would add it.
    Q_INVOKABLE void addSearchFolder(const QString &variable, const QString &folder) const
    {
        const QByteArray name = variable.toUtf8();
        const QString value = QString::fromLocal8Bit(qgetenv(name.constData()));
        qputenv(name.constData(), (value.isEmpty() ? folder : value + QDir::listSeparator() + folder).toLocal8Bit());
    }

    // The add-on manager's announcement that content of a kind was installed or removed.
    Q_INVOKABLE void announceKind(const QString &kind) const { emit g_addons->kindChanged(kind); }

    Q_INVOKABLE int undoCount() const { return AppControllerTestAccess::undoStack(*g_editor).count(); }
    Q_INVOKABLE QString undoText() const { return AppControllerTestAccess::undoStack(*g_editor).undoText(); }

    Q_INVOKABLE int matteCount() const
    {
        return int(QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/mattes"))
                       .entryList(QDir::Files)
                       .size());
    }

    // The grey level of the cut-out mask at fractions of its size, -1 without a mask.
    Q_INVOKABLE int maskLevel(QObject *inEngine, double fx, double fy) const
    {
        QQmlEngine *engine = qmlEngine(inEngine);
        auto *provider = engine ? dynamic_cast<QQuickImageProvider *>(engine->imageProvider(QStringLiteral("segment")))
                                : nullptr;
        if (!provider)
            return -1;
        QSize size;
        const QImage mask = provider->requestImage(QStringLiteral("mask"), &size, QSize());
        if (mask.isNull())
            return -1;
        const int x = std::clamp(int(fx * mask.width()), 0, mask.width() - 1);
        const int y = std::clamp(int(fy * mask.height()), 0, mask.height() - 1);
        return qGray(mask.pixel(x, y));
    }

    // A key event as the window system sends it, also a repeat of a held key (Quick Test's own key
    // functions send no repeats).
    Q_INVOKABLE void sendKey(QObject *window, int key, bool press, bool autoRepeat) const
    {
        auto *target = qobject_cast<QWindow *>(window);
        if (!target)
            return;
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(target, &event);
    }

    Q_INVOKABLE QString outputDir() const
    {
        QDir().mkpath(QStringLiteral(TOVEL_QUICK_TEST_OUTPUT_DIR));
        return QStringLiteral(TOVEL_QUICK_TEST_OUTPUT_DIR);
    }

    Q_INVOKABLE bool isFolder(const QString &path) const { return QFileInfo(path).isDir(); }
    Q_INVOKABLE bool removeFolder(const QString &path) const { return QDir(path).removeRecursively(); }
    // The files of a stand-in model copied into a folder; false when one could not be.
    Q_INVOKABLE bool copyStandin(const QString &standin, const QString &folder, const QStringList &files) const
    {
        const QDir from(tovel::test::standinModelDir(standin));
        for (const QString &file : files) {
            QDir().mkpath(QFileInfo(QDir(folder).filePath(file)).absolutePath());
            if (!QFile::copy(from.filePath(file), QDir(folder).filePath(file)))
                return false;
        }
        return true;
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }

    // The local folders and files the interface asked the desktop to open, in order; opening them
    // is left out, so that no file manager starts.
    Q_INVOKABLE QStringList openedUrls() const { return m_opened; }
    Q_INVOKABLE void clearOpenedUrls() { m_opened.clear(); }
    Q_INVOKABLE void open(const QUrl &url) { m_opened << url.toString(); }

private:
    QStringList m_opened;
};

void registerToolWindowObjects()
{
    tovel::test::EditorObjects &objects =
        tovel::test::makeEditorObjects({QStringLiteral(TOVEL_WINDOW_FAKES_DIR "/FakeFileDialogs.qml")});
    g_editor = &objects.editor;
    g_addons = &objects.addons;
    static ToolFixtures fixtures;
    fixtures.useModels(true);
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &fixtures, "open");
    qmlRegisterSingletonInstance("TovelToolTest", 1, 0, "ToolFixtures", &fixtures);
}

} // namespace

[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerToolWindowObjects);

#include "toolwindowsqmlsetup.moc"
