// The processor registry: the 26 ids, the processors and parameter names each builds, and lookups.
#include "audiofxsettings.h"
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

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace tovel;
using namespace tovel::test;

namespace {

// Turns a processor into a short text that the table of expected chains can be compared with.
// Three types add the settings they were built with, since one class serves several ids there: a
// high-pass at 300 Hz gives "band:highpass:300", a logarithmic crusher of 8 bits "crush:log:8".
QString kindOf(const AudioEffectProcessor &p)
{
    if (auto *band = dynamic_cast<const BandFilterProcessor *>(&p)) {
        // The mode is used as an index, so these names must stand in the order of the enum values,
        // and a mode added there needs a name here.
        static const char *modes[] = {"highpass", "lowpass", "bandpass"};
        return QStringLiteral("band:%1:%2").arg(modes[int(band->mode())]).arg(band->frequency());
    }
    if (auto *crusher = dynamic_cast<const BitCrusherProcessor *>(&p))
        return QStringLiteral("crush:%1:%2")
            .arg(crusher->mode() == BitCrusherProcessor::Mode::Log ? "log" : "linear")
            .arg(crusher->bits());
    if (auto *gain = dynamic_cast<const GainProcessor *>(&p))
        return QStringLiteral("gain:%1").arg(gain->gain());
    // The reference is to a polymorphic base, so typeid gives the type of the object itself. The
    // match is exact: a class derived from one in the table would not be found.
    const std::type_info &type = typeid(p);
    // Holding a reference is fine here, as type_info objects live until the program ends.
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
    // No row of the expected chains contains "?", so a processor type missing from the table fails
    // the comparison instead of passing unnoticed.
    return QStringLiteral("?");
}

// Keeps the order of the children, so a chain with the right processors in the wrong order does
// not match.
QStringList kindsOf(const ChainProcessor &chain)
{
    QStringList kinds;
    for (const auto &child : chain.children())
        kinds << kindOf(*child);
    return kinds;
}

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(AudioEffectRegistry, ListsTheSortedIds)
{
    const QStringList ids = audioEffectProcessorIds();
    // The size is asserted first because the slices below count on it: mid(23) of 26 ids is
    // exactly the last three.
    ASSERT_EQ(ids.size(), 26);
    EXPECT_EQ(ids.mid(0, 5), (QStringList{"autopan", "bandlimit", "bitcrush", "bitcrush_log", "chorus"}));
    EXPECT_EQ(ids.mid(23), (QStringList{"vibrato", "vinyl", "walkie"}));
    EXPECT_EQ(ids, sorted(ids));
    EXPECT_TRUE(hasEffectProcessor("eq3"));
    // Lookup is case-sensitive, and an unknown or empty id gives a null chain rather than some
    // default one.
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
    // Processors are listed in chain order with the values they start with; "gain:1" is a gain
    // built at 1. The order of the names does not matter, as both sides are sorted before they are
    // compared.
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
    // Comparing the whole list means that an id added to the registry without a row here fails,
    // and so does a row entered twice.
    EXPECT_EQ(sorted(covered), audioEffectProcessorIds());
}

namespace {

using Processor = std::unique_ptr<AudioEffectProcessor>;
using Make = std::function<Processor()>;
using Set = std::function<void(AudioEffectProcessor &, float)>;

// Gives a factory rather than a processor, because the test below needs many fresh copies of each.
// The arguments are captured by value, so the factory can outlive the call that made it.
template <typename P, typename... Args>
Make made(Args... args)
{
    return [=] { return Processor(std::make_unique<P>(args...)); };
}

// Wraps a member setter so that setters of different classes fit in one table. The cast is to a
// reference: a binding that names the wrong position in the chain throws std::bad_cast and fails
// the test rather than calling a setter on another type.
template <typename P>
Set setter(void (P::*set)(float))
{
    return [set](AudioEffectProcessor &p, float value) { (dynamic_cast<P &>(p).*set)(value); };
}

// The output of one processor alone (prepared and given its values) on fixed noise, loud and quiet
// by turns every 0.1 s, so that dynamics are heard as well.
std::vector<float> soundOf(AudioEffectProcessor &processor)
{
    // Both sides of a comparison must start from the same state, so whatever an earlier run left
    // in delay lines or envelopes is cleared first.
    processor.reset();
    StereoBuffer buffer = stereoNoise(std::size_t(0.6 * kRate));
    for (std::size_t i = 0; i < buffer.frames(); ++i) {
        // Frames 0 to 4799 are loud, 4800 to 9599 quiet, and so on. A threshold or a release time
        // shows only when the level crosses it in both directions.
        const float level = (i / 4800) % 2 == 0 ? 1.0f : 0.05f;
        buffer.left[i] *= level;
        buffer.right[i] *= level;
    }
    runBlocks(processor, buffer);
    // The right channel is appended to the left, so a setting that changes only one of them still
    // makes a difference.
    std::vector<float> both = buffer.left;
    both.insert(both.end(), buffer.right.begin(), buffer.right.end());
    return both;
}

::testing::AssertionResult sameSound(const std::vector<float> &a, const std::vector<float> &b)
{
    // The comparison is exact, without a tolerance: both sides run the same class on the same
    // input, so equal settings must give equal samples. A NaN is unequal to itself and therefore
    // counts as a difference.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " samples against " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i] << " against " << b[i];
    }
    return ::testing::AssertionSuccess();
}

// One parameter name with the position of the processor it must reach, the setter it must end in
// and a test value in the unit that the name takes.
struct Binding {
    const char *name;
    int processor; // position in the chain
    Set set;
    float value;   // unlike the typical one, so that a lost value is heard
};

// The chain expected for one id: how to build each processor, and where each of its names leads. A
// binding's position is an index into the processors listed here.
struct Graph {
    const char *id;
    std::vector<Make> processors; // in signal order, with the fixed settings
    std::vector<Binding> bindings;
};

} // namespace

