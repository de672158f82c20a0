#pragma once

// Counts what the calling thread does that a real-time audio path must not: heap allocations and
// releases, and blocking lock calls (pthread mutexes, read-write locks, spin locks, semaphores,
// condition waits). Linking tovel_testsupport_realtime into a test binary interposes the C
// allocator and those pthread calls for the whole binary; counting happens only on a thread inside
// a RealtimeScope. Uncontended futex-only locks that never enter pthread (QMutex) are not seen.
namespace tovel::test {

struct RealtimeCounts {
    long allocations = 0;
    long releases = 0;
    long locks = 0;
};

class RealtimeScope {
public:
    RealtimeScope();
    ~RealtimeScope();
    RealtimeScope(const RealtimeScope &) = delete;
    RealtimeScope &operator=(const RealtimeScope &) = delete;

    // What the thread did since the scope began.
    RealtimeCounts counts() const;

    // False in sanitizer builds, whose own allocator cannot be interposed; nothing is counted then.
    static bool available();
};

} // namespace tovel::test
