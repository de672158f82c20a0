// The panels' Quick Tests against the real editor: the controller, the media library, the add-on
// manager and the update checker as the start-up makes them, with the scripted file dialogs of the
// window's tests in place of the platform's. The singleton "PanelFixtures" of the module
// "TovelPanelTest" makes media with the fixture maker, sends desktop drops, holds the settings lock
// from a process of its own and makes the autosave fail.
#include "app/startup.h"
#include "compositor/framecompositor.h"
#include "controller/appcontrollertestaccess.h"
#include "controller/autosavepath.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "support/editorobjects.h"
#include "support/heldlock.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"
#include "support/previewframewatch.h"
#include "support/readonlyfolder.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QUrl>

#include <cmath>
#include <memory>

namespace {

// The folder of the generated content packages, made once per process.
QString contentRoot()
{
    static QTemporaryDir root;
    return root.path();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A small square picture of one colour, as a package's thumbnail.
void writeThumbnail(const QString &path, const QColor &color)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(color);
    QDir().mkpath(QFileInfo(path).absolutePath());
    image.save(path);
}

class PanelFixtures : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // A short generated video (with sound when asked), its path; empty when ffmpeg failed.
    Q_INVOKABLE QString video(double seconds, bool withAudio) const
    {
        tovel::test::VideoFixture fixture;
        fixture.seconds = seconds;
        fixture.withAudio = withAudio;
        return tovel::test::makeVideo(fixture);
    }
    Q_INVOKABLE QString image(int width, int height) const { return tovel::test::makeImage(width, height); }

    // A white picture of `seconds` as a video without sound: an effect's colour shows plainly on it.
    Q_INVOKABLE QString whiteVideo(double seconds) const
    {
        const QString path = QDir(tovel::test::fixtureDirectory()).filePath(QStringLiteral("white-%1s.mp4").arg(seconds));
        return tovel::test::makeWithFfmpeg(path, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                  QStringLiteral("color=c=white:s=320x180:r=25:d=%1").arg(seconds),
                                                  QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    }

    // A white picture, as a still clip.
    Q_INVOKABLE QString whiteImage() const
    {
        const QString path = QDir(contentRoot()).filePath(QStringLiteral("white.png"));
        if (!QFileInfo::exists(path)) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(Qt::white);
            image.save(path);
        }
        return path;
    }

    // The colour at the centre of the picture the compositor makes of the editor's live project at
    // that time, on the GL thread the preview uses: [r, g, b], or [] without a picture.
    Q_INVOKABLE QVariantList compositeCentre(QObject *editor, double seconds) const
    {
        auto *controller = qobject_cast<AppController *>(editor);
        if (!controller)
            return {};
        const tovel::Project project = controller->project();
        FrameCompositor compositor;
        compositor.project = &project;
        // Seconds to the nearest microsecond, as the controller takes them.
        const QImage image = compositor.render(tovel::TimeUs(std::llround(seconds * 1e6)));
        if (image.isNull())
            return {};
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return {c.red(), c.green(), c.blue()};
    }

    // Whether the editor's preview holds the frame of its playhead with nothing more being made
    // (watched from the first call on): a picture of the preview taken from then on shows that
    // frame, once the preview's item has taken it.
    Q_INVOKABLE bool previewSettled(QObject *editor)
    {
        auto *controller = qobject_cast<AppController *>(editor);
        if (!controller)
            return false;
        if (!m_preview)
            m_preview = std::make_unique<tovel::test::PreviewFrameWatch>(*controller->playback());
        return m_preview->settled();
    }

    // The text of the step that Undo would take back now, empty when there is none.
    Q_INVOKABLE QString undoText(QObject *editor) const
    {
        auto *controller = qobject_cast<AppController *>(editor);
        return controller ? AppControllerTestAccess::undoStack(*controller).undoText() : QString();
    }
    Q_INVOKABLE int undoCount(QObject *editor) const
    {
        auto *controller = qobject_cast<AppController *>(editor);
        return controller ? AppControllerTestAccess::undoStack(*controller).index() : -1;
    }

