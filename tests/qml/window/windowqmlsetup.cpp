// The window's Quick Tests: the singletons the window reads are the recording fakes of this folder,
// registered under the names the start-up gives the real objects, beside the start-up's own types.
#include "app/startup.h"
#include "playback/exportsettings.h"

#include <QCoreApplication>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace {

// The controller's own export tables and container rule, so that the fake editor offers the rows
// the real one does.
class ExportTables : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariantList videoCodecs() const { return tovel::exportVideoCodecOptions(); }
    Q_INVOKABLE QVariantList audioCodecs() const { return tovel::exportAudioCodecOptions(); }
    Q_INVOKABLE QVariantList scaleOptions(int width, int height) const { return tovel::exportScaleOptions(width, height); }
    Q_INVOKABLE QVariantMap defaultSettings() const { return tovel::exportSettingsToMap(tovel::ExportSettings{}); }
    Q_INVOKABLE QString preferredContainer(const QString &video, const QString &audio) const
    {
        return tovel::preferredContainer(video, audio);
    }
    Q_INVOKABLE QStringList saveFilters(const QString &container) const { return tovel::exportSaveFilters(container); }
    Q_INVOKABLE QString defaultSuffix(const QString &container) const { return tovel::containerFileSuffix(container); }
};

void registerFakes()
{
    tovel::startup::registerQmlTypes();
    const struct {
        const char *file;
        const char *name;
    } fakes[] = {
        {"FakeEditorState.qml", "EditorState"}, {"FakeFileDialogs.qml", "FileDialogs"},
        {"FakeUpdates.qml", "Updates"},         {"FakeAddons.qml", "Addons"},
        {"FakeAssetLibrary.qml", "AssetLibrary"},
    };
    for (const auto &fake : fakes) {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral(TOVEL_QUICK_TEST_DIR "/") + QLatin1String(fake.file));
        qmlRegisterSingletonType(url, "Tovel", 1, 0, fake.name);
    }
    qmlRegisterSingletonType<ExportTables>("TovelTest", 1, 0, "ExportTables",
                                           [](QQmlEngine *, QJSEngine *) -> QObject * { return new ExportTables; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerFakes)

#include "windowqmlsetup.moc"
