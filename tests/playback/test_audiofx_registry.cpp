// The processor registry: the 26 ids, the processors and parameter names each builds, and lookups.
#include "audiotestsignals.h"

#include "playback/audiofx/audioeffectregistry.h"
#include "playback/audiofx/autopanprocessor.h"
#include "playback/audiofx/bandfilterprocessor.h"
#include "playback/audiofx/bitcrusherprocessor.h"
#include "playback/audiofx/chorusprocessor.h"
#include "playback/audiofx/compressorprocessor.h"
#include "playback/audiofx/crystalizerprocessor.h"
#include "playback/audiofx/deesserprocessor.h"
#include "playback/audiofx/echoprocessor.h"
#include "playback/audiofx/flangerprocessor.h"
#include "playback/audiofx/gainprocessor.h"
#include "playback/audiofx/gateprocessor.h"
#include "playback/audiofx/levelerprocessor.h"
#include "playback/audiofx/limiterprocessor.h"
#include "playback/audiofx/phaserprocessor.h"
#include "playback/audiofx/soundtouchpitchprocessor.h"
#include "playback/audiofx/stereowidenprocessor.h"
#include "playback/audiofx/threebandeqprocessor.h"
#include "playback/audiofx/tremoloprocessor.h"
#include "playback/audiofx/vibratoprocessor.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace tovel;
using namespace tovel::test;

