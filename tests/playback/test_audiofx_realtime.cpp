// The real-time path: processing allocates nothing and takes no lock, for every processor id and
// for the rack.
#include "audiofxsettings.h"
#include "audiotestsignals.h"

#include "playback/audiofx/audioeffectrack.h"
#include "playback/audiofx/audioeffectregistry.h"

#include "support/realtimecheck.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

using namespace tovel;
using namespace tovel::test;

namespace {

// GTEST_SKIP returns from the enclosing function, so this works only in a void test body and
// belongs on its first line, before any setup runs. The caller supplies the closing semicolon.
#define SKIP_WITHOUT_REALTIME_CHECK()                                                               \
    if (!RealtimeScope::available())                                                                \
    GTEST_SKIP() << "allocations cannot be counted in a sanitizer build"

// Block lengths from 1 to 1024 frames, irregular so that every code path for short and long blocks
// (and SoundTouch's uneven output) is met.
std::vector<std::size_t> blockLengths()
{
    // The seed is a constant, so each call in a build gives the same 400 lengths. Indexes 0, 10,
    // 20 and so on are full blocks, which makes at least 40 of 1024 frames.
    std::vector<std::size_t> lengths;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(1, 1024);
    for (int i = 0; i < 400; ++i)
        lengths.push_back(i % 10 == 0 ? 1024 : pick(random));
    return lengths;
}

} // namespace

TEST(RealtimeCheck, SeesAllocationsAndLocks)
{
    // This checks the counter itself: if it saw nothing, the zero counts expected by the other
    // tests would prove nothing.
    SKIP_WITHOUT_REALTIME_CHECK();
    std::mutex mutex;
    // Through a volatile pointer, so that the compiler cannot drop the pair.
    void *(*volatile allocate)(std::size_t) = &std::malloc;
    void (*volatile release)(void *) = &std::free;
    RealtimeScope scope;
    release(allocate(64));
    { const std::lock_guard<std::mutex> lock(mutex); }
    // The counts are copied before the first expectation, because gtest may allocate when it
    // reports and that would be counted too.
    const RealtimeCounts counts = scope.counts();
    EXPECT_EQ(counts.allocations, 1);
    EXPECT_EQ(counts.releases, 1);
    EXPECT_EQ(counts.locks, 1);
}

TEST(AudioEffectRealtime, ProcessingAllocatesNothingAndTakesNoLock)
{
    SKIP_WITHOUT_REALTIME_CHECK();
    const auto lengths = blockLengths();
    // 1024 frames is the longest block that blockLengths() can give, so copying n frames stays
    // inside both buffers.
    StereoBuffer input = stereoNoise(1024, 0.5f);
    for (const QString &id : audioEffectProcessorIds()) {
        SCOPED_TRACE(id.toStdString());
        auto chain = createEffectChain(id);
        ASSERT_NE(chain, nullptr);
        chain->prepare(processSpec());
        // An id without typical settings would run on its defaults alone and could still pass,
        // hence the check that the map is not empty.
        const auto settings = typicalAudioEffectSettings().value(id);
        ASSERT_FALSE(settings.isEmpty());
        for (auto it = settings.begin(); it != settings.end(); ++it)
            chain->setParameter(it.key(), it.value());
        StereoBuffer buffer = input;

        // Counting starts only here: building, preparing and setting parameters may allocate, and
        // so may the copy of the buffer above.
        RealtimeScope scope;
        for (std::size_t n : lengths) {
            std::copy_n(input.left.begin(), n, buffer.left.begin());
            std::copy_n(input.right.begin(), n, buffer.right.begin());
            float *channels[2] = {buffer.left.data(), buffer.right.data()};
            // The block only refers to the two channel pointers and owns no samples, so the chain
            // works in place on the first n frames of the buffer.
            juce::dsp::AudioBlock<float> block(channels, 2, 0, n);
            chain->process(block);
        }
        // The reset lies inside the scope, so it has to be free of allocations and locks as well.
        chain->reset();
        // The second pass does not refill the buffer: it goes on processing what earlier blocks
        // left there.
        for (std::size_t n : lengths) {
            float *channels[2] = {buffer.left.data(), buffer.right.data()};
            juce::dsp::AudioBlock<float> block(channels, 2, 0, n);
            chain->process(block);
        }
        const RealtimeCounts counts = scope.counts();
        EXPECT_EQ(counts.allocations, 0);
        EXPECT_EQ(counts.releases, 0);
        EXPECT_EQ(counts.locks, 0);
    }
}

TEST(AudioEffectRealtime, RackProcessAndPrerollAllocateNothing)
{
    SKIP_WITHOUT_REALTIME_CHECK();
    QList<AudioEffectSpec> specs;
    for (const QString &id : audioEffectProcessorIds()) {
        AudioEffectSpec fixture;
        fixture.processorId = id;
        fixture.parameters = typicalAudioEffectSettings().value(id);
        specs << fixture;
    }
    AudioEffectRack rack;
    // One rack carries every id at once, in the order of the id list, and is configured before
    // counting starts.
    ASSERT_TRUE(rack.configure(specs, 48000));
    ASSERT_EQ(rack.chainCount(), 26);

    StereoBuffer noise = stereoNoise(6000, 0.3f);
    std::vector<float> interleaved(2 * noise.frames());
    // Frame i goes to positions 2i and 2i + 1, so frame 3 has its left sample at 6 and its right
    // one at 7.
    for (std::size_t i = 0; i < noise.frames(); ++i) {
        interleaved[2 * i] = noise.left[i];
        interleaved[2 * i + 1] = noise.right[i];
    }
    RealtimeScope scope;
    // The buffer holds 6000 frames, and std::min keeps a longer length added to this list from
    // running past its end.
    for (const int frames : {6000, 512, 1, 1024, 3000, 777}) {
        rack.preroll(interleaved.data(), std::min(frames, 6000));
        rack.process(interleaved.data(), std::min(frames, 6000));
    }
    rack.reset();
    rack.process(interleaved.data(), 6000);
    const RealtimeCounts counts = scope.counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.releases, 0);
    EXPECT_EQ(counts.locks, 0);
    for (float v : interleaved)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(AudioEffectRealtime, PitchShiftAllocatesNothingAtAnyRatio)
{
    SKIP_WITHOUT_REALTIME_CHECK();
    const auto lengths = blockLengths();
    StereoBuffer buffer = stereoNoise(1024, 0.5f);
    for (const float ratio : {0.25f, 0.6f, 1.0f, 1.9f, 4.0f}) {
        SCOPED_TRACE(ratio);
        auto chain = createEffectChain("pitch");
        chain->prepare(processSpec(44100.0));
        chain->setParameter("pitch", ratio);
        // Each round has a scope of its own, which ends before the parameter changes, so the sum
        // covers processing only. The second round runs at the inverse ratio, 4 after 0.25 for
        // example.
        long allocations = 0;
        for (int round = 0; round < 2; ++round) {
            RealtimeScope scope;
            for (std::size_t n : lengths) {
                float *channels[2] = {buffer.left.data(), buffer.right.data()};
                juce::dsp::AudioBlock<float> block(channels, 2, 0, n);
                chain->process(block);
            }
            allocations += scope.counts().allocations;
            // A new ratio while streaming, as a configure between blocks would push it.
            chain->setParameter("pitch", 1.0f / ratio);
        }
        EXPECT_EQ(allocations, 0);
    }
}
