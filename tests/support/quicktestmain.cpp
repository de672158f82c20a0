// The main of every Quick Test binary: isolated user folders, the OpenGL scene graph (shader effects
// draw only there), the module Tovel with "qrc:/qt/qml" as an import path, and the TestSupport
// singleton of the module "TovelTest". Each test file runs in a process of its own (one CTest
// test per file). A binding loop fails the test function it happens in, or the run.
#include "support/bindingloops.h"
#include "support/quicktestsupport.h"
#include "support/testenvironment.h"
#include "playback/processend.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

class Setup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        tovel::test::configureTestApplication();
        tovel::test::runApplicationSetups();
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        tovel::test::failQuickTestsOnBindingLoops(engine);
        // One instance for every engine of the run.
        static tovel::test::QuickTestSupport support(QStringLiteral(TOVEL_QUICK_TEST_OUTPUT_DIR));
        static const bool registered [[maybe_unused]] =
            qmlRegisterSingletonInstance("TovelTest", 1, 0, "TestSupport", &support) >= 0;
    }
};

} // namespace

int main(int argc, char **argv)
{
    tovel::test::isolateUserFolders();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    Setup setup;
    const int failures = quick_test_main_with_setup(argc, argv, TOVEL_QUICK_TEST_NAME, TOVEL_QUICK_TEST_DIR, &setup);
    tovel::endProcess(tovel::test::withBindingLoopsFailed(failures));
}

#include "quicktestmain.moc"
