// The playback clock against an injected steady clock: the picture position from the output's
// reports (and without them), the frame position of the sound, stopping and holding, a seek while
// playing against an output that counts on as a real one does, an output that stalls, and seeks
// while an audio thread runs.
#include "playback/playbackclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using tovel::TimeUs;

namespace {

constexpr std::int64_t kMs = 1000000; // nanoseconds

struct FakeTime {
    std::int64_t ns = 1000 * kMs; // any start but 0, which marks "no report"
    PlaybackClock::TimeSource source()
    {
        return [this] { return ns; };
    }
};

} // namespace

TEST(PlaybackClock, Positions)
{
    struct Case {
        const char *name;
        // Drives the clock and the fake time; returns the value to check.
        std::function<TimeUs(PlaybackClock &, FakeTime &)> run;
        TimeUs expected;
    };
    const Case cases[] = {
        {"reset only: the position", [](PlaybackClock &c, FakeTime &) { c.reset(5000, 48000); return c.position(); }, 5000},
        {"reset only: the frame position",
         [](PlaybackClock &c, FakeTime &) { c.reset(5000, 48000); return c.framePosition(); }, 5000},
        {"negative reset", [](PlaybackClock &c, FakeTime &) { c.reset(-7, 48000); return c.position(); }, 0},
        {"rate 0 counts as 1", [](PlaybackClock &c, FakeTime &) { c.reset(0, 0); return TimeUs(c.sampleRate()); }, 1},
        {"held still at first",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(1000000, 48000);
             c.start();
             t.ns += 499 * kMs;
             return c.position();
         },
         1000000},
        {"700 ms without a report",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(1000000, 48000);
             c.start();
             t.ns += 700 * kMs;
             return c.position();
         },
         1200000},
        {"10 ms after a report of 40 ms",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(1000000, 48000);
             c.start();
             c.updateFromDevice(40000);
             t.ns += 10 * kMs;
             return c.position();
         },
         1050000},
        {"a late first report: the picture keeps its time and the sound comes to it",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             c.addFrames(1920);
             t.ns += 800 * kMs;
             EXPECT_EQ(c.position(), 300000);
             c.updateFromDevice(20000);
             EXPECT_EQ(c.position(), 300000);
             EXPECT_EQ(c.framePosition(), 320000) << "after the 20 ms the output still holds";
             t.ns += 100 * kMs;
             EXPECT_EQ(c.position(), 400000);
             c.updateFromDevice(120000);
             t.ns += 200 * kMs;
             return c.position();
         },
         600000},
        {"a first report a little late is waited for",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             t.ns += 600 * kMs;
             EXPECT_EQ(c.position(), 100000);
             c.updateFromDevice(20000);
             EXPECT_EQ(c.framePosition(), 0) << "the sound is not moved";
             t.ns += 40 * kMs;
             EXPECT_EQ(c.position(), 100000) << "20 ms + 40 ms is still behind";
             t.ns += 60 * kMs;
             return c.position();
         },
         120000},
        {"a report of more played than time has passed since the first frame was handed over",
         [](PlaybackClock &c, FakeTime &t) {
             // As an output that is starting reports: 10 ms played a tenth of a millisecond after
             // it took its first block of 20 ms, and nothing new for the next 20 ms. The first
             // frame is heard a block after it was handed over.
             c.reset(1000000, 48000);
             c.start();
             c.addFrames(960);
             t.ns += kMs / 10;
             c.updateFromDevice(10000);
             EXPECT_EQ(c.position(), 1000000);
             t.ns += 20 * kMs;
             EXPECT_EQ(c.position(), 1000100);
             t.ns += 10 * kMs;
             return c.position();
         },
         1010100},
        {"a negative report counts as 0",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             c.updateFromDevice(-5);
             t.ns += 3 * kMs;
             return c.position();
         },
         3000},
        {"frames at 48 kHz",
         [](PlaybackClock &c, FakeTime &) {
             c.reset(100, 48000);
             c.start();
             c.addFrames(1024);
             c.addFrames(1024);
             c.addFrames(0);
             c.addFrames(-5);
             return c.framePosition();
         },
         100 + 42666},
        {"stop holds where the picture was",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             c.updateFromDevice(250000);
             t.ns += 5 * kMs;
             c.stop();
             t.ns += 900 * kMs;
             EXPECT_EQ(c.framePosition(), 255000);
             return c.position();
         },
         255000},
        {"a new run starts from the held position",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             c.addFrames(480);
             t.ns += 110 * kMs;
             c.updateFromDevice(100000);
             c.stop();
             c.start();
             c.addFrames(480);
             EXPECT_EQ(c.position(), 100000) << "the report belonged to the old run";
             t.ns += 600 * kMs;
             EXPECT_EQ(c.position(), 200000);
             return c.framePosition();
         },
         110000},
        {"stop on a stopped clock changes nothing",
         [](PlaybackClock &c, FakeTime &) {
             c.reset(42, 48000);
             c.stop();
             return c.position();
         },
         42},
        {"stop and clear while stopped clears only the frames",
         [](PlaybackClock &c, FakeTime &t) {
             c.reset(0, 48000);
             c.start();
             c.addFrames(480);
             t.ns += 510 * kMs;
             c.updateFromDevice(500000);
             c.stop();
             c.stopAndClear();
             t.ns += 100 * kMs;
             c.start();
             return c.framePosition();
         },
         500000},
    };
    for (const Case &c : cases) {
        FakeTime time;
        PlaybackClock clock(time.source());
        EXPECT_EQ(c.run(clock, time), c.expected) << c.name;
    }
}

