// Linked into every program of a ThreadSanitizer build (see CMakeLists.txt), for two things that
// Qt does inside its uninstrumented libraries.
//
// QWaitCondition::wait releases and retakes its mutex inside Qt, so ThreadSanitizer would take the
// mutex as held throughout and report double locks, and races on what it guards. The definitions
// below take precedence over Qt's for the program's own code and tell it, with the annotations
// Qt's own inline mutex code makes, around Qt's wait.
//
// QProcess starts programs with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory while the parent's other threads go on. ThreadSanitizer's clone handling then resets its
// own thread registry in that shared memory, and the parent's other threads fail its internal
// checks ("CHECK failed: ... ThreadRegistry ...") or lose their state. Such a clone is made a
// fork here, which it handles (it turns vfork into fork the same way); the child runs the same
// function, as Qt's own fallback without vfork does.
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <csignal>
#include <cstdarg>

#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Only for waits of the program's own code: Qt's libraries call these too, with mutexes their
// uninstrumented code locked unannotated.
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

extern "C" int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    constexpr int vforkLike = CLONE_VM | CLONE_VFORK;
    constexpr int threadLike = CLONE_THREAD | CLONE_SETTLS | CLONE_PARENT_SETTID | CLONE_CHILD_SETTID | CLONE_CHILD_CLEARTID;
    if ((flags & vforkLike) == vforkLike && !(flags & threadLike)) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(function(argument));
        if (pid > 0 && (flags & CLONE_PIDFD)) {
            // The caller waits on the child through the descriptor that clone would have made.
            const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                return -1;
            }
            *reinterpret_cast<int *>(parentTid) = pidfd;
        }
        return pid;
    }
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
