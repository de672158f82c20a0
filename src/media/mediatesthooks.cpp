/*
 * Keeps the switches and counters of the media tests in atomics, so that test code and decoding
 * threads can use them without a lock. Tests set a fault and read the counters, while the code
 * under test asks hardwareFrameFails and calls the count functions. As the state is global, reset
 * is needed between tests that rely on it.
 */
#include "media/mediatesthooks.h"

#ifdef TOVEL_MEDIA_TEST_HOOKS

#include <atomic>

namespace mediatesthooks {
namespace {

std::atomic<bool> g_standIn{false};
std::atomic<int> g_failAfter{-1};
std::atomic<int> g_deviceAttempts{0};
std::atomic<int> g_videoSeeks{0};
std::atomic<int> g_audioSeeks{0};
std::atomic<int> g_prefetchPosted{0};
std::atomic<int> g_prefetchStarted{0};
std::atomic<int> g_unusedPackets{0};

} // namespace

void reset()
{
    g_standIn = false;
    g_failAfter = -1;
    g_deviceAttempts = 0;
    g_videoSeeks = 0;
    g_audioSeeks = 0;
    g_prefetchPosted = 0;
    g_prefetchStarted = 0;
    g_unusedPackets = 0;
}

void setStandInHardwareDecoder(bool on) { g_standIn = on; }
bool standInHardwareDecoder() { return g_standIn; }
void setHardwareFailureAfterFrames(int frames) { g_failAfter = frames; }

bool hardwareFrameFails()
{
    // Counts down to the failure: set to 2, two calls return false (2 to 1, 1 to 0), the third
    // returns true and leaves -1, after which calls return false.
    int left = g_failAfter.load();
    while (left >= 0) {
        if (left == 0) {
            g_failAfter = -1; // one failure, as a lost device gives
            return true;
        }
        // On a lost race or a spurious failure the exchange reloads left, and the loop judges the
        // new value.
        if (g_failAfter.compare_exchange_weak(left, left - 1))
            return false;
    }
    return false;
}

int hardwareDeviceAttempts() { return g_deviceAttempts; }
void countHardwareDeviceAttempt() { ++g_deviceAttempts; }
int videoSeeks() { return g_videoSeeks; }
void countVideoSeek() { ++g_videoSeeks; }
int audioSeeks() { return g_audioSeeks; }
void countAudioSeek() { ++g_audioSeeks; }
int nv12PrefetchPosted() { return g_prefetchPosted; }
int nv12PrefetchStarted() { return g_prefetchStarted; }
void countNv12PrefetchPosted() { ++g_prefetchPosted; }
void countNv12PrefetchStarted() { ++g_prefetchStarted; }
int unusedPackets() { return g_unusedPackets; }
void countUnusedPacket() { ++g_unusedPackets; }

} // namespace mediatesthooks

#endif
