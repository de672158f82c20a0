// The per-clip rack: rebuilds keyed on its signature, parameter pushes, slicing, preroll and tail.
#include "audiotestsignals.h"

#include "playback/audiofx/audioeffectrack.h"
#include "playback/audiofx/audioeffectregistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using namespace tovel;
using namespace tovel::test;

namespace {

AudioEffectSpec spec(const QString &id, QMap<QString, float> parameters = {}, int prerollMs = 0)
{
    AudioEffectSpec s;
    s.processorId = id;
    s.prerollMs = prerollMs;
    s.parameters = std::move(parameters);
    return s;
}

// An echo of one full-level repeat after 10 ms (480 frames at 48 kHz).
AudioEffectSpec shortEcho(float decay = 1.0f)
{
    return spec("echo", {{"delay", 10.0f}, {"decay", decay}});
}

std::vector<float> interleavedImpulse(int frames, int at = 0)
{
    std::vector<float> buffer(2 * std::size_t(frames), 0.0f);
    buffer[2 * std::size_t(at)] = buffer[2 * std::size_t(at) + 1] = 1.0f;
    return buffer;
}

std::vector<float> interleave(const StereoBuffer &buffer)
{
    std::vector<float> out(2 * buffer.frames());
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        out[2 * i] = buffer.left[i];
        out[2 * i + 1] = buffer.right[i];
    }
    return out;
}

} // namespace

TEST(AudioEffectRack, ConfiguringTheSameListKeepsTheChains)
{
    AudioEffectRack rack;
    ASSERT_TRUE(rack.configure({shortEcho()}, 48000));
    EXPECT_EQ(rack.signature(), "48000|echo");

    // An impulse goes in; its repeat is still due when the same list is configured again.
    std::vector<float> first = interleavedImpulse(240);
    rack.process(first.data(), 240);
    ASSERT_TRUE(rack.configure({shortEcho(0.5f)}, 48000));
    std::vector<float> second(2 * 480, 0.0f);
    rack.process(second.data(), 480);
    // The pushed decay glides from 1 towards 0.5 over 20 ms: the repeat is between the two.
    EXPECT_GT(second[2 * 240], 0.5f);
    EXPECT_LT(second[2 * 240], 1.0f);

    // A list edited after it was configured is pushed again, also when it is the same variable.
    QList<AudioEffectSpec> list{shortEcho(0.5f)};
    ASSERT_TRUE(rack.configure(list, 48000));
    list[0].parameters["decay"] = 0.0f;
    ASSERT_TRUE(rack.configure(list, 48000));
    rack.reset();
    std::vector<float> third = interleavedImpulse(600);
    rack.process(third.data(), 600);
    EXPECT_EQ(third[2 * 480], 0.0f) << "no repeat at decay 0";
}