// Which setting each bound name reaches, and the settings each graph keeps fixed: every processor of
// a chain sounds exactly as one of its kind built with the fixed settings and given, through the
// setters of the table, the typical values and then the one value just set by name. A name wired to
// another setter or another processor, a fixed setting lost or a value that reaches nothing fails.
TEST(AudioEffectRegistry, EachNameReachesItsSettingAndFixedSettingsHold)
{
    using Band = BandFilterProcessor::Mode;
    using Crush = BitCrusherProcessor::Mode;
    // Only the two gains are fixed in this echo. Its delay and decay are left alone, because the
    // names echo_delay and echo_decay set them.
    const Make darkLordEcho = [] {
        auto echo = std::make_unique<EchoProcessor>();
        echo->setInGain(0.8f);
        echo->setOutGain(0.9f);
        return Processor(std::move(echo));
    };
    // In gain and speed are missing here on purpose of the table: they are reached by the names
    // wet and motion, while these four values cannot be set by name.
    const Make underwaterChorus = [] {
        auto chorus = std::make_unique<ChorusProcessor>();
        chorus->setOutGain(0.9f);
        chorus->setDelay(50.0f);
        chorus->setDecay(0.4f);
        chorus->setDepth(2.0f);
        return Processor(std::move(chorus));
    };
    // The name takes a linear level but the setter takes decibels, so a plain setter would not do:
    // the test value 0.05 becomes about -26 dB. The lower bound keeps the logarithm finite at 0.
    const Set tapeThreshold = [](AudioEffectProcessor &p, float level) {
        dynamic_cast<CompressorProcessor &>(p).setThreshold(20.0f * std::log10(std::max(1e-5f, level)));
    };
    // Each row reads id, factories, bindings. In "darklord", for example, grit has position 2 and
    // so must reach the mix of the crusher, not its bits. Two names may share a setter, as rate
    // and freq do in "tremolo"; each still has a row of its own, because each is a separate way
    // in.
    const Graph graphs[] = {
        {"eq3", {made<ThreeBandEqProcessor>()},
         {{"low", 0, setter(&ThreeBandEqProcessor::setLow), 6}, {"mid", 0, setter(&ThreeBandEqProcessor::setMid), -6},
          {"high", 0, setter(&ThreeBandEqProcessor::setHigh), 6}}},
        {"compressor", {made<CompressorProcessor>()},
         {{"threshold", 0, setter(&CompressorProcessor::setThreshold), -30},
          {"ratio", 0, setter(&CompressorProcessor::setRatio), 8},
          {"attack", 0, setter(&CompressorProcessor::setAttack), 40},
          {"release", 0, setter(&CompressorProcessor::setRelease), 400},
          {"makeup", 0, setter(&CompressorProcessor::setMakeup), 2}}},
        {"tape", {made<CompressorProcessor>()},
         {{"threshold", 0, tapeThreshold, 0.05f}, {"ratio", 0, setter(&CompressorProcessor::setRatio), 8},
          {"attack", 0, setter(&CompressorProcessor::setAttack), 40},
          {"release", 0, setter(&CompressorProcessor::setRelease), 400}}},
        {"limiter", {made<LimiterProcessor>()},
         {{"drive", 0, setter(&LimiterProcessor::setDrive), 4}, {"ceiling", 0, setter(&LimiterProcessor::setCeiling), 0.3f}}},
        {"gate", {made<GateProcessor>()},
         {{"threshold", 0, setter(&GateProcessor::setThreshold), 0.4f}, {"ratio", 0, setter(&GateProcessor::setRatio), 4},
          {"attack", 0, setter(&GateProcessor::setAttack), 30},
          {"release", 0, setter(&GateProcessor::setRelease), 300}}},
        {"deesser", {made<DeEsserProcessor>()},
         {{"intensity", 0, setter(&DeEsserProcessor::setIntensity), 0.9f},
          {"amount", 0, setter(&DeEsserProcessor::setAmount), 0.9f},
          {"frequency", 0, setter(&DeEsserProcessor::setFrequency), 0.1f}}},
        {"leveler", {made<LevelerProcessor>()},
         {{"strength", 0, setter(&LevelerProcessor::setStrength), 1.5f},
          {"peak", 0, setter(&LevelerProcessor::setPeak), 0.3f}}},
        {"pitch", {made<SoundTouchPitchProcessor>()}, {{"pitch", 0, setter(&SoundTouchPitchProcessor::setPitch), 0.8f}}},
        {"darklord", {made<SoundTouchPitchProcessor>(), darkLordEcho, made<BitCrusherProcessor>(Crush::Linear, 10.0f)},
         {{"pitch", 0, setter(&SoundTouchPitchProcessor::setPitch), 1.3f},
          {"echo_delay", 1, setter(&EchoProcessor::setDelay), 60},
          {"echo_decay", 1, setter(&EchoProcessor::setDecay), 0.7f},
          {"grit", 2, setter(&BitCrusherProcessor::setMix), 0.6f}}},
        {"tremolo", {made<TremoloProcessor>()},
         {{"rate", 0, setter(&TremoloProcessor::setFrequency), 9}, {"freq", 0, setter(&TremoloProcessor::setFrequency), 9},
          {"depth", 0, setter(&TremoloProcessor::setDepth), 0.2f}}},
        {"vibrato", {made<VibratoProcessor>()},
         {{"rate", 0, setter(&VibratoProcessor::setFrequency), 9}, {"depth", 0, setter(&VibratoProcessor::setDepth), 0.2f}}},
        {"flanger", {made<FlangerProcessor>()},
         {{"speed", 0, setter(&FlangerProcessor::setSpeed), 3}, {"rate", 0, setter(&FlangerProcessor::setSpeed), 3},
          {"delay", 0, setter(&FlangerProcessor::setDelay), 8}, {"depth", 0, setter(&FlangerProcessor::setDepth), 6},
          {"regen", 0, setter(&FlangerProcessor::setRegen), 60}, {"mix", 0, setter(&FlangerProcessor::setMix), 20},
          {"phase", 0, setter(&FlangerProcessor::setPhase), 180}, {"invert", 0, setter(&FlangerProcessor::setInvert), 1}}},
        {"bandlimit", {made<BandFilterProcessor>(Band::HighPass, 300.0f), made<BandFilterProcessor>(Band::LowPass, 3400.0f)},
         {{"low_cut", 0, setter(&BandFilterProcessor::setFrequency), 1000},
          {"high_cut", 1, setter(&BandFilterProcessor::setFrequency), 1000}}},
        {"walkie",
         {made<BandFilterProcessor>(Band::HighPass, 400.0f), made<BandFilterProcessor>(Band::LowPass, 3000.0f),
          made<BitCrusherProcessor>(Crush::Linear, 6.0f)},
         {{"low_cut", 0, setter(&BandFilterProcessor::setFrequency), 1000},
          {"high_cut", 1, setter(&BandFilterProcessor::setFrequency), 1000},
          {"grit", 2, setter(&BitCrusherProcessor::setMix), 0.6f}}},
        {"megaphone", {made<BandFilterProcessor>(Band::BandPass, 1500.0f), made<BitCrusherProcessor>(Crush::Linear, 8.0f)},
         {{"center", 0, setter(&BandFilterProcessor::setFrequency), 700},
          {"width", 0, setter(&BandFilterProcessor::setWidth), 3000},
          {"grit", 1, setter(&BitCrusherProcessor::setMix), 0.6f}}},
        {"underwater", {made<BandFilterProcessor>(Band::LowPass, 500.0f), underwaterChorus},
         {{"cutoff", 0, setter(&BandFilterProcessor::setFrequency), 1500},
          {"wet", 1, setter(&ChorusProcessor::setInGain), 0.4f},
          {"motion", 1, setter(&ChorusProcessor::setSpeed), 2}}},
        {"muffled", {made<BandFilterProcessor>(Band::LowPass, 800.0f), made<GainProcessor>(1.0f)},
         {{"cutoff", 0, setter(&BandFilterProcessor::setFrequency), 2000},
          {"gain", 1, setter(&GainProcessor::setGain), 0.5f}}},
        {"bitcrush", {made<BitCrusherProcessor>(Crush::Linear, 8.0f)},
         {{"bits", 0, setter(&BitCrusherProcessor::setBits), 3}, {"samples", 0, setter(&BitCrusherProcessor::setSamples), 5},
          {"mix", 0, setter(&BitCrusherProcessor::setMix), 0.5f}}},
        {"bitcrush_log", {made<BitCrusherProcessor>(Crush::Log, 8.0f)},
         {{"bits", 0, setter(&BitCrusherProcessor::setBits), 3}, {"samples", 0, setter(&BitCrusherProcessor::setSamples), 5},
          {"mix", 0, setter(&BitCrusherProcessor::setMix), 0.5f}}},
        {"vinyl",
         {made<BandFilterProcessor>(Band::HighPass, 200.0f), made<BandFilterProcessor>(Band::LowPass, 6000.0f),
          made<VibratoProcessor>()},
         {{"highpass", 0, setter(&BandFilterProcessor::setFrequency), 1000},
          {"lowpass", 1, setter(&BandFilterProcessor::setFrequency), 1000},
          {"wobble", 2, setter(&VibratoProcessor::setFrequency), 9},
          {"flutter", 2, setter(&VibratoProcessor::setDepth), 0.2f}}},
        {"crystalizer", {made<CrystalizerProcessor>()},
         {{"intensity", 0, setter(&CrystalizerProcessor::setIntensity), 5},
          {"colors", 0, setter(&CrystalizerProcessor::setColors), 16}}},
        {"echo", {made<EchoProcessor>()},
         {{"delay", 0, setter(&EchoProcessor::setDelay), 120}, {"decay", 0, setter(&EchoProcessor::setDecay), 0.7f},
          {"in_gain", 0, setter(&EchoProcessor::setInGain), 0.3f},
          {"out_gain", 0, setter(&EchoProcessor::setOutGain), 0.3f}}},
        {"chorus", {made<ChorusProcessor>()},
         {{"in_gain", 0, setter(&ChorusProcessor::setInGain), 0.3f},
          {"out_gain", 0, setter(&ChorusProcessor::setOutGain), 0.3f},
          {"delay", 0, setter(&ChorusProcessor::setDelay), 50}, {"decay", 0, setter(&ChorusProcessor::setDecay), 0.9f},
          {"speed", 0, setter(&ChorusProcessor::setSpeed), 3}, {"depth", 0, setter(&ChorusProcessor::setDepth), 6}}},
        {"phaser", {made<PhaserProcessor>()},
         {{"in_gain", 0, setter(&PhaserProcessor::setInGain), 0.3f},
          {"out_gain", 0, setter(&PhaserProcessor::setOutGain), 0.3f},
          {"delay", 0, setter(&PhaserProcessor::setDelay), 4}, {"decay", 0, setter(&PhaserProcessor::setDecay), 0.9f},
          {"speed", 0, setter(&PhaserProcessor::setSpeed), 2}}},
        {"autopan", {made<AutoPanProcessor>()},
         {{"rate", 0, setter(&AutoPanProcessor::setRate), 5}, {"amount", 0, setter(&AutoPanProcessor::setAmount), 0.3f},
          {"level_in", 0, setter(&AutoPanProcessor::setLevelIn), 0.5f},
          {"level_out", 0, setter(&AutoPanProcessor::setLevelOut), 0.5f}}},
        {"stereowiden", {made<StereoWidenProcessor>()},
         {{"delay", 0, setter(&StereoWidenProcessor::setDelay), 40},
          {"feedback", 0, setter(&StereoWidenProcessor::setFeedback), 0.6f},
          {"crossfeed", 0, setter(&StereoWidenProcessor::setCrossfeed), 0.6f},
          {"drymix", 0, setter(&StereoWidenProcessor::setDryMix), 0.5f}}},
    };

    QStringList covered;
    for (const Graph &graph : graphs) {
        SCOPED_TRACE(graph.id);
        covered << QString::fromLatin1(graph.id);
        // Builds one expected processor from scratch with its fixed settings only, prepared with
        // the same spec as the chain, since a difference there would change the sound for reasons
        // that have nothing to do with the bindings.
        const auto reference = [&](int index) {
            Processor p = graph.processors[size_t(index)]();
            p->prepare(processSpec());
            return p;
        };
        {
            // First the chain as created, with no parameter set. This shows a wrong fixed setting
            // by itself, before typical values could cover it up.
            auto chain = createEffectChain(graph.id);
            ASSERT_NE(chain, nullptr);
            // Must stop the test on a mismatch, as the loops below use one index for both lists.
            ASSERT_EQ(chain->children().size(), graph.processors.size());
            chain->prepare(processSpec());
            for (size_t k = 0; k < graph.processors.size(); ++k) {
                Processor built = reference(int(k));
                // Each child is run alone on the noise, not the chain as a whole, so a failure
                // points to the processor that differs.
                EXPECT_TRUE(sameSound(soundOf(*chain->children()[k]), soundOf(*built))) << "fixed settings of processor " << k;
            }
        }
        // The typical values, by name into a chain and by setter into the processors expected.
        const QMap<QString, float> typical = typicalAudioEffectSettings().value(QString::fromLatin1(graph.id));
        // Sets every typical value by name, which is the path under test. The loop follows the
        // map, so the values arrive in the alphabetical order of their names.
        const auto typicalChain = [&] {
            auto chain = createEffectChain(graph.id);
            chain->prepare(processSpec());
            for (auto it = typical.cbegin(); it != typical.cend(); ++it)
                chain->setParameter(it.key(), it.value());
            return chain;
        };
        // The same values by the other path, straight through the setters and without the
        // registry's names. Only the bindings that belong to the processor at this index are
        // applied.
        const auto typicalReference = [&](int index) {
            Processor p = reference(index);
            // This loop follows the table, not the alphabet. Where two names share a setter, the
            // typical values must hold only one of them or give both the same value, or the last
            // one set would differ between the two paths.
            for (const Binding &b : graph.bindings) {
                // Without the contains check, a name that has no typical value would be set to 0
                // here, while the chain leaves it as built.
                if (b.processor == index && typical.contains(QString::fromLatin1(b.name)))
                    b.set(*p, typical.value(QString::fromLatin1(b.name)));
            }
            return p;
        };
        QStringList bound;
        for (const Binding &b : graph.bindings) {
            SCOPED_TRACE(b.name);
            bound << QString::fromLatin1(b.name);
            // A fresh chain for each name, so a value set for the previous binding cannot hide or
            // cause a difference.
            auto chain = typicalChain();
            chain->setParameter(QString::fromLatin1(b.name), b.value);
            // All processors are compared, not just the one that is bound: a name that also
            // changes a neighbour is caught because that neighbour is expected to sound as it does
            // with typical values.
            for (size_t k = 0; k < graph.processors.size(); ++k) {
                Processor expected = typicalReference(int(k));
                if (int(k) == b.processor)
                    b.set(*expected, b.value);
                const std::vector<float> wanted = soundOf(*expected);
                if (int(k) == b.processor) {
                    // Guards the table itself. If the test value sounded like the typical one, a
                    // name wired to nothing would pass the check below, so a new binding needs a
                    // value that can be heard in this noise.
                    EXPECT_FALSE(sameSound(wanted, soundOf(*typicalReference(int(k))))) << "the value is not heard";
                }
                EXPECT_TRUE(sameSound(soundOf(*chain->children()[k]), wanted)) << "processor " << k;
            }
        }
        // Fails when the chain has a name without a binding, or the table a name the chain does
        // not know.
        EXPECT_EQ(sorted(bound), sorted(createEffectChain(graph.id)->parameterNames()));
    }
    EXPECT_EQ(sorted(covered), audioEffectProcessorIds());
}

