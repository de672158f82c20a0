// The main of every test binary: isolated user folders, then the Qt application object the binary
// asks for (none, QCoreApplication, QGuiApplication or QApplication), then GoogleTest.
#include "support/testenvironment.h"
#include "playback/processend.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#if defined(TOVEL_TEST_APP_widgets)
#include <QApplication>
#endif

#include <memory>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tovel::test::isolateUserFolders();

    // Listing the tests must work without a display.
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    std::unique_ptr<QCoreApplication> app;
    if (!listing) {
#if defined(TOVEL_TEST_APP_widgets)
        app = std::make_unique<QApplication>(argc, argv);
#elif defined(TOVEL_TEST_APP_gui)
        app = std::make_unique<QGuiApplication>(argc, argv);
#elif defined(TOVEL_TEST_APP_core)
        app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    }
    tovel::test::configureTestApplication();
    const int result = RUN_ALL_TESTS();
    app.reset();
    tovel::endProcess(result);
}