TEST(AudioEffectRack, RebuildsOnANewRateOrList)
{
    struct Case {
        QList<AudioEffectSpec> next;
        int rate;
        QString signature;
    };
    const Case cases[] = {
        {{shortEcho()}, 44100, "44100|echo"},
        {{shortEcho(), spec("nosuch")}, 48000, "48000|echo|nosuch"},
        {{spec("eq3"), shortEcho()}, 48000, "48000|eq3|echo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signature.toStdString());
        AudioEffectRack rack;
        ASSERT_TRUE(rack.configure({shortEcho(), spec("other")}, 48000));
        std::vector<float> first = interleavedImpulse(240);
        rack.process(first.data(), 240);
        ASSERT_TRUE(rack.configure(c.next, c.rate));
        EXPECT_EQ(rack.signature(), c.signature);
        // Fresh chains: the pending repeat is gone.
        std::vector<float> second(2 * 1000, 0.0f);
        rack.process(second.data(), 1000);
        EXPECT_EQ(peakOf(second, 0, second.size()), 0.0);
    }
}

TEST(AudioEffectRack, UnregisteredIdsAreLeftOut)
{
    AudioEffectRack rack;
    EXPECT_FALSE(rack.configure({spec("nosuch"), spec("Echo")}, 48000));
    EXPECT_EQ(rack.tailSamples(), 0);
    EXPECT_EQ(rack.chainCount(), 0);
    std::vector<float> buffer = interleave(stereoNoise(300));
    const std::vector<float> original = buffer;
    rack.process(buffer.data(), 300);
    EXPECT_EQ(buffer, original);

    // Chains and specs stay paired past an unregistered id: the gain goes to the muffled chain.
    ASSERT_TRUE(rack.configure({spec("nosuch", {{"gain", 0.0f}}), spec("muffled", {{"gain", 0.5f}, {"cutoff", 20000.0f}})},
                               48000));
    EXPECT_EQ(rack.chainCount(), 1);
    StereoBuffer tone = stereoSine(100.0, 0.5, 9600);
    std::vector<float> mixed = interleave(tone);
    rack.process(mixed.data(), 9600);
    std::vector<float> left(9600);
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = mixed[2 * i];
    EXPECT_NEAR(amplitudeAt(left, 100.0, 4800, 9600), 0.25, 0.005);
}

TEST(AudioEffectRack, EmptyListOrRateUnconfigures)
{
    for (const int rate : {48000, 0}) {
        AudioEffectRack rack;
        ASSERT_TRUE(rack.configure({shortEcho()}, 48000));
        rack.setPosition(1234);
        const QList<AudioEffectSpec> specs = rate > 0 ? QList<AudioEffectSpec>{} : QList<AudioEffectSpec>{shortEcho()};
        EXPECT_FALSE(rack.configure(specs, rate));
        EXPECT_EQ(rack.chainCount(), 0);
        EXPECT_EQ(rack.signature(), QString());
        EXPECT_EQ(rack.position(), -1);
        EXPECT_EQ(rack.tailSamples(), 0);
    }
}

TEST(AudioEffectRack, TailIsTheLongestPrerollOrTheLatency)
{
    AudioEffectRack echo;
    echo.configure({spec("echo", {}, 1500)}, 48000);
    EXPECT_EQ(echo.tailSamples(), 72000);

    auto pitchChain = createEffectChain("pitch");
    pitchChain->prepare(processSpec());
    const int latency = pitchChain->getLatencySamples();
    ASSERT_GT(latency, 0);
    AudioEffectRack pitch;
    pitch.configure({spec("pitch")}, 48000);
    EXPECT_EQ(pitch.tailSamples(), latency);

    // Latencies add up; a longer preroll wins over them.
    AudioEffectRack both;
    both.configure({spec("pitch"), spec("darklord", {}, 10)}, 48000);
    EXPECT_EQ(both.tailSamples(), 2 * latency);
    both.configure({spec("pitch"), spec("darklord", {}, 1000)}, 48000);
    EXPECT_EQ(both.tailSamples(), 2 * latency) << "not recomputed without a rebuild";
    AudioEffectRack longer;
    longer.configure({spec("pitch"), spec("echo", {}, 1000)}, 44100);
    EXPECT_EQ(longer.tailSamples(), 44100);
}

TEST(AudioEffectRack, TailStaysWithinTenSecondsOfPrerollAndWithinInt)
{
    const struct {
        int prerollMs;
        int sampleRate;
        int expected;
    } cases[] = {
        {10000, 48000, 480000},
        {std::numeric_limits<int>::max(), 48000, 480000},
        {-500, 48000, 0},
        {std::numeric_limits<int>::min(), 48000, 0},
        // Ten seconds at a rate this high are more frames than an int holds.
        {10000, 300000000, std::numeric_limits<int>::max()},
    };
    for (const auto &c : cases) {
        AudioEffectRack rack;
        ASSERT_TRUE(rack.configure({spec("autopan", {}, c.prerollMs)}, c.sampleRate));
        EXPECT_EQ(rack.tailSamples(), c.expected) << c.prerollMs << " ms at " << c.sampleRate;
    }
}

TEST(AudioEffectRack, ChainsRunWithDenormalsFlushedToZero)
{
#if defined(__SSE__)
    // Filter states, envelope followers and feedback paths decay towards zero in silence and would
    // linger as denormal numbers, each costing many times a normal sample's work. Processing and
    // preroll run with denormals flushed: numbers that small, fed straight in, come out as zero.
    // The calling thread here keeps denormals (Debian's SoundTouch library turns flushing on for
    // the threads of any process loading it, which must not be what the rack relies on).
    constexpr unsigned flushBits = 0x8040u; // flush-to-zero and denormals-are-zero
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved & ~flushBits);
    const auto denormalsIn = [](const std::vector<float> &samples) {
        return std::count_if(samples.begin(), samples.end(), [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; });
    };
    std::vector<float> tiny(2 * 4096);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(1e-42f, 1e-39f);
    for (float &v : tiny)
        v = (random() & 1) ? uniform(random) : -uniform(random);
    EXPECT_EQ(denormalsIn(tiny), std::ptrdiff_t(tiny.size()));

    for (const QString &id : audioEffectProcessorIds()) {
        AudioEffectRack rack;
        ASSERT_TRUE(rack.configure({spec(id)}, 48000)) << id.toStdString();
        std::vector<float> block = tiny;
        rack.process(block.data(), 4096);
        EXPECT_EQ(denormalsIn(block), 0) << id.toStdString();
        EXPECT_EQ(_mm_getcsr() & flushBits, 0u) << "the caller's mode is restored after " << id.toStdString();
    }

    // A repeat of what the preroll saw: flushed on its way into the echo's line.
    AudioEffectRack echo;
    ASSERT_TRUE(echo.configure({shortEcho(0.75f)}, 48000));
    std::vector<float> history = tiny;
    echo.preroll(history.data(), 480);
    std::vector<float> audible(2 * 480, 0.0f);
    echo.process(audible.data(), 480);
    EXPECT_EQ(denormalsIn(audible), 0);
    _mm_setcsr(saved);
#else
    GTEST_SKIP() << "checks the SSE floating-point mode";
#endif
}

