// The window's Quick Tests: the singletons the window reads are the recording fakes of this folder,
// registered under the names the start-up gives the real objects, beside the start-up's own types.
#include "app/startup.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QUrl>

namespace {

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
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerFakes)
