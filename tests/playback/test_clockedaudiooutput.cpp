// The sound side of a player over the private sound server's null output, with a source slower to
// start than the output waits for: the run is played from its first frame once the source has it,
// and the clock holds at the run's start meanwhile.
#include "playback/clockedaudiooutput.h"
#include "playback/playbackclock.h"
#include "support/eventwait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

using tovel::TimeUs;
using namespace tovel::test;

namespace {

constexpr int kRate = 48000;

// Each frame of the source is 1 + its time in seconds, so that a frame handed to the output says
// where it came from (and is never silence).
float rampAt(TimeUs startUs, int frame)
{
    return float(1.0 + double(startUs) / 1e6 + double(frame) / kRate);
}

} // namespace

TEST(ClockedAudioOutput, ARunWhoseSourceIsSlowToStartIsHeardFromItsFirstFrame)
{
    struct Case {
        const char *name;
        TimeUs playFromUs;
        TimeUs runUs;      // where the run with the slow source starts: the play, or a seek from it
        TimeUs heldFromUs; // the source holds every block from here until it is let go
    };
    const Case cases[] = {
        {"a play", 1000000, 1000000, 0},
        {"a seek while playing", 0, 2000000, 2000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> letGo{false};
        std::mutex mutex;
        std::vector<float> handed; // the left channel of every block handed to the output
        PlaybackClock clock;
        ClockedAudioOutput output(
            clock,
            [&](TimeUs startUs, int frames, int, float *out) {
                if (startUs >= c.heldFromUs)
                    letGo.wait(false);
                for (int i = 0; i < frames; ++i)
                    out[2 * i] = out[2 * i + 1] = rampAt(startUs, i);
            },
            QStringLiteral("SlowSourceMix"), QStringLiteral("SlowSourceOut"));
        output.setTap([&](const float *interleaved, int frames, int) {
            const std::lock_guard<std::mutex> lock(mutex);
            for (int i = 0; i < frames; ++i)
                handed.push_back(interleaved[2 * i]);
        });
        const auto handedSize = [&] {
            const std::lock_guard<std::mutex> lock(mutex);
            return handed.size();
        };
        // Lets the source go on every way out, before the output's threads are waited for.
        struct LetGo {
            std::atomic<bool> &flag;
            ~LetGo()
            {
                flag.store(true);
                flag.notify_all();
            }
        } letGoAtEnd{letGo};

        clock.reset(c.playFromUs, kRate);
        output.start(c.playFromUs, kRate);
        if (c.runUs != c.playFromUs) {
            ASSERT_TRUE(waitUntil([&] { return handedSize() >= std::size_t(kRate / 10); }, 10000))
                << "the sound before the seek";
            output.seek(c.runUs);
        }
        const std::size_t runFrom = handedSize();
        // A tenth of a second of silence handed over while the source holds.
        ASSERT_TRUE(waitUntil([&] { return handedSize() >= runFrom + kRate / 10; }, 10000));
        EXPECT_EQ(clock.position(), c.runUs) << "the position while nothing of the run is heard";
        EXPECT_EQ(clock.framePosition(), c.runUs) << "the next block is still the run's first";

        letGo.store(true);
        letGo.notify_all();
        std::size_t first = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::lock_guard<std::mutex> lock(mutex);
                for (std::size_t i = runFrom; i < handed.size(); ++i)
                    if (handed[i] != 0.0f) {
                        first = i;
                        return true;
                    }
                return false;
            },
            10000))
            << "the source's sound";
        output.stop();
        EXPECT_FLOAT_EQ(handed[first], rampAt(c.runUs, 0)) << "the first frame handed over after the silence";
    }
}