TEST(AudioEffectRack, ProcessesLongRequestsInSlicesOf1024Frames)
{
    // SoundTouch's output depends on how the input is cut into blocks, so matching a reference fed
    // 1024, 1024 and 452 frames shows the slicing; the equaliser before it sees the same slices.
    const QList<AudioEffectSpec> specs = {spec("eq3", {{"low", 6.0f}}), spec("darklord", {{"pitch", 0.8f}})};
    AudioEffectRack rack;
    ASSERT_TRUE(rack.configure(specs, 48000));

    std::vector<std::unique_ptr<ChainProcessor>> reference;
    for (const AudioEffectSpec &s : specs) {
        auto chain = createEffectChain(s.processorId);
        chain->prepare(processSpec());
        for (auto it = s.parameters.begin(); it != s.parameters.end(); ++it)
            chain->setParameter(it.key(), it.value());
        chain->reset();
        reference.push_back(std::move(chain));
    }

    StereoBuffer input = stereoNoise(2500 * 8);
    std::vector<float> interleaved = interleave(input);
    StereoBuffer expected = input;
    for (int request = 0; request < 8; ++request) {
        rack.process(interleaved.data() + 2 * 2500 * request, 2500);
        for (const std::size_t start : {std::size_t(0), std::size_t(1024), std::size_t(2048)}) {
            const std::size_t offset = 2500 * std::size_t(request) + start;
            const std::size_t n = std::min<std::size_t>(1024, 2500 - start);
            float *channels[2] = {expected.left.data() + offset, expected.right.data() + offset};
            juce::dsp::AudioBlock<float> block(channels, 2, 0, n);
            for (auto &chain : reference)
                chain->process(block);
        }
    }
    EXPECT_EQ(interleaved, interleave(expected));
}

TEST(AudioEffectRack, PrerollWarmsTheChainsAndLeavesTheInput)
{
    AudioEffectRack rack;
    ASSERT_TRUE(rack.configure({shortEcho(0.75f)}, 48000));
    const std::vector<float> history = interleavedImpulse(480);
    std::vector<float> copy = history;
    rack.preroll(copy.data(), 480);
    EXPECT_EQ(copy, history);

    // The impulse heard during the preroll repeats at the first audible frame.
    std::vector<float> audible(2 * 100, 0.0f);
    rack.process(audible.data(), 100);
    EXPECT_FLOAT_EQ(audible[0], 0.75f);
    EXPECT_FLOAT_EQ(audible[1], 0.75f);
}

TEST(AudioEffectRack, ResetKeepsChainsAndClearsState)
{
    AudioEffectRack rack;
    ASSERT_TRUE(rack.configure({shortEcho()}, 48000));
    rack.setPosition(96000);
    EXPECT_EQ(rack.position(), 96000);
    std::vector<float> first = interleavedImpulse(240);
    rack.process(first.data(), 240);
    rack.reset();
    EXPECT_EQ(rack.position(), -1);
    EXPECT_EQ(rack.chainCount(), 1);
    EXPECT_EQ(rack.signature(), "48000|echo");
    std::vector<float> second(2 * 1000, 0.0f);
    rack.process(second.data(), 1000);
    EXPECT_EQ(peakOf(second, 0, second.size()), 0.0) << "the pending repeat was cleared";

    // Null buffers and empty requests are ignored.
    rack.process(nullptr, 100);
    rack.preroll(nullptr, 100);
    rack.process(second.data(), 0);
}

// Projects run at 8 kHz up to 384 kHz; every processor must take each of those rates (SoundTouch
// throws above 192 kHz, which once took the program down) and give finite samples there.
TEST(AudioEffectRack, EveryProcessorRunsAtEveryProjectRate)
{
    for (const int rate : {8000, 48000, 192000, 200000, 384000}) {
        for (const QString &id : audioEffectProcessorIds()) {
            SCOPED_TRACE(id.toStdString() + " at " + std::to_string(rate));
            AudioEffectRack rack;
            ASSERT_TRUE(rack.configure({spec(id)}, rate));
            std::vector<float> samples = interleave(stereoSine(1000.0, 0.5, 4096, rate));
            rack.process(samples.data(), 4096);
            EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return std::isfinite(s); }));
        }
    }
}