TEST(PlaybackClock, NeverRunsBackwardsWithinARun)
{
    FakeTime time;
    PlaybackClock clock(time.source());
    clock.reset(0, 48000);
    clock.start();
    TimeUs last = 0;
    // Reports jitter around the steady clock, as outputs do.
    for (int i = 0; i < 1000; ++i) {
        time.ns += 7 * kMs;
        if (i % 3 == 0)
            clock.updateFromDevice(std::int64_t(i) * 7000 - (i % 2 ? 15000 : -4000));
        const TimeUs now = clock.position();
        ASSERT_GE(now, last) << i;
        last = now;
    }
}

TEST(PlaybackClock, KeepsToTheSoundFromTheFirstFramesOfARun)
{
    // A sound server's output as it starts (20 ms blocks pulled every 20 ms, the first three at
    // once): its first frame is heard a block after it was handed over and every later one as
    // steadily, while its first reports claim 10 ms played at once, stand still, then catch up.
    // The position keeps to the heard sound from the first frame on, and once the reports keep
    // the output's pace it follows them, also where the output runs a little fast.
    struct Report {
        std::int64_t atUs; // since the first block was handed over
        TimeUs playedUs;
    };
    constexpr TimeUs kLeadUs = 20000;
    constexpr double kFast = 1.002;
    std::vector<Report> reports{{100, 10200}, {200, 10300}, {20100, 10300}, {40100, 19100}, {60100, 40200}};
    for (std::int64_t at = 80100; at < 3000000; at += 20000)
        reports.push_back({at, TimeUs(double(at - kLeadUs) * kFast)});
    FakeTime time;
    PlaybackClock clock(time.source());
    clock.reset(500000, 48000);
    clock.start();
    const std::int64_t firstNs = time.ns;
    clock.addFrames(960);
    std::size_t next = 0;
    for (std::int64_t us = 0; us < 3000000; us += 100) {
        time.ns = firstNs + us * 1000;
        for (; next < reports.size() && reports[next].atUs <= us; ++next) {
            if (next > 1)
                clock.addFrames(960);
            clock.updateFromDevice(reports[next].playedUs);
        }
        const double heardUs = 500000.0 + std::max(0.0, double(us - kLeadUs) * (us < 80100 ? 1.0 : kFast));
        ASSERT_NEAR(double(clock.position()), heardUs, 2000.0) << us << " us after the first block";
    }
}

// An output as a real sink is: it plays what it was handed a fixed time later and reports what it
// has played since it started, seeks or not.
struct SinkModel {
    static constexpr int kBlock = 480;          // 10 ms at 48 kHz
    static constexpr TimeUs kInFlightUs = 200000; // handed but not yet heard
    TimeUs handedUs = 0;

