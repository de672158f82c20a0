// The effect chain: signal order, parameter binding by name, latency and reset.
#include "audiotestsignals.h"

#include "playback/audiofx/bitcrusherprocessor.h"
#include "playback/audiofx/chainprocessor.h"
#include "playback/audiofx/echoprocessor.h"
#include "playback/audiofx/gainprocessor.h"
#include "playback/audiofx/soundtouchpitchprocessor.h"

#include <gtest/gtest.h>

using namespace tovel;
using namespace tovel::test;

TEST(ChainProcessor, EmptyChainPassesAudioAndHasNoLatency)
{
    ChainProcessor chain;
    chain.prepare(processSpec());
    // The chain works on this buffer in place, so the copy in the next line has to be taken before
    // runBlocks. The comparison is exact: a single rounded sample fails it.
    StereoBuffer buffer = stereoNoise(3000);
    const StereoBuffer original = buffer;
    runBlocks(chain, buffer, 700);
    EXPECT_EQ(buffer.left, original.left);
    EXPECT_EQ(buffer.right, original.right);
    EXPECT_EQ(chain.getLatencySamples(), 0);
}

TEST(ChainProcessor, ChildrenRunInTheOrderTheyWereAdded)
{
    // A half gain and a one-bit crusher do not commute: 0.8 halved rounds to 0, 0.8 crushed is 1.
    auto run = [](bool gainFirst) {
        ChainProcessor chain;
        if (gainFirst)
            chain.add<GainProcessor>(0.5f);
        auto *crusher = chain.add<BitCrusherProcessor>(BitCrusherProcessor::Mode::Linear, 1.0f);
        // The crusher starts with a mix of 0. Without this line it would pass its input through,
        // and both orders would give 0.8 x 0.5 = 0.4.
        crusher->setMix(1.0f);
        if (!gainFirst)
            chain.add<GainProcessor>(0.5f);
        chain.prepare(processSpec());
        StereoBuffer buffer(64, 0.8f);
        runBlocks(chain, buffer);
        return buffer.left.back();
    };
    EXPECT_FLOAT_EQ(run(true), 0.0f);
    EXPECT_FLOAT_EQ(run(false), 0.5f);
}

TEST(ChainProcessor, ParametersReachOnlyTheirBoundSetter)
{
    ChainProcessor chain;
    auto *first = chain.add<GainProcessor>(1.0f);
    auto *second = chain.add<GainProcessor>(1.0f);
    chain.bind(QStringLiteral("level"), first, &GainProcessor::setGain);
    chain.bind(QStringLiteral("level"), second, &GainProcessor::setGain); // replaces the first binding
    int converted = 0;
    // A binding may also be any callable, which can convert the value on its way. This one holds
    // converted by reference, so it must not be called once that local is gone.
    chain.bindParameter(QStringLiteral("count"), [&converted](float v) { converted = int(v) * 2; });

    chain.setParameter(QStringLiteral("level"), 0.25f);
    // No audio has run, so gain() has to report the value that was set, not one still gliding. A
    // first gain of 0.25 would mean that the old binding had survived.
    EXPECT_FLOAT_EQ(first->gain(), 1.0f);
    EXPECT_FLOAT_EQ(second->gain(), 0.25f);

    // Unmatched names are ignored without an error; 9 equals no expected gain, so a stray match
    // would show.
    chain.setParameter(QStringLiteral("Level"), 9.0f);  // names are case-sensitive
    chain.setParameter(QStringLiteral("unknown"), 9.0f);
    EXPECT_FLOAT_EQ(first->gain(), 1.0f);
    EXPECT_FLOAT_EQ(second->gain(), 0.25f);

    chain.setParameter(QStringLiteral("count"), 3.0f);
    EXPECT_EQ(converted, 6);
}

TEST(ChainProcessor, LatencyIsTheSumOfTheChildren)
{
    ChainProcessor chain;
    auto *pitch = chain.add<SoundTouchPitchProcessor>();
    chain.add<EchoProcessor>();
    chain.prepare(processSpec());
    // Without this check the sum below would also hold if every child reported 0. The echo is
    // expected to add nothing.
    EXPECT_GT(pitch->getLatencySamples(), 0);
    EXPECT_EQ(chain.getLatencySamples(), pitch->getLatencySamples());
}

TEST(ChainProcessor, ResetJumpsSmoothedValuesToTheirTarget)
{
    ChainProcessor chain;
    auto *gain = chain.add<GainProcessor>(1.0f);
    chain.prepare(processSpec());

    gain->setGain(0.0f);
    StereoBuffer ramp(960, 1.0f);
    runBlocks(chain, ramp);
    // A linear 20 ms ramp: half-way after 480 samples at 48 kHz, at the target after 960.
    EXPECT_NEAR(ramp.left[479], 0.5f, 0.01f);
    EXPECT_NEAR(ramp.left[959], 0.0f, 1e-6f);

    // The ramp has just ended at 0, so without the reset the first sample would still be close to
    // 0 and climb over the next 20 ms.
    gain->setGain(1.0f);
    chain.reset();
    StereoBuffer after(16, 1.0f);
    runBlocks(chain, after);
    EXPECT_FLOAT_EQ(after.left.front(), 1.0f);
}