    // An audio effect package put into the audio effects folder while the editor runs, then what the
    // add-on manager does after an install: the catalogue read again and the kind announced.
    Q_INVOKABLE void installAudioEffect(QObject *addons, const QString &id, const QString &label,
                                        const QString &category) const
    {
        writeFile(QDir(contentRoot()).filePath(QStringLiteral("audio/%1/audio-effect.json").arg(id)),
                  QStringLiteral(R"({"backend": "juce", "id": "%1", "displayName": "%2", "category": "%3",
                                     "order": 9, "processor": "tremolo"})").arg(id, label, category).toUtf8());
        AudioEffectCatalog::reload({});
        if (auto *manager = qobject_cast<AddonManager *>(addons))
            emit manager->kindChanged(QStringLiteral("audio-effects"));
    }
    // The texts of the editor's undo steps, oldest first, up to the current index.
    Q_INVOKABLE QStringList undoTexts() const
    {
        QStringList texts;
        if (!editor)
            return texts;
        const QUndoStack &stack = AppControllerTestAccess::undoStack(*editor);
        for (int i = 0; i < stack.index(); ++i)
            texts.append(stack.text(i));
        return texts;
    }

    AppController *editor = nullptr;

    // The program's image providers ("image://tovel/..." thumbnails) on the engine of that object.
    Q_INVOKABLE void addImageProviders(QObject *inEngine) const
    {
        QQmlEngine *engine = qmlEngine(inEngine);
        if (engine && !engine->imageProvider(QStringLiteral("tovel")))
            tovel::startup::addImageProviders(*engine);
    }