    // One block pulled 10 ms after the last: the clock's frame position, the count, the report.
    TimeUs pull(PlaybackClock &clock, FakeTime &time)
    {
        time.ns += 10 * kMs;
        const TimeUs at = clock.framePosition();
        clock.addFrames(kBlock);
        handedUs += TimeUs(kBlock) * 1000000 / 48000;
        clock.updateFromDevice(std::max<TimeUs>(0, handedUs - kInFlightUs));
        return at;
    }
    // One block of silence that belongs to no place (while a seek gets the new place ready).
    void pullSilence(PlaybackClock &clock, FakeTime &time)
    {
        time.ns += 10 * kMs;
        clock.addSilence(kBlock);
        handedUs += TimeUs(kBlock) * 1000000 / 48000;
        clock.updateFromDevice(std::max<TimeUs>(0, handedUs - kInFlightUs));
    }
};

TEST(PlaybackClock, FollowsTheSoundAfterASeekWhilePlaying)
{
    // Seeks at several moments of a run, forwards and back: the sound of the new place is heard
    // once the output has played what it held (200 ms) and the silence it was given while the
    // seek got ready, and the position follows that sound, holding at the seek point until then.
    // Checked at every block against what the listener hears.
    struct Case {
        TimeUs playFirstUs;
        TimeUs seekToUs;
        int silentBlocks = 0; // handed after the seek, before the new place's first block
    };
    for (const Case c : {Case{3060000, 0}, Case{1000000, 5000000}, Case{250000, 250000}, Case{50000, 7000},
                         Case{1000000, 5000000, 3}, Case{3060000, 0, 30}}) {
        FakeTime time;
        PlaybackClock clock(time.source());
        SinkModel sink;
        clock.reset(0, 48000);
        clock.start();
        while (sink.handedUs < c.playFirstUs)
            sink.pull(clock, time);
        const TimeUs seekHandedUs = sink.handedUs;
        clock.seek(c.seekToUs);
        EXPECT_EQ(clock.position(), c.seekToUs);
        EXPECT_EQ(clock.framePosition(), c.seekToUs) << "the next block is the new place's first";
        for (int block = 0; block < c.silentBlocks; ++block) {
            sink.pullSilence(clock, time);
            ASSERT_EQ(clock.position(), c.seekToUs) << "silent block " << block;
            ASSERT_EQ(clock.framePosition(), c.seekToUs) << "silent block " << block;
        }
        TimeUs heardFromUs = -1; // the output's count at which the new place's sound begins
        for (int block = 0; block < 100; ++block) {
            const TimeUs at = sink.pull(clock, time);
            if (block == 0) {
                EXPECT_EQ(at, c.seekToUs);
                heardFromUs = seekHandedUs + TimeUs(c.silentBlocks) * SinkModel::kBlock * 1000000 / 48000;
            }
            // What the listener hears now: the output has played handed - in flight.
            const TimeUs playedUs = std::max<TimeUs>(0, sink.handedUs - SinkModel::kInFlightUs);
            const TimeUs heardUs = playedUs < heardFromUs ? c.seekToUs : c.seekToUs + (playedUs - heardFromUs);
            ASSERT_NEAR(double(clock.position()), double(heardUs), 1000.0)
                << "seek to " << c.seekToUs << " after " << c.playFirstUs << " and " << c.silentBlocks
                << " silent blocks, block " << block;
        }
    }

    // A seek while stopped is a reset at the clock's rate.
    PlaybackClock stopped;
    stopped.reset(0, 44100);
    stopped.seek(-3);
    EXPECT_EQ(stopped.position(), 0);
    stopped.seek(120000);
    EXPECT_EQ(stopped.position(), 120000);
    EXPECT_EQ(stopped.sampleRate(), 44100);
    EXPECT_FALSE(stopped.isRunning());
}

