// The read-ahead between a sound source and an audio output: reads continue without a lost or
// repeated frame, a seek restarts the source where the reader went, a slow source costs only the
// frames that came too late, and the reader's side allocates nothing and takes no lock.
#include "mixtestutil.h"

#include "playback/audioreadahead.h"
#include "playback/timelineaudiomixer.h"
#include "support/eventwait.h"
#include "support/realtimecheck.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tovel;
using namespace tovel::test;

namespace {

// The frame number that a time falls on (times are frame starts, truncated to microseconds).
qint64 frameOf(TimeUs us, int rate = kMixRate)
{
    return (us * rate + 999999) / 1000000;
}

// A source whose every sample is its own frame number: what arrives tells where it came from.
void numberedSource(TimeUs startUs, int frames, int rate, float *out)
{
    const qint64 first = frameOf(startUs, rate);
    for (int i = 0; i < frames; ++i)
        out[2 * i] = out[2 * i + 1] = float(first + i);
}

// Reads `frames` frames from startUs in blocks, as an output pulling through a clock would, each
// block once the producer has made it (the time an output leaves between its blocks; on a busy
// machine the producer may need more).
std::vector<float> readBlocks(AudioReadAhead &readAhead, TimeUs startUs, int frames, int block,
                              int *fromSource = nullptr)
{
    std::vector<float> out(2 * std::size_t(frames));
    int got = 0;
    for (int done = 0; done < frames; done += block) {
        const int n = std::min(block, frames - done);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (readAhead.bufferedFrames() < n && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        got += readAhead.read(startUs + TimeUs(done) * 1000000 / kMixRate, n, out.data() + 2 * done);
    }
    if (fromSource)
        *fromSource = got;
    return out;
}

} // namespace

TEST(AudioReadAhead, ReadsContinueFrameByFrame)
{
    for (const int block : {441, 960, 1024, 1600, 4096}) {
        SCOPED_TRACE(block);
        AudioReadAhead readAhead(numberedSource, "TestReadAhead");
        const TimeUs startUs = 1234567;
        readAhead.start(startUs, kMixRate);
        EXPECT_GE(readAhead.bufferedFrames(), 4096) << "start waits for the first frames";
        int fromSource = 0;
        const std::vector<float> out = readBlocks(readAhead, startUs, 48000, block, &fromSource);
        EXPECT_EQ(fromSource, 48000);
        const qint64 first = frameOf(startUs);
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ(out[2 * i], float(first + i)) << "frame " << i;
        EXPECT_EQ(readAhead.underruns(), 0u);
    }
}

TEST(AudioReadAhead, AReadFurtherOnDropsExactlyTheFramesSkipped)
{
    // An output that fell behind asks for a later time than the last read ended at: what lies
    // between is dropped and the read starts on the very frame of its time, at every rate.
    struct Case {
        int rate;
        int skip; // frames between the end of the first read and the start of the second
    };
    const Case cases[] = {{48000, 97}, {48000, 1000}, {48000, 4000}, {44100, 1000}, {44100, 333}, {96000, 2500},
                          {192000, 1001}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.skip << " frames skipped");
        AudioReadAhead readAhead(numberedSource, "TestReadAhead");
        readAhead.start(0, k.rate);
        const int block = 1024;
        ASSERT_TRUE(waitUntil([&] { return readAhead.bufferedFrames() >= 2 * block + k.skip; }, 10000));
        std::vector<float> out(2 * block);
        ASSERT_EQ(readAhead.read(0, block, out.data()), block);
        EXPECT_EQ(out[0], 0.0f);
        const qint64 next = block + k.skip;
        ASSERT_EQ(readAhead.read(next * 1000000 / k.rate, block, out.data()), block);
        EXPECT_EQ(out[0], float(next));
        EXPECT_EQ(out[2 * (block - 1)], float(next + block - 1));
        // And the next read continues from there.
        ASSERT_TRUE(waitUntil([&] { return readAhead.bufferedFrames() >= block; }, 10000));
        ASSERT_EQ(readAhead.read((next + block) * 1000000 / k.rate, block, out.data()), block);
        EXPECT_EQ(out[0], float(next + block));
        EXPECT_EQ(readAhead.underruns(), 0u);
    }
}

