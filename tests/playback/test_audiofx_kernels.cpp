// The processors' own inline kernels (delay line, peak compressor, biquads, the chorus and the
// limiter) against the juce::dsp classes whose arithmetic they repeat: the same samples, bit for
// bit, through parameter changes, resets, odd block lengths and signals above full scale.
#include "audiotestsignals.h"

#include "playback/audiofx/biquad.h"
#include "playback/audiofx/bandfilterprocessor.h"
#include "playback/audiofx/chorusprocessor.h"
#include "playback/audiofx/delayline.h"
#include "playback/audiofx/limiterprocessor.h"
#include "playback/audiofx/peakcompressor.h"
#include "playback/audiofx/threebandeqprocessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

using namespace tovel;
using namespace tovel::test;

namespace {

// Noise with a slow swell, a stretch of silence (tails decaying towards zero) and a burst at four
// times full scale, different on the two channels.
StereoBuffer programme(std::size_t frames, double sampleRate)
{
    StereoBuffer buffer = stereoNoise(frames, 0.4f, 21);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        // The swell has a period of 1.25 s and peaks at 0.3125 s, inside the burst, so the left
        // channel is loudest there.
        const auto swell = static_cast<float>(0.5 + 0.5 * std::sin(2.0 * M_PI * 0.8 * t));
        const float burst = (t > 0.30 && t < 0.33) ? 4.0f : 1.0f;
        const float silence = (t > 0.6 && t < 0.8) ? 0.0f : 1.0f;
        buffer.left[i] *= swell * burst * silence;
        // The right channel moves against the left: its factor falls from 0.75 at the start to 0.5
        // when the left reaches 1. A kernel that mixed up its channels or their states would
        // therefore show.
        buffer.right[i] *= (1.0f - 0.5f * swell) * burst * silence;
    }
    return buffer;
}

// Runs `frames` of the programme through two block processors in blocks of random lengths up to
// 1024, calling `between(seconds)` before each block, and expects the same samples from both.
void expectSameOutput(const std::function<void(juce::dsp::AudioBlock<float> &)> &ours,
                      const std::function<void(juce::dsp::AudioBlock<float> &)> &reference,
                      const std::function<void(double)> &between, double sampleRate, double seconds = 1.2)
{
    const auto frames = std::size_t(seconds * sampleRate);
    StereoBuffer a = programme(frames, sampleRate);
    StereoBuffer b = a;
    // The seed is fixed, so a failure comes back with the same block lengths.
    std::mt19937 random(4);
    std::uniform_int_distribution<std::size_t> lengths(1, 1024);
    for (std::size_t start = 0; start < frames;) {
        const std::size_t n = std::min(lengths(random), frames - start);
        // Changes are made between blocks and before either side runs, so both see them at the
        // same frame. They may come up to a block late, but equally late for both.
        between(double(start) / sampleRate);
        // The blocks are views into the two buffers, not copies; each side overwrites its own
        // buffer as the loop goes on.
        float *ac[2] = {a.left.data() + start, a.right.data() + start};
        float *bc[2] = {b.left.data() + start, b.right.data() + start};
        juce::dsp::AudioBlock<float> ab(ac, 2, 0, n);
        juce::dsp::AudioBlock<float> bb(bc, 2, 0, n);
        ours(ab);
        reference(bb);
        start += n;
    }
    for (std::size_t c = 0; c < 2; ++c) {
        const auto &x = a.channel(c);
        const auto &y = b.channel(c);
        // The whole run is counted before anything is reported: a handful of differing samples
        // points to rounding, while thousands from one frame on point to a state that has drifted
        // apart.
        std::size_t differing = 0;
        std::size_t first = frames;
        for (std::size_t i = 0; i < frames; ++i) {
            // The comparison has no tolerance. A NaN is unequal even to itself, so it counts as a
            // difference when both sides produce it; 0 and -0 count as equal.
            if (x[i] != y[i]) {
                ++differing;
                first = std::min(first, i);
            }
        }
        // The message is built only on failure, when first is a valid index. With no difference,
        // first equals frames and reading x[first] would run past the end.
        ASSERT_EQ(differing, 0u) << "channel " << c << ", first at frame " << first << ": " << x[first]
                                 << " instead of " << y[first];
    }
}

// The same for one of our processors against the JUCE processor it repeats.
template <typename Ours, typename Reference>
void expectSameAsJuce(Ours &ours, Reference &reference, const std::function<void(double)> &between, double sampleRate)
{
    expectSameOutput([&](juce::dsp::AudioBlock<float> &block) { ours.process(block); },
                     [&](juce::dsp::AudioBlock<float> &block) {
                         reference.process(juce::dsp::ProcessContextReplacing<float>(block));
                     },
                     between, sampleRate);
}

// Calls `change` once when the programme passes each of the given times.
std::function<void(double)> at(std::vector<double> times, std::function<void(std::size_t)> change)
{
    // The index is shared because std::function may be copied; with an index in each copy, a
    // change could be made twice.
    auto next = std::make_shared<std::size_t>(0);
    return [times, change, next](double t) {
        // A while loop, so that two times passed within one block are both handled, in order. The
        // times must be ascending and below the length of the run, 1.2 s by default, or their
        // changes never happen. A time of 0.5 fires before the first block that starts at or after
        // 0.5 s.
        while (*next < times.size() && t >= times[*next])
            change((*next)++);
    };
}