TEST(PlaybackClock, KeepsTheTimeOfAnOutputThatStalls)
{
    // A sound server that plays in real time and asks for a 20 ms block whenever it holds less
    // than 60 ms, except while it stalls: then it plays nothing, asks for nothing and reports
    // nothing (as a server that holds a new stream back for two seconds, or one that stops). A
    // long stall: the picture runs on through it and after it, and once the server has played what
    // it held, what is heard is what the picture shows, the sound it was too late for left out. A
    // short one is waited for: the picture holds, the sound goes on where it was.
    struct Case {
        const char *name;
        TimeUs stallAtUs;
        TimeUs stallForUs;
        bool soundMoves;
    };
    const Case cases[] = {
        {"held back two seconds at the start", 0, 2000000, true},
        {"held back 300 ms at the start", 0, 300000, true},
        {"stalling 500 ms a second in", 1000000, 500000, true},
        {"stalling 60 ms a second in", 1000000, 60000, false},
    };
    constexpr TimeUs kBlockUs = 20000;
    constexpr TimeUs kStartUs = 2000000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeTime time;
        PlaybackClock clock(time.source());
        clock.reset(kStartUs, 48000);
        clock.start();
        struct Block {
            TimeUs handedFromUs; // the server's count where the block begins
            TimeUs atUs;         // the block's place on the timeline
        };
        std::vector<Block> blocks;
        TimeUs handedUs = 0;
        TimeUs playedUs = 0;
        TimeUs lastPosition = -1;
        TimeUs stillSinceUs = 0;
        TimeUs longestStillUs = 0;
        const TimeUs endUs = c.stallAtUs + c.stallForUs + 1000000;
        for (TimeUs us = 0; us <= endUs; us += 1000) {
            time.ns = 1000 * kMs + us * 1000;
            const bool stalled = us > c.stallAtUs && us <= c.stallAtUs + c.stallForUs;
            if (!stalled && us > 0)
                playedUs = std::min(handedUs, playedUs + 1000);
            while (!stalled && handedUs - playedUs < 3 * kBlockUs) {
                blocks.push_back({handedUs, clock.framePosition()});
                clock.addFrames(960);
                handedUs += kBlockUs;
                clock.updateFromDevice(playedUs);
            }
            const TimeUs position = clock.position();
            if (position == lastPosition) {
                longestStillUs = std::max(longestStillUs, us - stillSinceUs);
            } else {
                lastPosition = position;
                stillSinceUs = us;
            }
            // What is heard: the block the server plays now, once it has played what it held when
            // the stall ended.
            if (us < c.stallAtUs + c.stallForUs + 4 * kBlockUs + 100000)
                continue;
            const auto block = std::find_if(blocks.rbegin(), blocks.rend(),
                                            [&](const Block &b) { return b.handedFromUs <= playedUs; });
            ASSERT_NE(block, blocks.rend());
            const TimeUs heardUs = block->atUs + playedUs - block->handedFromUs;
            ASSERT_NEAR(double(position), double(heardUs), 3000.0) << us << " us in";
        }
        EXPECT_GT(clock.position(), kStartUs + endUs - 200000) << "the picture kept its time";
        if (c.soundMoves) {
            EXPECT_LE(longestStillUs, kBlockUs + 1000) << "the picture never waited for the output";
        } else {
            EXPECT_GE(longestStillUs, c.stallForUs / 2) << "the picture waited for the sound";
            for (std::size_t i = 1; i < blocks.size(); ++i)
                ASSERT_EQ(blocks[i].atUs - blocks[i - 1].atUs, kBlockUs) << "block " << i << " follows the one before";
        }
    }
}

namespace {

// An output beside the seeks, on an audio thread of its own, as a sound server takes sound: it
// holds a few blocks it was handed before it plays them, takes the next block whenever it has
// played one, and reports what it has played since it started, never more than it was handed.
// Its playing is the steady clock of the test: time passes as it plays.
struct ThreadedOutput {
    static constexpr int kBlock = 512;
    static constexpr int kHeldBlocks = 8; // about 90 ms handed but not yet heard

    std::atomic<std::int64_t> nowNs{1000 * kMs};
    std::atomic<std::int64_t> handed{0}; // frames since the output started
    std::atomic<int> rate{48000};
    std::atomic<std::int64_t> pulls{0};

    static std::int64_t played(std::int64_t handedFrames)
    {
        return std::max<std::int64_t>(0, handedFrames - kHeldBlocks * kBlock);
    }
    TimeUs us(std::int64_t frames) const { return frames * 1000000 / rate.load(); }

