// The main of every test binary: isolated user folders, then the Qt application object the binary
// asks for (none, QCoreApplication, QGuiApplication or QApplication), then GoogleTest.
#include "support/testenvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#if defined(TOVEL_TEST_APP_widgets)
#include <QApplication>
#endif

#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <dlfcn.h>

// QWaitCondition::wait releases and retakes its mutex inside Qt, which is not instrumented, so
// ThreadSanitizer would take the mutex as held throughout and report double locks, and races on
// what it guards. These definitions take precedence over Qt's for our code and tell it, with the
// annotations Qt's own inline mutex code makes, around Qt's wait.
namespace {

// Only for waits of our own code: Qt's libraries call these too, with mutexes their uninstrumented
// code locked unannotated.
bool calledFromThisProgram(const void *caller)
{
    Dl_info program;
    Dl_info callerInfo;
    return dladdr(reinterpret_cast<const void *>(&calledFromThisProgram), &program) && dladdr(caller, &callerInfo)
        && program.dli_fbase == callerInfo.dli_fbase;
}

template <typename Deadline>
bool annotatedWait(const void *caller, QWaitCondition *condition, QMutex *mutex, Deadline deadline, const char *symbol)
{
    using Wait = bool (*)(QWaitCondition *, QMutex *, Deadline);
    const auto wait = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, symbol));
    if (!calledFromThisProgram(caller))
        return wait(condition, mutex, deadline);
    QtTsan::mutexPreUnlock(mutex, 0u);
    QtTsan::mutexPostUnlock(mutex, 0u);
    const bool woken = wait(condition, mutex, deadline);
    QtTsan::mutexPreLock(mutex, 0u);
    QtTsan::mutexPostLock(mutex, 0u, 0);
    return woken;
}

} // namespace

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    return annotatedWait(__builtin_return_address(0), this, lockedMutex, deadline,
                         "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    return annotatedWait(__builtin_return_address(0), this, lockedMutex, time, "_ZN14QWaitCondition4waitEP6QMutexm");
}
#endif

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
    return result;
}