    // Files dragged from the desktop and dropped at (x, y) of the item: enter, move and drop events
    // with the URLs, as the platform sends them. True when the drop was accepted.
    Q_INVOKABLE bool dropUrls(QQuickItem *item, qreal x, qreal y, const QStringList &paths) const
    {
        if (!item || !item->window())
            return false;
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        const QPoint point = item->mapToScene(QPointF(x, y)).toPoint();
        QWindow *window = item->window();
        QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

    // Beats at those timeline seconds, as a finished beat analysis of the project as it is now hands
    // them in; the timeline snaps to them while the beat grid is shown.
    Q_INVOKABLE void setBeats(QObject *editor, const QVariantList &seconds) const
    {
        auto *controller = qobject_cast<AppController *>(editor);
        if (!controller)
            return;
        OnsetAnalysis result;
        result.bpm = 120;
        for (const QVariant &beat : seconds)
            result.beats.append(beat.toDouble());
        AppControllerTestAccess::setBeatResult(*controller, result, 0, 60);
    }

    // A WAV file of 10 ms clicks, one per beat at the given tempo, the first at 0.
    Q_INVOKABLE QString clickTrack(double seconds, double bpm) const
    {
        tovel::test::AudioFixture fixture;
        fixture.signal = QStringLiteral("clicks");
        fixture.frequency = 1000.0;
        fixture.seconds = seconds;
        fixture.bpm = bpm;
        return tovel::test::makeAudio(fixture);
    }

    // A path under a folder of this test process's own, for files a test writes.
    Q_INVOKABLE QString scratchPath(const QString &name) const
    {
        static QTemporaryDir scratch;
        return QDir(scratch.path()).filePath(name);
    }

    // A scratch file of that text; its path, empty when it could not be written.
    Q_INVOKABLE QString textFile(const QString &name, const QString &text) const
    {
        const QString path = scratchPath(name);
        QFile file(path);
        const QByteArray bytes = text.toUtf8();
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
    }

    // A JPEG whose header claims that size (see mediafixtures.h); empty when it could not be made.
    Q_INVOKABLE QString oversizedJpeg(int width, int height) const
    {
        return tovel::test::makeOversizedJpeg(width, height);
    }

    // Writes the bytes of source over target, as another program saving under that name does.
    Q_INVOKABLE bool writeOver(const QString &target, const QString &source) const
    {
        QFile in(source);
        QFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray bytes = in.readAll();
        return out.write(bytes) == bytes.size();
    }

    // A scratch copy of that file under another name; its path, empty when it could not be made.
    Q_INVOKABLE QString scratchCopy(const QString &source, const QString &name) const
    {
        const QString path = scratchPath(name);
        QFile::remove(path);
        return QFile::copy(source, path) ? path : QString();
    }

    // A scratch copy of the first third of that file, as a download cut short leaves it.
    Q_INVOKABLE QString truncatedCopy(const QString &source, const QString &name) const
    {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        const QByteArray head = in.read(in.size() / 3);
        const QString path = scratchPath(name);
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(head) == head.size() ? path : QString();
    }

    // A live process holds the program's settings lock until letGoOfSettingsLock; true once it does.
    Q_INVOKABLE bool holdSettingsLock()
    {
        const QString file = QSettings().fileName();
        QDir().mkpath(QFileInfo(file).path());
        m_heldLock = std::make_unique<tovel::test::HeldLock>();
        return m_heldLock->hold(QStringLiteral(TOVEL_LOCK_HOLDER), file + QStringLiteral(".lock"));
    }
    // Whether it still holds it: a call that waited for it would have outlasted it.
    Q_INVOKABLE bool settingsLockStillHeld() { return m_heldLock && m_heldLock->stillHolds(); }
    // True when it let go because it was told.
    Q_INVOKABLE bool letGoOfSettingsLock()
    {
        const bool told = m_heldLock && m_heldLock->letGo();
        m_heldLock.reset();
        return told;
    }
    // The value of a key in the settings file, as text.
    Q_INVOKABLE QString storedSetting(const QString &key) const { return QSettings().value(key).toString(); }

    // Writes the editor's autosave once, then makes its folder read-only and runs the autosave again,
    // which fails; the folder as the editor names it, empty when it could not be made read-only.
    Q_INVOKABLE QString failAutosave(QObject *editor)
    {
        auto *controller = qobject_cast<AppController *>(editor);
        if (!controller)
            return {};
        AppControllerTestAccess::autosaveTick(*controller);
        const QString folder = QFileInfo(autosaveFilePath()).path();
        m_readOnlyFolder = std::make_unique<tovel::test::ReadOnlyFolder>(folder);
        if (!m_readOnlyFolder->isReadOnly())
            return {};
        AppControllerTestAccess::autosaveTick(*controller);
        return QDir::toNativeSeparators(folder);
    }
    // The folder writable again, and an autosave that works.
    Q_INVOKABLE void restoreAutosave(QObject *editor)
    {
        if (!m_readOnlyFolder)
            return;
        m_readOnlyFolder.reset();
        if (auto *controller = qobject_cast<AppController *>(editor))
            AppControllerTestAccess::autosaveTick(*controller);
    }

    // The texts of the editor's undo steps up to its current index, oldest first.
    Q_INVOKABLE QStringList undoSteps(QObject *editor) const
    {
        QStringList texts;
        if (auto *controller = qobject_cast<AppController *>(editor)) {
            const QUndoStack &stack = AppControllerTestAccess::undoStack(*controller);
            for (int i = 0; i < stack.index(); ++i)
                texts.append(stack.text(i));
        }
        return texts;
    }

private:
    std::unique_ptr<tovel::test::HeldLock> m_heldLock;
    std::unique_ptr<tovel::test::ReadOnlyFolder> m_readOnlyFolder;
    std::unique_ptr<tovel::test::PreviewFrameWatch> m_preview;
};

// The content the panels browse: the fixture effects and transitions, a sticker pack painted here
// and Debian's colour emoji font as an emoji-font pack, each found through its search variable.
void installContentFixtures()
{
    static QTemporaryDir root;
    const QDir dir(root.path());
    dir.mkpath(QStringLiteral("stickers/shapes"));
    const struct {
        const char *id;
        const char *label;
        const char *category;
        QColor color;
    } stickers[] = {{"ball", "Ball", "round", QColor(230, 80, 60)},
                    {"moon", "Moon", "round", QColor(240, 210, 90)},
                    {"box", "Box", "square", QColor(70, 150, 230)}};
    QString entries;
    for (const auto &sticker : stickers) {
        QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(sticker.color);
        painter.setPen(QPen(Qt::white, 6));
        if (QLatin1String(sticker.category) == QLatin1String("round"))
            painter.drawEllipse(QRectF(8, 8, 112, 112));
        else
            painter.drawRoundedRect(QRectF(12, 12, 104, 104), 16, 16);
        painter.end();
        image.save(dir.filePath(QStringLiteral("stickers/shapes/%1.png").arg(QLatin1String(sticker.id))));
        entries += QStringLiteral(R"(%1{"id": "%2", "label": "%3", "category": "%4", "file": "%2.png"})")
                       .arg(entries.isEmpty() ? QString() : QStringLiteral(","), QLatin1String(sticker.id),
                            QLatin1String(sticker.label), QLatin1String(sticker.category));
    }
    QFile manifest(dir.filePath(QStringLiteral("stickers/shapes/pack.json")));
    if (manifest.open(QIODevice::WriteOnly))
        manifest.write(QStringLiteral(R"({"id": "shapes", "name": "Shapes", "order": 1,
            "categories": [{"id": "round", "label": "Round"}, {"id": "square", "label": "Square"}],
            "stickers": [%1]})").arg(entries).toUtf8());
    dir.mkpath(QStringLiteral("emoji-fonts"));
    QFile::link(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"),
                dir.filePath(QStringLiteral("emoji-fonts/NotoColorEmoji.ttf")));

    // Video effects: the shared fixtures (a colour tint, a blur with a thumbnail). Audio effects and
    // effect templates written here, templates over those effects: one that goes on at once, one
    // that needs a cut-out.
    const QDir content(contentRoot());
    writeFile(content.filePath(QStringLiteral("audio/echo/audio-effect.json")),
              R"({"backend": "juce", "id": "echo_room", "displayName": "Echo Room", "category": "space",
                  "order": 1, "processor": "echo", "icon": "music"})");
    writeThumbnail(content.filePath(QStringLiteral("audio/echo/thumbnail.png")), QColor(60, 120, 200));
    writeFile(content.filePath(QStringLiteral("audio/radio/audio-effect.json")),
              R"({"backend": "juce", "id": "radio", "displayName": "Radio", "category": "space", "order": 2,
                  "processor": "walkie"})");
    writeFile(content.filePath(QStringLiteral("audio/voice/audio-effect.json")),
              R"({"backend": "juce", "id": "chipmunk", "displayName": "Chipmunk Voice", "category": "voice",
                  "order": 3, "processor": "tremolo"})");
    writeFile(content.filePath(QStringLiteral("templates/tint/template.json")),
              R"({"id": "tint_now", "displayName": "Warm Tint", "category": "look", "order": 1, "sync": "clip",
                  "layers": [{"effectId": "color_tint"}, {"effectId": "two_pass_blur"}]})");
    writeFile(content.filePath(QStringLiteral("templates/cut/template.json")),
              R"({"id": "glow_cut", "displayName": "Subject Glow", "category": "look", "order": 2, "sync": "clip",
                  "requiresSegmentation": true, "layers": [{"effectId": "two_pass_blur"}]})");
    qputenv("TOVEL_EFFECTS_DIR", tovel::test::packageFixturePath(QStringLiteral("effects")).toLocal8Bit());
    qputenv("TOVEL_AUDIO_EFFECTS_DIR", content.filePath(QStringLiteral("audio")).toLocal8Bit());
    qputenv("TOVEL_TEMPLATES_DIR", content.filePath(QStringLiteral("templates")).toLocal8Bit());
    // No cut-out model: the template that needs one is refused with the message.
    qputenv("TOVEL_SAM2_MODEL_DIR", content.filePath(QStringLiteral("no-model")).toLocal8Bit());

    qputenv("TOVEL_STICKERS_DIR", dir.filePath(QStringLiteral("stickers")).toLocal8Bit());
    qputenv("TOVEL_EMOJI_FONT_DIR", dir.filePath(QStringLiteral("emoji-fonts")).toLocal8Bit());
    qputenv("TOVEL_EFFECTS_DIR", tovel::test::packageFixturePath(QStringLiteral("effects")).toLocal8Bit());
    qputenv("TOVEL_TRANSITIONS_DIR", (tovel::test::packageFixturePath(QStringLiteral("transitions")) + QDir::listSeparator()
                                      + tovel::test::packageFixturePath(QStringLiteral("transition-kinds"))).toLocal8Bit());
}

void registerPanelObjects()
{
    installContentFixtures();
    // The scripted dialogs stand where the platform's would.
    tovel::test::EditorObjects &objects =
        tovel::test::makeEditorObjects({QStringLiteral(TOVEL_WINDOW_FAKES_DIR "/FakeFileDialogs.qml")});
    static PanelFixtures fixtures;
    fixtures.editor = &objects.editor;
    qmlRegisterSingletonInstance("TovelPanelTest", 1, 0, "PanelFixtures", &fixtures);
}

} // namespace

[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerPanelObjects);

#include "panelsqmlsetup.moc"