    void pull(PlaybackClock &clock)
    {
        if (handed.load() >= kHeldBlocks * kBlock)
            nowNs.fetch_add(std::int64_t(kBlock) * 1000000000 / rate.load());
        clock.framePosition();
        clock.addFrames(kBlock);
        const std::int64_t now = handed.fetch_add(kBlock) + kBlock;
        clock.updateFromDevice(us(played(now)));
        ++pulls;
    }
};

} // namespace

TEST(PlaybackClock, SeeksWhileTheAudioThreadRuns)
{
    // Seeks on this thread while the output pulls blocks on its own; now and then a new run on the
    // output stopped and started again (reset, then start), whose count starts anew as a new
    // stream's does. After every seek the picture holds at the new place until the output can have
    // played the seek's first frame, then keeps to the sound played since, never ahead of it; the
    // sound is written from the new place on. Checked while the output plays on for a while after
    // each seek. Run under ThreadSanitizer this shows the shared fields race-free.
    ThreadedOutput output;
    PlaybackClock clock([&output] { return output.nowNs.load(); });
    clock.reset(0, 48000);
    clock.start();
    std::mutex mutex;
    std::condition_variable changed;
    bool pauseWanted = false;
    bool parked = false;
    bool done = false;
    std::thread audio([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (pauseWanted) {
                    parked = true;
                    changed.notify_all();
                    changed.wait(lock, [&] { return !pauseWanted || done; });
                    parked = false;
                }
                if (done)
                    return;
            }
            output.pull(clock);
        }
    });
    // The output stops, the clock starts a run at `at` and the output starts again from nothing.
    const auto restart = [&](TimeUs at, int rate) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            pauseWanted = true;
            changed.wait(lock, [&] { return parked; });
        }
        clock.reset(at, rate);
        clock.start();
        output.handed = 0;
        output.rate = rate;
        EXPECT_EQ(clock.position(), at);
        EXPECT_EQ(clock.framePosition(), at);
        {
            std::lock_guard<std::mutex> lock(mutex);
            pauseWanted = false;
        }
        changed.notify_all();
    };
    // One seek and what follows it; returns at the first failure.
    const auto seekAndFollow = [&](int seek) {
        const TimeUs at = TimeUs(seek % 100) * 100000 + seek % 7;
        std::int64_t before = output.handed.load();
        if (seek % 3 == 0) {
            restart(at, seek % 2 ? 44100 : 48000);
            before = 0;
        } else {
            clock.seek(at);
        }
        // The run's first frame is in the block the output takes next, or in the one it is taking.
        const std::int64_t firstAt = output.handed.load() + ThreadedOutput::kBlock;
        // Rounding and a block that crosses a read.
        const TimeUs slackUs = output.us(2 * ThreadedOutput::kBlock);
        // How much of the run's sound is followed before the next seek: none to a third of a second.
        const std::int64_t follow = std::int64_t(seek % 8) * 4 * ThreadedOutput::kBlock;
        TimeUs last = at;
        std::int64_t playedFirst = 0;
        do {
            playedFirst = ThreadedOutput::played(output.handed.load());
            const TimeUs picture = clock.position();
            const TimeUs sound = clock.framePosition();
            const std::int64_t handed = output.handed.load();
            const TimeUs playedOfRunUs = output.us(std::max<std::int64_t>(0, ThreadedOutput::played(handed) - before));
            ASSERT_GE(picture, last) << "seek " << seek << ": backwards";
            ASSERT_LE(picture, at + playedOfRunUs + slackUs)
                << "seek " << seek << " to " << at << ": the picture runs ahead of the sound played";
            ASSERT_GE(sound, at) << "seek " << seek;
            ASSERT_LE(sound, at + output.us(handed - before) + slackUs)
                << "seek " << seek << " to " << at << ": the sound is written ahead of what was handed over";
            if (playedFirst > firstAt) {
                ASSERT_GE(picture, at + output.us(playedFirst - firstAt) - slackUs)
                    << "seek " << seek << " to " << at << ": the picture falls behind the sound";
            }
            last = picture;
            std::this_thread::yield();
        } while (follow > 0 && playedFirst < firstAt + follow);
    };
    for (int seek = 0; (seek < 3000 || output.pulls.load() < 30000) && !HasFatalFailure(); ++seek)
        seekAndFollow(seek);
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    audio.join();
}