constexpr double kRates[] = {48000.0, 44100.0};

} // namespace

TEST(AudioKernels, DelayLineReadsWhatJucesReads)
{
    // A swept fractional delay over the whole range and beyond it (clamped), read after the write
    // on the left and before it on the right, as the processors use the line.
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        // The sweep below runs from 350 - 420 = -70 to about 350 + 420 + 0.74 = 770.74 samples, so
        // it passes both ends of the permitted range of 0 to 700.
        constexpr int maximum = 700;
        audiofx::DelayLine ours(maximum);
        juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> reference(maximum);
        ours.prepare(processSpec(rate));
        reference.prepare(processSpec(rate));
        auto runner = [](auto &line) {
            // Each runner owns its frame counter, which continues across blocks and is not touched
            // by a reset of the line. Both lines are thus asked for the same delays at the same
            // frames.
            return [&line, frame = std::size_t(0)](juce::dsp::AudioBlock<float> &block) mutable {
                for (std::size_t i = 0; i < block.getNumSamples(); ++i, ++frame) {
                    const auto delay = static_cast<float>(350.0 + 420.0 * std::sin(0.0007 * double(frame)) +
                                                          0.37 * double(frame % 3));
                    float &l = block.getChannelPointer(0)[i];
                    // Each frame makes one push and one pop per channel. JUCE's line moves its
                    // write position in the push and its read position in the pop, so unequal
                    // numbers of calls would shift the delay.
                    line.pushSample(0, l);
                    l = line.popSample(0, delay);
                    float &r = block.getChannelPointer(1)[i];
                    // The delayed value needs a variable of its own, because the push in the next
                    // line still has to store the undelayed input.
                    const float delayed = line.popSample(1, delay);
                    line.pushSample(1, r);
                    r = delayed;
                }
            };
        };
        expectSameOutput(runner(ours), runner(reference), at({0.5}, [&](std::size_t) {
                             ours.reset();
                             reference.reset();
                         }),
                         rate);
    }
}

TEST(AudioKernels, PeakCompressorMatchesJucesCompressor)
{
    struct Settings {
        float threshold, ratio, attack, release;
    };
    // The attacks of 0.001 and 0.0005 ms are far shorter than one sample, which lasts about 0.021
    // ms at 48 kHz, so the extreme end of the time constants is covered as well. The ratio of 1000
    // is close to a hard limit.
    const Settings cases[] = {{-18.0f, 4.0f, 5.0f, 80.0f}, {-6.0f, 1000.0f, 0.001f, 50.0f}, {-30.0f, 1.5f, 0.0005f, 0.3f}};
    for (double rate : kRates) {
        for (const Settings &s : cases) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, threshold " << s.threshold);
            audiofx::PeakCompressor ours;
            juce::dsp::Compressor<float> reference;
            // One generic lambda serves both types, so neither can be given a setting the other
            // misses, and the setters run in the same order.
            auto set = [](auto &compressor, const Settings &v) {
                compressor.setThreshold(v.threshold);
                compressor.setRatio(v.ratio);
                compressor.setAttack(v.attack);
                compressor.setRelease(v.release);
            };
            set(ours, s);
            set(reference, s);
            ours.prepare(processSpec(rate));
            reference.prepare(processSpec(rate));
            expectSameOutput(
                [&](juce::dsp::AudioBlock<float> &block) {
                    float *channels[2] = {block.getChannelPointer(0), block.getChannelPointer(1)};
                    ours.process(channels, 2, block.getNumSamples());
                },
                [&](juce::dsp::AudioBlock<float> &block) {
                    reference.process(juce::dsp::ProcessContextReplacing<float>(block));
                },
                at({0.4, 0.7}, [&](std::size_t step) {
                    // The first case goes from -18 to -12 dB and from a ratio of 4 to 8 with its
                    // envelope still running. The second step, at 0.7 s, is a reset during the
                    // silence, so the signal returning at 0.8 s meets a cleared envelope.
                    if (step == 0) {
                        const Settings changed{s.threshold + 6.0f, s.ratio * 2.0f, s.attack * 3.0f, s.release * 0.5f};
                        set(ours, changed);
                        set(reference, changed);
                    } else {
                        ours.reset();
                        reference.reset();
                    }
                }),
                rate);
        }
    }
}

TEST(AudioKernels, LimiterMatchesJucesLimiter)
{
    // At a drive of 1 the processor is the limiter alone, with JUCE's release set to 50 ms.
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        LimiterProcessor ours;
        juce::dsp::Limiter<float> reference;
        ours.setCeiling(0.5f);
        // The threshold is read back from our limiter instead of being worked out again, so both
        // sides start from the same float.
        reference.setThreshold(ours.ceilingDecibels());
        ours.prepare(processSpec(rate));
        reference.prepare(processSpec(rate));
        reference.setRelease(50.0f);
        // The first change comes 20 ms after the burst ends, while the gain is still recovering
        // with a 50 ms release. The reset at 0.9 s falls in running signal, so there is state to
        // clear.
        expectSameAsJuce(ours, reference, at({0.35, 0.9}, [&](std::size_t step) {
            if (step == 0) {
                // The make-up gain glides to the new ceiling.
                ours.setCeiling(0.8f);
                reference.setThreshold(ours.ceilingDecibels());
            } else {
                ours.reset();
                reference.reset();
            }
        }), rate);
    }
}

