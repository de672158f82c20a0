// The editor's window over the real controller with only the content shipped beside the program:
// no search variables are set, so the catalogues read the program's own folders as a fresh
// installation does. For the screenshots of the browsers' pages.
#include "app/startup.h"
#include "support/editorobjects.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QtQml>

namespace {

class ContentShotFixtures : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The "tovel" image provider of the program, on the engine of the given object.
    Q_INVOKABLE void addImageProviders(QObject *inEngine) const
    {
        QQmlEngine *engine = qmlEngine(inEngine);
        if (engine && !engine->imageProvider(QStringLiteral("tovel")))
            tovel::startup::addImageProviders(*engine);
    }
};

void registerContentShotObjects()
{
    qunsetenv("TOVEL_EFFECTS_DIR");
    qunsetenv("TOVEL_TRANSITIONS_DIR");
    qunsetenv("TOVEL_AUDIO_EFFECTS_DIR");
    qunsetenv("TOVEL_STICKERS_DIR");
    qunsetenv("TOVEL_TEMPLATES_DIR");
    tovel::test::makeEditorObjects({QStringLiteral(TOVEL_WINDOW_FAKES_DIR "/FakeFileDialogs.qml")});
    static ContentShotFixtures fixtures;
    qmlRegisterSingletonInstance("TovelContentShotTest", 1, 0, "ContentShotFixtures", &fixtures);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerContentShotObjects)

#include "contentshotsqmlsetup.moc"