namespace {

QString kindOf(const AudioEffectProcessor &p)
{
    if (auto *band = dynamic_cast<const BandFilterProcessor *>(&p)) {
        static const char *modes[] = {"highpass", "lowpass", "bandpass"};
        return QStringLiteral("band:%1:%2").arg(modes[int(band->mode())]).arg(band->frequency());
    }
    if (auto *crusher = dynamic_cast<const BitCrusherProcessor *>(&p))
        return QStringLiteral("crush:%1:%2")
            .arg(crusher->mode() == BitCrusherProcessor::Mode::Log ? "log" : "linear")
            .arg(crusher->bits());
    if (auto *gain = dynamic_cast<const GainProcessor *>(&p))
        return QStringLiteral("gain:%1").arg(gain->gain());
    const std::type_info &type = typeid(p);
    struct Name {
        const std::type_info &type;
        const char *name;
    };
    static const Name names[] = {
        {typeid(ThreeBandEqProcessor), "eq"},       {typeid(CompressorProcessor), "compressor"},
        {typeid(LimiterProcessor), "limiter"},      {typeid(GateProcessor), "gate"},
        {typeid(DeEsserProcessor), "deesser"},      {typeid(LevelerProcessor), "leveler"},
        {typeid(SoundTouchPitchProcessor), "pitch"}, {typeid(EchoProcessor), "echo"},
        {typeid(TremoloProcessor), "tremolo"},      {typeid(VibratoProcessor), "vibrato"},
        {typeid(FlangerProcessor), "flanger"},      {typeid(ChorusProcessor), "chorus"},
        {typeid(PhaserProcessor), "phaser"},        {typeid(AutoPanProcessor), "autopan"},
        {typeid(StereoWidenProcessor), "widen"},    {typeid(CrystalizerProcessor), "crystalizer"},
    };
    for (const Name &n : names)
        if (n.type == type)
            return QString::fromLatin1(n.name);
    return QStringLiteral("?");
}

QStringList kindsOf(const ChainProcessor &chain)
{
    QStringList kinds;
    for (const auto &child : chain.children())
        kinds << kindOf(*child);
    return kinds;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(AudioEffectRegistry, ListsTheSortedIds)
{
    const QStringList ids = audioEffectProcessorIds();
    ASSERT_EQ(ids.size(), 26);
    EXPECT_EQ(ids.mid(0, 5), (QStringList{"autopan", "bandlimit", "bitcrush", "bitcrush_log", "chorus"}));
    EXPECT_EQ(ids.mid(23), (QStringList{"vibrato", "vinyl", "walkie"}));
    EXPECT_EQ(ids, sorted(ids));
    EXPECT_TRUE(hasEffectProcessor("eq3"));
    EXPECT_FALSE(hasEffectProcessor("EQ3"));
    EXPECT_EQ(createEffectChain("EQ3"), nullptr);
    EXPECT_EQ(createEffectChain(""), nullptr);
}

TEST(AudioEffectRegistry, EachIdBuildsItsProcessorsAndNames)
{
    struct Case {
        const char *id;
        QStringList processors;
        QStringList names;
    };
    const Case cases[] = {
        {"eq3", {"eq"}, {"low", "mid", "high"}},
        {"compressor", {"compressor"}, {"threshold", "ratio", "attack", "release", "makeup"}},
        {"tape", {"compressor"}, {"threshold", "ratio", "attack", "release"}},
        {"limiter", {"limiter"}, {"drive", "ceiling"}},
        {"gate", {"gate"}, {"threshold", "ratio", "attack", "release"}},
        {"deesser", {"deesser"}, {"intensity", "amount", "frequency"}},
        {"leveler", {"leveler"}, {"strength", "peak"}},
        {"pitch", {"pitch"}, {"pitch"}},
        {"darklord", {"pitch", "echo", "crush:linear:10"}, {"pitch", "echo_delay", "echo_decay", "grit"}},
        {"tremolo", {"tremolo"}, {"rate", "freq", "depth"}},
        {"vibrato", {"vibrato"}, {"rate", "depth"}},
        {"flanger", {"flanger"}, {"speed", "rate", "delay", "depth", "regen", "mix", "phase", "invert"}},
        {"bandlimit", {"band:highpass:300", "band:lowpass:3400"}, {"low_cut", "high_cut"}},
        {"walkie", {"band:highpass:400", "band:lowpass:3000", "crush:linear:6"}, {"low_cut", "high_cut", "grit"}},
        {"megaphone", {"band:bandpass:1500", "crush:linear:8"}, {"center", "width", "grit"}},
        {"underwater", {"band:lowpass:500", "chorus"}, {"cutoff", "wet", "motion"}},
        {"muffled", {"band:lowpass:800", "gain:1"}, {"cutoff", "gain"}},
        {"bitcrush", {"crush:linear:8"}, {"bits", "samples", "mix"}},
        {"bitcrush_log", {"crush:log:8"}, {"bits", "samples", "mix"}},
        {"vinyl", {"band:highpass:200", "band:lowpass:6000", "vibrato"}, {"highpass", "lowpass", "wobble", "flutter"}},
        {"crystalizer", {"crystalizer"}, {"intensity", "colors"}},
        {"echo", {"echo"}, {"delay", "decay", "in_gain", "out_gain"}},
        {"chorus", {"chorus"}, {"in_gain", "out_gain", "delay", "decay", "speed", "depth"}},
        {"phaser", {"phaser"}, {"in_gain", "out_gain", "delay", "decay", "speed"}},
        {"autopan", {"autopan"}, {"rate", "amount", "level_in", "level_out"}},
        {"stereowiden", {"widen"}, {"delay", "feedback", "crossfeed", "drymix"}},
    };
    QStringList covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        auto chain = createEffectChain(c.id);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(kindsOf(*chain), c.processors);
        EXPECT_EQ(sorted(chain->parameterNames()), sorted(c.names));
        covered << c.id;
    }
    EXPECT_EQ(sorted(covered), audioEffectProcessorIds());
}

TEST(AudioEffectRegistry, OnlyThePitchIdsAddLatency)
{
    SoundTouchPitchProcessor reference;
    reference.prepare(processSpec());
    for (const QString &id : audioEffectProcessorIds()) {
        auto chain = createEffectChain(id);
        chain->prepare(processSpec());
        const bool pitched = id == "pitch" || id == "darklord";
        EXPECT_EQ(chain->getLatencySamples(), pitched ? reference.getLatencySamples() : 0) << id.toStdString();
    }
}

TEST(AudioEffectRegistry, ChainsAreIndependent)
{
    auto first = createEffectChain("muffled");
    auto second = createEffectChain("muffled");
    first->setParameter("gain", 0.0f);
    EXPECT_EQ(dynamic_cast<GainProcessor &>(*first->children()[1]).gain(), 0.0f);
    EXPECT_EQ(dynamic_cast<GainProcessor &>(*second->children()[1]).gain(), 1.0f);
}

TEST(AudioEffectRegistry, NamesNotBoundChangeNothing)
{
    auto run = [](std::initializer_list<std::pair<const char *, float>> values) {
        auto chain = createEffectChain("walkie");
        chain->prepare(processSpec());
        for (const auto &[name, value] : values)
            chain->setParameter(name, value);
        chain->reset();
        StereoBuffer buffer = stereoNoise(4800);
        runBlocks(*chain, buffer);
        return buffer.left;
    };
    const auto plain = run({});
    EXPECT_EQ(run({{"mix", 1.0f}, {"bits", 1.0f}, {"Grit", 1.0f}}), plain);
    EXPECT_NE(run({{"grit", 1.0f}}), plain);
}

TEST(AudioEffectRegistry, TapeTakesItsThresholdAsALinearLevel)
{
    // A linear 0.1 is -20 dB: with ratio 4 a 0 dB tone comes out near -15 dB, as with the compressor.
    auto level = [](const char *id, float threshold) {
        auto chain = createEffectChain(id);
        chain->prepare(processSpec());
        chain->setParameter("threshold", threshold);
        chain->setParameter("ratio", 4.0f);
        chain->reset();
        const auto frames = std::size_t(0.6 * kRate);
        StereoBuffer buffer = stereoSine(1000.0, 1.0, frames);
        runBlocks(*chain, buffer);
        return toDecibels(amplitudeAt(buffer.left, 1000.0, frames / 2, frames));
    };
    const double tape = level("tape", 0.1f);
    EXPECT_NEAR(tape, level("compressor", -20.0f), 0.01);
    EXPECT_NEAR(tape, -15.0, 1.0);
    // A level of 0 counts as 1e-5 (-100 dB) rather than minus infinity.
    EXPECT_TRUE(std::isfinite(level("tape", 0.0f)));
}
