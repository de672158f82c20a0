/*
 * Sets up the processors behind the audio effects: a builder adds processors to the ChainProcessor
 * it is given and ties parameter names to their setters. The builders keep no state, and each call
 * adds new processors. A processor has to be added before it can be bound, because the binding
 * takes the pointer that add returns. That raw pointer is used whenever a value comes in, so the
 * processor must live as long as its bindings. Settings without a bound name are fixed while the
 * chain is being built.
 */
#include "playback/audiofx/audioeffectbuilders.h"

#include "playback/audiofx/autopanprocessor.h"
#include "playback/audiofx/bandfilterprocessor.h"
#include "playback/audiofx/chainprocessor.h"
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

#include <QStringLiteral>

namespace tovel::audiofx {

namespace {

using Band = BandFilterProcessor::Mode;
using Crush = BitCrusherProcessor::Mode;

} // namespace

void buildEq3(ChainProcessor &chain)
{
    auto *eq = chain.add<ThreeBandEqProcessor>();
    chain.bind(QStringLiteral("low"), eq, &ThreeBandEqProcessor::setLow);
    chain.bind(QStringLiteral("mid"), eq, &ThreeBandEqProcessor::setMid);
    chain.bind(QStringLiteral("high"), eq, &ThreeBandEqProcessor::setHigh);
}

// threshold is passed on unconverted, and setThreshold works in decibels, as the conversion in
// buildTape shows. A linear level needs that builder instead.
void buildCompressor(ChainProcessor &chain)
{
    auto *compressor = chain.add<CompressorProcessor>();
    chain.bind(QStringLiteral("threshold"), compressor, &CompressorProcessor::setThreshold);
    chain.bind(QStringLiteral("ratio"), compressor, &CompressorProcessor::setRatio);
    chain.bind(QStringLiteral("attack"), compressor, &CompressorProcessor::setAttack);
    chain.bind(QStringLiteral("release"), compressor, &CompressorProcessor::setRelease);
    chain.bind(QStringLiteral("makeup"), compressor, &CompressorProcessor::setMakeup);
}

// Uses the same processor as buildCompressor but binds no makeup, so that setting stays at
// whatever CompressorProcessor starts with.
void buildTape(ChainProcessor &chain)
{
    auto *compressor = chain.add<CompressorProcessor>();
    // The tape package gives its threshold as a linear level.
    chain.bindParameter(QStringLiteral("threshold"), [compressor](float level) {
        // Turns a linear level into decibels: 1 gives 0 and 0.1 gives -20. The floor of 1e-5 keeps
        // the logarithm finite, so a level of 0 or below becomes -100. With the floor as first
        // argument, std::max returns it for a NaN as well.
        compressor->setThreshold(20.0f * std::log10(std::max(1e-5f, level)));
    });
    chain.bind(QStringLiteral("ratio"), compressor, &CompressorProcessor::setRatio);
    chain.bind(QStringLiteral("attack"), compressor, &CompressorProcessor::setAttack);
    chain.bind(QStringLiteral("release"), compressor, &CompressorProcessor::setRelease);
}

void buildLimiter(ChainProcessor &chain)
{
    auto *limiter = chain.add<LimiterProcessor>();
    chain.bind(QStringLiteral("drive"), limiter, &LimiterProcessor::setDrive);
    chain.bind(QStringLiteral("ceiling"), limiter, &LimiterProcessor::setCeiling);
}

// Shares four names with the compressor, and its threshold too goes through as given, without the
// conversion of buildTape.
void buildGate(ChainProcessor &chain)
{
    auto *gate = chain.add<GateProcessor>();
    chain.bind(QStringLiteral("threshold"), gate, &GateProcessor::setThreshold);
    chain.bind(QStringLiteral("ratio"), gate, &GateProcessor::setRatio);
    chain.bind(QStringLiteral("attack"), gate, &GateProcessor::setAttack);
    chain.bind(QStringLiteral("release"), gate, &GateProcessor::setRelease);
}

void buildDeEsser(ChainProcessor &chain)
{
    auto *deesser = chain.add<DeEsserProcessor>();
    chain.bind(QStringLiteral("intensity"), deesser, &DeEsserProcessor::setIntensity);
    chain.bind(QStringLiteral("amount"), deesser, &DeEsserProcessor::setAmount);
    chain.bind(QStringLiteral("frequency"), deesser, &DeEsserProcessor::setFrequency);
}

void buildLeveler(ChainProcessor &chain)
{
    auto *leveler = chain.add<LevelerProcessor>();
    chain.bind(QStringLiteral("strength"), leveler, &LevelerProcessor::setStrength);
    chain.bind(QStringLiteral("peak"), leveler, &LevelerProcessor::setPeak);
}

// buildDarkLord binds the same name to the same setter, so a pitch value means the same in both
// effects.
void buildPitch(ChainProcessor &chain)
{
    auto *pitch = chain.add<SoundTouchPitchProcessor>();
    chain.bind(QStringLiteral("pitch"), pitch, &SoundTouchPitchProcessor::setPitch);
}

// Three processors share one set of names here, and the echo_ prefix keeps the echo's controls
// apart from the others.
void buildDarkLord(ChainProcessor &chain)
{
    auto *pitch = chain.add<SoundTouchPitchProcessor>();
    auto *echo = chain.add<EchoProcessor>();
    // No name is bound to these two gains, so parameters cannot change them; buildEcho exposes the
    // same setters as in_gain and out_gain.
    echo->setInGain(0.8f);
    echo->setOutGain(0.9f);
    // The mode and the 10.0f are given once here; grit reaches only setMix.
    auto *crusher = chain.add<BitCrusherProcessor>(Crush::Linear, 10.0f);
    chain.bind(QStringLiteral("pitch"), pitch, &SoundTouchPitchProcessor::setPitch);
    chain.bind(QStringLiteral("echo_delay"), echo, &EchoProcessor::setDelay);
    chain.bind(QStringLiteral("echo_decay"), echo, &EchoProcessor::setDecay);
    chain.bind(QStringLiteral("grit"), crusher, &BitCrusherProcessor::setMix);
}

// rate and freq are two names for one setting, since both call setFrequency. If values arrive
// under both, the one applied last counts.
void buildTremolo(ChainProcessor &chain)
{
    auto *tremolo = chain.add<TremoloProcessor>();
    chain.bind(QStringLiteral("rate"), tremolo, &TremoloProcessor::setFrequency);
    chain.bind(QStringLiteral("freq"), tremolo, &TremoloProcessor::setFrequency);
    chain.bind(QStringLiteral("depth"), tremolo, &TremoloProcessor::setDepth);
}

void buildVibrato(ChainProcessor &chain)
{
    auto *vibrato = chain.add<VibratoProcessor>();
    chain.bind(QStringLiteral("rate"), vibrato, &VibratoProcessor::setFrequency);
    chain.bind(QStringLiteral("depth"), vibrato, &VibratoProcessor::setDepth);
}

// speed and rate both lead to setSpeed, so they are one control under two names. The other names
// each have a setter of their own.
void buildFlanger(ChainProcessor &chain)
{
    auto *flanger = chain.add<FlangerProcessor>();
    chain.bind(QStringLiteral("speed"), flanger, &FlangerProcessor::setSpeed);
    chain.bind(QStringLiteral("rate"), flanger, &FlangerProcessor::setSpeed);
    chain.bind(QStringLiteral("delay"), flanger, &FlangerProcessor::setDelay);
    chain.bind(QStringLiteral("depth"), flanger, &FlangerProcessor::setDepth);
    chain.bind(QStringLiteral("regen"), flanger, &FlangerProcessor::setRegen);
    chain.bind(QStringLiteral("mix"), flanger, &FlangerProcessor::setMix);
    chain.bind(QStringLiteral("phase"), flanger, &FlangerProcessor::setPhase);
    chain.bind(QStringLiteral("invert"), flanger, &FlangerProcessor::setInvert);
}

// The names tell what is removed, the modes what is kept: low_cut moves the high-pass filter and
// high_cut the low-pass one. Swapping the two pointers would still compile, because they have the
// same type.
void buildBandLimit(ChainProcessor &chain)
{
    auto *lowCut = chain.add<BandFilterProcessor>(Band::HighPass, 300.0f);
    auto *highCut = chain.add<BandFilterProcessor>(Band::LowPass, 3400.0f);
    chain.bind(QStringLiteral("low_cut"), lowCut, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("high_cut"), highCut, &BandFilterProcessor::setFrequency);
}

// The filter pair of buildBandLimit with a narrower start, 400 and 3000 against 300 and 3400, plus
// a crusher. low_cut and high_cut are bound the same way in both.
void buildWalkie(ChainProcessor &chain)
{
    auto *lowCut = chain.add<BandFilterProcessor>(Band::HighPass, 400.0f);
    auto *highCut = chain.add<BandFilterProcessor>(Band::LowPass, 3000.0f);
    auto *crusher = chain.add<BitCrusherProcessor>(Crush::Linear, 6.0f);
    chain.bind(QStringLiteral("low_cut"), lowCut, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("high_cut"), highCut, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("grit"), crusher, &BitCrusherProcessor::setMix);
}

// A single band-pass filter serves both center and width, so moving center shifts the whole band,
// where buildWalkie sets each edge on its own.
void buildMegaphone(ChainProcessor &chain)
{
    auto *band = chain.add<BandFilterProcessor>(Band::BandPass, 1500.0f);
    auto *crusher = chain.add<BitCrusherProcessor>(Crush::Linear, 8.0f);
    chain.bind(QStringLiteral("center"), band, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("width"), band, &BandFilterProcessor::setWidth);
    chain.bind(QStringLiteral("grit"), crusher, &BitCrusherProcessor::setMix);
}

// wet is bound to the chorus's input gain, not to a dry/wet mix, and motion to its speed. The four
// chorus settings made below have no name that reaches them.
void buildUnderwater(ChainProcessor &chain)
{
    auto *lowPass = chain.add<BandFilterProcessor>(Band::LowPass, 500.0f);
    auto *chorus = chain.add<ChorusProcessor>();
    chorus->setOutGain(0.9f);
    chorus->setDelay(50.0f);
    chorus->setDecay(0.4f);
    chorus->setDepth(2.0f);
    chain.bind(QStringLiteral("cutoff"), lowPass, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("wet"), chorus, &ChorusProcessor::setInGain);
    chain.bind(QStringLiteral("motion"), chorus, &ChorusProcessor::setSpeed);
}

// The separate gain stage lets the level be changed without touching cutoff.
void buildMuffled(ChainProcessor &chain)
{
    auto *lowPass = chain.add<BandFilterProcessor>(Band::LowPass, 800.0f);
    auto *gain = chain.add<GainProcessor>(1.0f);
    chain.bind(QStringLiteral("cutoff"), lowPass, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("gain"), gain, &GainProcessor::setGain);
}

// mode is chosen at construction and has no binding, so a parameter cannot change it later. The
// extra argument sets this builder apart from the others, which take only the chain.
void buildBitCrush(ChainProcessor &chain, BitCrusherProcessor::Mode mode)
{
    auto *crusher = chain.add<BitCrusherProcessor>(mode, 8.0f);
    chain.bind(QStringLiteral("bits"), crusher, &BitCrusherProcessor::setBits);
    chain.bind(QStringLiteral("samples"), crusher, &BitCrusherProcessor::setSamples);
    chain.bind(QStringLiteral("mix"), crusher, &BitCrusherProcessor::setMix);
}

// Wraps buildBitCrush in a callable that takes only the chain. mode is captured by value, since a
// reference to the parameter would dangle once this function has returned.
std::function<void(ChainProcessor &)> makeBitCrushBuilder(BitCrusherProcessor::Mode mode)
{
    return [mode](ChainProcessor &chain) { buildBitCrush(chain, mode); };
}

// Here the names match the filter modes: highpass moves the high-pass filter and lowpass the
// low-pass one, unlike the low_cut wording of buildBandLimit. wobble sets how fast the vibrato
// swings, flutter how far.
void buildVinyl(ChainProcessor &chain)
{
    auto *highPass = chain.add<BandFilterProcessor>(Band::HighPass, 200.0f);
    auto *lowPass = chain.add<BandFilterProcessor>(Band::LowPass, 6000.0f);
    auto *vibrato = chain.add<VibratoProcessor>();
    chain.bind(QStringLiteral("highpass"), highPass, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("lowpass"), lowPass, &BandFilterProcessor::setFrequency);
    chain.bind(QStringLiteral("wobble"), vibrato, &VibratoProcessor::setFrequency);
    chain.bind(QStringLiteral("flutter"), vibrato, &VibratoProcessor::setDepth);
}

void buildCrystalizer(ChainProcessor &chain)
{
    auto *crystalizer = chain.add<CrystalizerProcessor>();
    chain.bind(QStringLiteral("intensity"), crystalizer, &CrystalizerProcessor::setIntensity);
    chain.bind(QStringLiteral("colors"), crystalizer, &CrystalizerProcessor::setColors);
}

void buildEcho(ChainProcessor &chain)
{
    auto *echo = chain.add<EchoProcessor>();
    chain.bind(QStringLiteral("delay"), echo, &EchoProcessor::setDelay);
    chain.bind(QStringLiteral("decay"), echo, &EchoProcessor::setDecay);
    chain.bind(QStringLiteral("in_gain"), echo, &EchoProcessor::setInGain);
    chain.bind(QStringLiteral("out_gain"), echo, &EchoProcessor::setOutGain);
}

// All six settings have names here, whereas buildUnderwater reaches the input gain as wet, the
// speed as motion, and fixes the rest.
void buildChorus(ChainProcessor &chain)
{
    auto *chorus = chain.add<ChorusProcessor>();
    chain.bind(QStringLiteral("in_gain"), chorus, &ChorusProcessor::setInGain);
    chain.bind(QStringLiteral("out_gain"), chorus, &ChorusProcessor::setOutGain);
    chain.bind(QStringLiteral("delay"), chorus, &ChorusProcessor::setDelay);
    chain.bind(QStringLiteral("decay"), chorus, &ChorusProcessor::setDecay);
    chain.bind(QStringLiteral("speed"), chorus, &ChorusProcessor::setSpeed);
    chain.bind(QStringLiteral("depth"), chorus, &ChorusProcessor::setDepth);
}

// Shares five names with the chorus but binds no depth.
void buildPhaser(ChainProcessor &chain)
{
    auto *phaser = chain.add<PhaserProcessor>();
    chain.bind(QStringLiteral("in_gain"), phaser, &PhaserProcessor::setInGain);
    chain.bind(QStringLiteral("out_gain"), phaser, &PhaserProcessor::setOutGain);
    chain.bind(QStringLiteral("delay"), phaser, &PhaserProcessor::setDelay);
    chain.bind(QStringLiteral("decay"), phaser, &PhaserProcessor::setDecay);
    chain.bind(QStringLiteral("speed"), phaser, &PhaserProcessor::setSpeed);
}

// level_in and level_out are not the in_gain and out_gain of the echo, chorus and phaser, so these
// names cannot be swapped between effects.
void buildAutoPan(ChainProcessor &chain)
{
    auto *autopan = chain.add<AutoPanProcessor>();
    chain.bind(QStringLiteral("rate"), autopan, &AutoPanProcessor::setRate);
    chain.bind(QStringLiteral("amount"), autopan, &AutoPanProcessor::setAmount);
    chain.bind(QStringLiteral("level_in"), autopan, &AutoPanProcessor::setLevelIn);
    chain.bind(QStringLiteral("level_out"), autopan, &AutoPanProcessor::setLevelOut);
}

// drymix has no underscore, unlike in_gain or low_cut; the spelling has to match the name under
// which the value is supplied.
void buildStereoWiden(ChainProcessor &chain)
{
    auto *widen = chain.add<StereoWidenProcessor>();
    chain.bind(QStringLiteral("delay"), widen, &StereoWidenProcessor::setDelay);
    chain.bind(QStringLiteral("feedback"), widen, &StereoWidenProcessor::setFeedback);
    chain.bind(QStringLiteral("crossfeed"), widen, &StereoWidenProcessor::setCrossfeed);
    chain.bind(QStringLiteral("drymix"), widen, &StereoWidenProcessor::setDryMix);
}

} // namespace tovel::audiofx
