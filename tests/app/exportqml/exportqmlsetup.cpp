// The export dialogs against the real controller and engine: the application's objects as the
// start-up registers them, except the file dialogs, which are the scripted ones of the window's
// tests. "ExportCheck" reads an exported file with the ffprobe command.
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/editorstate.h"
#include "app/shellviews.h"
#include "app/startup.h"
#include "app/updatechecker.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QQmlEngine>
#include <QUrl>

namespace {

class ExportCheck : public QObject {
    Q_OBJECT
public:
    // ffprobe's JSON for the first video stream and the container, or "" when it cannot run.
    Q_INVOKABLE QString probe(const QString &path) const
    {
        QProcess process;
        process.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                       QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height,r_frame_rate:format=duration"),
                       QStringLiteral("-of"), QStringLiteral("json"), path});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }
};

void registerObjects()
{
    // Live until the process ends, as in the program.
    static AssetLibrary assets;
    static ShellViews views;
    static EditorState editor(&assets);
    static AddonManager addons(AddonManager::Config{});
    static UpdateChecker updates(UpdateChecker::Config{});
    editor.setViews(&views);
    tovel::startup::registerQmlTypes();
    qmlRegisterSingletonInstance("Tovel", 1, 0, "AssetLibrary", &assets);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "EditorState", &editor);
    qmlRegisterSingletonInstance<AppController>("Tovel", 1, 0, "AppController", &editor);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Addons", &addons);
    qmlRegisterSingletonInstance("Tovel", 1, 0, "Updates", &updates);
    qmlRegisterSingletonType(
        QUrl::fromLocalFile(QStringLiteral(TOVEL_QUICK_TEST_DIR "/../../qml/window/FakeFileDialogs.qml")), "Tovel",
        1, 0, "FileDialogs");
    qmlRegisterSingletonType<ExportCheck>("TovelTest", 1, 0, "ExportCheck",
                                          [](QQmlEngine *, QJSEngine *) -> QObject * { return new ExportCheck; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerObjects)

#include "exportqmlsetup.moc"
