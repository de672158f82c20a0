// The main of every benchmark program: the same isolated folders and application object as the tests.
#include "support/testenvironment.h"
#include "playback/processend.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QGuiApplication>
#if defined(TOVEL_TEST_APP_widgets)
#include <QApplication>
#endif

#include <memory>

// Works in a fixed order: folders first, then the application object that the build's macro
// selects, then its configuration, then the benchmarks.
int main(int argc, char **argv)
{
    tovel::test::isolateUserFolders();
    std::unique_ptr<QCoreApplication> app;
#if defined(TOVEL_TEST_APP_widgets)
    app = std::make_unique<QApplication>(argc, argv);
#elif defined(TOVEL_TEST_APP_gui)
    app = std::make_unique<QGuiApplication>(argc, argv);
#elif defined(TOVEL_TEST_APP_core)
    app = std::make_unique<QCoreApplication>(argc, argv);
#endif
    tovel::test::configureTestApplication();
    ::benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so whatever is left is a mistyped option
    // and ends the program with 1.
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    // Destroyed here by hand, so the application object is gone before endProcess takes over.
    app.reset();
    tovel::endProcess(0);
}