TEST(AudioReadAhead, SeekRestartsTheSourceWhereTheReaderWent)
{
    AudioReadAhead readAhead(numberedSource, "TestReadAhead");
    readAhead.start(0, kMixRate);
    readBlocks(readAhead, 0, 10000, 1000);
    for (const TimeUs jump : {5 * kSecond, 2 * kSecond}) {
        SCOPED_TRACE(jump);
        // The first block after the jump is silence while the source starts just after it; a
        // read there gets the sound of that place as soon as the source has it (an output that
        // pulls on while it starts gets silence or what is left of the sound of its times; see
        // the slow source).
        std::vector<float> block(2 * 1000, 7.0f);
        qint64 frames = frameOf(jump);
        EXPECT_EQ(readAhead.read(jump, 1000, block.data()), 0);
        EXPECT_EQ(peakOf(block, 0, block.size()), 0.0);
        frames += 1000;
        int got = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                got = readAhead.read(frames * 1000000 / kMixRate, 1000, block.data());
                return got > 0;
            },
            10000));
        ASSERT_EQ(got, 1000) << "the source makes whole blocks";
        EXPECT_EQ(block[0], float(frames));
        frames += 1000;
        int fromSource = 0;
        const std::vector<float> out = readBlocks(readAhead, frames * 1000000 / kMixRate, 5000, 1000, &fromSource);
        EXPECT_EQ(fromSource, 5000);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(out[2 * i], float(frames + i)) << i;
    }
}

TEST(AudioReadAhead, SlowSourceCostsOnlyTheLateFrames)
{
    // Once slowed, the source makes one block for every two blocks the reader has taken: it falls
    // behind however the machine schedules the two threads.
    std::atomic<bool> slow{false};
    std::atomic<bool> finished{false};
    std::atomic<int> reads{0};
    int made = 0; // the producer's
    AudioReadAhead readAhead(
        [&](TimeUs startUs, int frames, int rate, float *out) {
            if (slow.load()) {
                ++made;
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!finished.load() && reads.load() < 2 * made && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            numberedSource(startUs, frames, rate, out);
        },
        "TestReadAhead");
    readAhead.start(0, kMixRate);
    ASSERT_TRUE(waitUntil([&] { return readAhead.bufferedFrames() >= 4096; }, 10000)) << "the first frames";
    slow = true;
    // The reader takes frames at an output's pace, faster than the source makes them: some reads
    // come up short, but whatever arrives is the sound of the time asked for.
    const int frames = 48000;
    std::vector<float> out(2 * frames);
    int got = 0;
    for (int done = 0; done < frames; done += 1024) {
        const int n = std::min(1024, frames - done);
        got += readAhead.read(TimeUs(done) * 1000000 / kMixRate, n, out.data() + 2 * done);
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finished = true;
    EXPECT_LT(got, frames);
    EXPECT_GT(readAhead.underruns(), 0u);
    int checked = 0;
    for (int i = 0; i < frames; ++i) {
        if (out[2 * i] == 0.0f)
            continue;
        ASSERT_EQ(out[2 * i], float(i)) << "frame " << i;
        ++checked;
    }
    EXPECT_EQ(checked, got - 1) << "every frame but frame 0 (whose number is 0) checked";
}

TEST(AudioReadAhead, StartAtAnotherRate)
{
    AudioReadAhead readAhead(numberedSource, "TestReadAhead");
    readAhead.start(0, kMixRate);
    readBlocks(readAhead, 0, 4096, 1024);
    readAhead.stop();
    readAhead.start(kSecond, 44100);
    std::vector<float> out(2 * 1024);
    ASSERT_EQ(readAhead.read(kSecond, 1024, out.data()), 1024);
    EXPECT_EQ(out[0], 44100.0f);
}

TEST(AudioReadAhead, ReaderAllocatesNothingAndTakesNoLock)
{
    if (!RealtimeScope::available())
        GTEST_SKIP() << "allocations cannot be counted in a sanitizer build";
    // The real mixer behind it: decoding, retiming and an effect-free mix on the producer's side.
    const QString sine = audioFixture("sine", 10.0, "wav");
    Clip retimed = mediaClip("a", sine, 0, 8 * kSecond);
    retimed.speed = 0.75;
    TimelineAudioMixer mixer;
    mixer.setProject(snapshotOf({trackOf(TrackType::Audio, {mediaClip("b", sine, 0, 8 * kSecond), retimed})}));
    AudioReadAhead readAhead([&mixer](TimeUs s, int n, int rate, float *out) { mixer.mixTimeline(s, n, rate, out); },
                             "TestReadAhead");
    readAhead.start(0, kMixRate);
    std::vector<float> out(2 * 1024);
    TimeUs t = 0;
    qint64 frames = 0;
    int got = 0;
    RealtimeScope scope;
    for (int i = 0; i < 200; ++i) {
        const int n = (i % 4 + 1) * 256;
        got += readAhead.read(t, n, out.data());
        frames += n;
        t = frames * 1000000 / kMixRate;
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(n) * 1000000 / kMixRate));
    }
    const RealtimeCounts counts = scope.counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
    EXPECT_GT(got, frames * 9 / 10) << "and the sound arrived in time";
}
