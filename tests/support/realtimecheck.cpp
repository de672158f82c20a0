/*
 * Replaces the C allocator and a set of pthread and semaphore calls for the binary it is linked
 * into, and tallies them while the calling thread is inside a RealtimeScope. A replacement goes
 * through one of the small count functions, which look at the thread's depth, and then hands the
 * call on: allocations to glibc's own entry points, locks to the next definition that dlsym finds.
 * Depth and counts are thread-local, so threads do not mix their numbers and the counting itself
 * needs no lock.
 */
#include "support/realtimecheck.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <dlfcn.h>
#include <pthread.h>
#include <semaphore.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// With 0 the replacements further down are left out of the build; a scope still works, but its
// counts stay at zero.
#define TOVEL_REALTIME_CHECK 0
#else
#define TOVEL_REALTIME_CHECK 1
#endif

namespace {

// Plain thread-local data: reading it needs no initialisation and no allocation.
thread_local int t_depth = 0;
thread_local tovel::test::RealtimeCounts t_counts;

// Runs inside malloc itself, so it must not allocate: that would enter malloc again without end.
inline void countAllocation()
{
    if (t_depth > 0)
        ++t_counts.allocations;
}

inline void countRelease()
{
    if (t_depth > 0)
        ++t_counts.releases;
}

inline void countLock()
{
    if (t_depth > 0)
        ++t_counts.locks;
}

} // namespace

namespace tovel::test {

RealtimeScope::RealtimeScope()
{
    // Opening the outermost scope clears the counts; a nested one keeps them. After two
    // allocations in an outer scope, an inner scope's counts() starts at 2.
    if (t_depth++ == 0)
        t_counts = {};
}

RealtimeScope::~RealtimeScope()
{
    // Counting stops when the depth is back at 0. The depth is the thread's own, so a scope must
    // end on the thread that began it.
    --t_depth;
}

RealtimeCounts RealtimeScope::counts() const
{
    return t_counts;
}

bool RealtimeScope::available()
{
    return TOVEL_REALTIME_CHECK != 0;
}

} // namespace tovel::test

#if TOVEL_REALTIME_CHECK

// The allocator: forwarded to glibc's own entry points, so that every block still comes from, and
// goes back to, the one system allocator.
extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);

void *malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

void *calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

void *realloc(void *pointer, size_t size)
{
    // A resize counts as one allocation, even when the block stays in place, and not as a release.
    countAllocation();
    return __libc_realloc(pointer, size);
}

void *reallocarray(void *pointer, size_t count, size_t size)
{
    size_t bytes = 0;
    // A product that does not fit size_t fails before anything is counted and leaves the old block
    // as it was: with 64 bits, 2^33 items of 2^31 bytes would wrap to 0.
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    countAllocation();
    return __libc_realloc(pointer, bytes);
}

void free(void *pointer)
{
    // Releasing null does nothing, so it is not counted.
    if (pointer)
        countRelease();
    __libc_free(pointer);
}

void *memalign(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void *aligned_alloc(size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void **out, size_t alignment, size_t size)
{
    // The alignment must be a power of two no smaller than a pointer. 24 & 23 is 16, so 24 is
    // refused; 16 & 15 is 0, so 16 passes.
    if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    countAllocation();
    void *pointer = __libc_memalign(alignment, size);
    if (!pointer)
        return ENOMEM;
    *out = pointer;
    return 0;
}

void *valloc(size_t size)
{
    countAllocation();
    return __libc_valloc(size);
}

void *pvalloc(size_t size)
{
    countAllocation();
    return __libc_pvalloc(size);
}
} // extern "C"

// Blocking pthread calls: counted, then forwarded to the next definition (glibc's).
namespace {

template <typename Function>
Function nextSymbol(std::atomic<Function> &slot, const char *name)
{
    Function function = slot.load(std::memory_order_acquire);
    // Two threads may both find the slot empty and look the name up; they store the same address,
    // so no lock is needed.
    if (!function) {
        function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
        slot.store(function, std::memory_order_release);
    }
    return function;
}

// A function that uses this gets a static slot of its own, so later calls just load the pointer
// found by the first. The call is counted before it is forwarded, so a try that fails to get the
// lock counts too.
#define TOVEL_FORWARD(name, signature, ...)                                                             \
    static std::atomic<signature> slot{nullptr};                                                    \
    countLock();                                                                                     \
    return nextSymbol(slot, #name)(__VA_ARGS__)

using MutexFn = int (*)(pthread_mutex_t *);
using MutexTimedFn = int (*)(pthread_mutex_t *, const struct timespec *);
using RwFn = int (*)(pthread_rwlock_t *);
using SpinFn = int (*)(pthread_spinlock_t *);
using SemFn = int (*)(sem_t *);
using SemTimedFn = int (*)(sem_t *, const struct timespec *);
using CondFn = int (*)(pthread_cond_t *, pthread_mutex_t *);
using CondTimedFn = int (*)(pthread_cond_t *, pthread_mutex_t *, const struct timespec *);

} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t *mutex) { TOVEL_FORWARD(pthread_mutex_lock, MutexFn, mutex); }
int pthread_mutex_trylock(pthread_mutex_t *mutex) { TOVEL_FORWARD(pthread_mutex_trylock, MutexFn, mutex); }
int pthread_mutex_timedlock(pthread_mutex_t *mutex, const struct timespec *time)
{
    TOVEL_FORWARD(pthread_mutex_timedlock, MutexTimedFn, mutex, time);
}
int pthread_rwlock_rdlock(pthread_rwlock_t *lock) { TOVEL_FORWARD(pthread_rwlock_rdlock, RwFn, lock); }
int pthread_rwlock_wrlock(pthread_rwlock_t *lock) { TOVEL_FORWARD(pthread_rwlock_wrlock, RwFn, lock); }
int pthread_rwlock_tryrdlock(pthread_rwlock_t *lock) { TOVEL_FORWARD(pthread_rwlock_tryrdlock, RwFn, lock); }
int pthread_rwlock_trywrlock(pthread_rwlock_t *lock) { TOVEL_FORWARD(pthread_rwlock_trywrlock, RwFn, lock); }
int pthread_spin_lock(pthread_spinlock_t *lock) { TOVEL_FORWARD(pthread_spin_lock, SpinFn, lock); }
int sem_wait(sem_t *semaphore) { TOVEL_FORWARD(sem_wait, SemFn, semaphore); }
int sem_timedwait(sem_t *semaphore, const struct timespec *time)
{
    TOVEL_FORWARD(sem_timedwait, SemTimedFn, semaphore, time);
}
int pthread_cond_wait(pthread_cond_t *condition, pthread_mutex_t *mutex)
{
    TOVEL_FORWARD(pthread_cond_wait, CondFn, condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t *condition, pthread_mutex_t *mutex, const struct timespec *time)
{
    TOVEL_FORWARD(pthread_cond_timedwait, CondTimedFn, condition, mutex, time);
}
} // extern "C"

#endif