TEST(AudioEffectRegistry, OnlyThePitchIdsAddLatency)
{
    // The expected latency is read from a lone pitch processor prepared with the same spec, so no
    // number has to be kept up to date here.
    SoundTouchPitchProcessor reference;
    reference.prepare(processSpec());
    for (const QString &id : audioEffectProcessorIds()) {
        auto chain = createEffectChain(id);
        chain->prepare(processSpec());
        // For "darklord" the sum must equal the pitch shift alone, which means its echo and
        // crusher report no latency.
        const bool pitched = id == "pitch" || id == "darklord";
        EXPECT_EQ(chain->getLatencySamples(), pitched ? reference.getLatencySamples() : 0) << id.toStdString();
    }
}

TEST(AudioEffectRegistry, ChainsAreIndependent)
{
    // Two chains of one id must not share processors. Position 1 is the gain behind the low-pass,
    // and the second chain has to keep the 1 it was built with after the first is set to 0.
    auto first = createEffectChain("muffled");
    auto second = createEffectChain("muffled");
    first->setParameter("gain", 0.0f);
    EXPECT_EQ(dynamic_cast<GainProcessor &>(*first->children()[1]).gain(), 0.0f);
    EXPECT_EQ(dynamic_cast<GainProcessor &>(*second->children()[1]).gain(), 1.0f);
}