TEST(AudioKernels, ChorusMatchesJucesChorus)
{
    // With unity levels the processor is JUCE's chorus without feedback; rate, depth, mix and the
    // centre change while it runs, and glide as JUCE's do.
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        ChorusProcessor ours;
        juce::dsp::Chorus<float> reference;
        ours.setDelay(25.0f);
        ours.setDecay(0.5f);
        ours.setSpeed(1.2f);
        // Our depth is ten times JUCE's: 3 here stands against 0.3, and 8 against 0.8 below. The
        // decay corresponds to JUCE's mix and the delay to its centre delay, with equal numbers.
        ours.setDepth(3.0f);
        reference.setCentreDelay(25.0f);
        reference.setMix(0.5f);
        reference.setRate(1.2f);
        reference.setDepth(0.3f);
        ours.prepare(processSpec(rate));
        reference.prepare(processSpec(rate));
        reference.setFeedback(0.0f);
        expectSameAsJuce(ours, reference, at({0.25, 0.5, 0.9}, [&](std::size_t step) {
            if (step == 0) {
                ours.setSpeed(4.0f);
                ours.setDepth(8.0f);
                reference.setRate(4.0f);
                reference.setDepth(0.8f);
            } else if (step == 1) {
                ours.setDecay(0.9f);
                ours.setDelay(60.0f);
                reference.setMix(0.9f);
                reference.setCentreDelay(60.0f);
            } else {
                // The reset has to restart the modulation and end the glides as JUCE's does; any
                // offset in the sweep would change every later sample.
                ours.reset();
                reference.reset();
            }
        }), rate);
    }
}

TEST(AudioKernels, FiltersMatchJucesFilters)
{
    using Filter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;
    for (double rate : kRates) {
        SCOPED_TRACE(rate);
        // The equaliser: three JUCE filters in series.
        ThreeBandEqProcessor eq;
        eq.setLow(6.0f);
        eq.setMid(-9.0f);
        eq.setHigh(4.0f);
        eq.prepare(processSpec(rate));
        Filter low, mid, high;
        // The coefficients are assigned into the object that state points to, which the filters of
        // both channels share. The filter memories are kept, so a change in mid-run continues from
        // the old signal as in the equaliser. The gains go through the same bandGain, so only the
        // filters are compared.
        auto design = [&low, &mid, &high, rate](float l, float m, float h) {
            *low.state = Design::makeLowShelf(rate, 110.0f, 0.707f, ThreeBandEqProcessor::bandGain(l));
            *mid.state = Design::makePeakFilter(rate, 1000.0f, 1.2f, ThreeBandEqProcessor::bandGain(m));
            *high.state = Design::makeHighShelf(rate, 8000.0f, 0.707f, ThreeBandEqProcessor::bandGain(h));
        };
        design(6.0f, -9.0f, 4.0f);
        // The list holds addresses, since a list of the filters themselves would prepare copies.
        for (Filter *f : {&low, &mid, &high})
            f->prepare(processSpec(rate));
        expectSameOutput([&](juce::dsp::AudioBlock<float> &block) { eq.process(block); },
                         [&](juce::dsp::AudioBlock<float> &block) {
                             const juce::dsp::ProcessContextReplacing<float> context(block);
                             // The bands must run in the equaliser's order: in exact arithmetic
                             // the order would not matter, but in floats another one rounds
                             // differently.
                             low.process(context);
                             mid.process(context);
                             high.process(context);
                         },
                         at({0.5, 0.95}, [&](std::size_t step) {
                             if (step == 0) {
                                 eq.setLow(-12.0f);
                                 eq.setHigh(9.0f);
                                 // The mid band is designed again with its old gain of -9 dB. That
                                 // gives the same coefficients, so it matches the equaliser, whose
                                 // mid is left alone.
                                 design(-12.0f, -9.0f, 9.0f);
                             } else {
                                 eq.reset();
                                 for (Filter *f : {&low, &mid, &high})
                                     f->reset();
                             }
                         }),
                         rate);

        // The band-pass filter, whose state also runs through the silence.
        BandFilterProcessor band(BandFilterProcessor::Mode::BandPass, 1500.0f);
        // The width is set before the reference reads bandPassQ(), so both filters are designed
        // with the same Q.
        band.setWidth(1200.0f);
        band.prepare(processSpec(rate));
        Filter bandReference;
        *bandReference.state = Design::makeBandPass(rate, 1500.0f, band.bandPassQ());
        bandReference.prepare(processSpec(rate));
        // Nothing changes during this run, but the callback is called before every block, and an
        // empty std::function would throw there.
        expectSameAsJuce(band, bandReference, [](double) {}, rate);
    }
}