TEST(AudioEffectRegistry, NamesNotBoundChangeNothing)
{
    // Runs the same noise through a new chain each time, so the values passed in are the only
    // thing that can differ between two results.
    auto run = [](std::initializer_list<std::pair<const char *, float>> values) {
        auto chain = createEffectChain("walkie");
        chain->prepare(processSpec());
        for (const auto &[name, value] : values)
            chain->setParameter(name, value);
        // Reset after the values are set, so each run starts from a cleared state with its
        // parameters in place.
        chain->reset();
        StereoBuffer buffer = stereoNoise(4800);
        runBlocks(*chain, buffer);
        return buffer.left;
    };
    const auto plain = run({});
    // "mix" and "bits" are names of the bitcrush ids, but "walkie" offers only grit for its
    // crusher; "Grit" shows that case matters here too.
    EXPECT_EQ(run({{"mix", 1.0f}, {"bits", 1.0f}, {"Grit", 1.0f}}), plain);
    // The counterpart: a bound name does change the output, so the equality above is not that of a
    // chain which ignores everything.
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
        // The level is measured over the second half only, from 0.3 s to 0.6 s, when the
        // compressor has had time to settle after the attack.
        const auto frames = std::size_t(0.6 * kRate);
        StereoBuffer buffer = stereoSine(1000.0, 1.0, frames);
        runBlocks(*chain, buffer);
        return toDecibels(amplitudeAt(buffer.left, 1000.0, frames / 2, frames));
    };
    // The tone is 20 dB above the threshold and ratio 4 leaves a quarter of that: -20 + 20 / 4 =
    // -15 dB.
    const double tape = level("tape", 0.1f);
    // Tight, because the same settings reach the same kind of processor by two routes. The
    // absolute level below gets a whole decibel, as it depends on how the compressor follows the
    // tone.
    EXPECT_NEAR(tape, level("compressor", -20.0f), 0.01);
    EXPECT_NEAR(tape, -15.0, 1.0);
    // A level of 0 counts as 1e-5 (-100 dB) rather than minus infinity.
    EXPECT_TRUE(std::isfinite(level("tape", 0.0f)));
}
