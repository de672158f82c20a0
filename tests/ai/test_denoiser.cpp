#include "ai/denoiser.h"
#include "ai/ortruntime.h"
#include "denoisefixtures.h"
#include "support/messagecapture.h"
#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <complex>
#include <optional>

namespace {

using denoisefixtures::Auxiliary;
using denoisefixtures::readAuxiliary;
using denoisefixtures::samplesForFrames;
using denoisefixtures::testSignal;
using tovel::test::MessageCapture;
using tovel::test::standinModelDir;

// Points the model search at one folder for the life of a test.
class DenoiserTest : public tovel::test::TempDirTest {
protected:
    // The environment is shared by the whole process, so a folder left set here would steer the
    // model search of whatever test runs next.
    void TearDown() override { qunsetenv("TOVEL_DENOISE_MODEL_DIR"); }

    // encodeName() gives the bytes the platform uses for file names, so a path with characters
    // outside ASCII survives the trip through the environment.
    static void useModel(const QString &dir) { qputenv("TOVEL_DENOISE_MODEL_DIR", QFile::encodeName(dir)); }

    // A copy of a stand-in's folder that a test may spoil.
    QString copyOf(const QString &standin, const QString &name)
    {
        // QFile::copy() refuses to overwrite, so a name can be used once per test; a second call
        // with it would fail the expectations below. An empty folder of that name does no harm, as
        // mkpath() accepts one that exists.
        const QString dir = tempPath(name);
        QDir().mkpath(dir);
        for (const char *file : {"deepfilter.onnx", "deepfilter-auxiliary.bin", "config.json"}) {
            EXPECT_TRUE(QFile::copy(QDir(standinModelDir(standin)).filePath(QLatin1String(file)),
                                    QDir(dir).filePath(QLatin1String(file))));
        }
        return dir;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

// Squared windows overlapping at each padded position, over the frames of the signal.
std::vector<double> squaredWindowSums(size_t n, const std::vector<float> &window)
{
    // Equals n / 480 rounded up, plus 2. For n = 1 this is 960 / 480 + 1 = 3 frames, for n = 480
    // still 3, and for n = 481 it is 4.
    const long frames = (static_cast<long>(n) + 959) / 480 + 1;
    // The last frame starts at (frames - 1) * 480 and is 960 long, so it ends exactly at the end
    // of this buffer.
    std::vector<double> sums((frames + 1) * 480, 0.0);
    for (long f = 0; f < frames; ++f)
        for (int j = 0; j < 960; ++j)
            sums[f * 480 + j] += double(window[j]) * window[j];
    return sums;
}

// With an identity model the window is the one thing that changes the signal. It is applied on the
// way in and again on the way out, so a sample comes back scaled by the squared windows that cover
// it. Comparing with that sum, not with the input, makes no assumption about what the window adds
// up to.
TEST_F(DenoiserTest, IdentityStandInGivesTheClosedForm)
{
    useModel(standinModelDir(QStringLiteral("deepfilternet3")));
    Denoiser engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    const Auxiliary aux = readAuxiliary();
    ASSERT_EQ(aux.window.size(), 960u);

    // One sample; one hop; several chunks (F = 2500: two model runs).
    for (size_t n : {size_t(1), size_t(480), samplesForFrames(2500)}) {
        SCOPED_TRACE(n);
        const std::vector<float> x = testSignal(n, static_cast<uint32_t>(n));
        const std::vector<float> y = engine.process(x, {});
        ASSERT_EQ(y.size(), n) << engine.lastError().toStdString();
        const std::vector<double> sums = squaredWindowSums(n, aux.window);
        double worst = 0.0;
        // Sample i sits at padded position i + 480, because a hop of zeros goes in front of the
        // signal.
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(double(y[i]) - double(x[i]) * sums[i + 480]));
        EXPECT_LT(worst, 2e-5);
    }
}

// The steered stand-in's function (see its definition in the stand-in script), with the whole signal
// path computed here in one uninterrupted pass in double precision.
struct SteeredReference {
    // As tanh lies between -1 and 1, a band's gain is 1 plus or minus at most 2 from this slope
    // and 1 from the memory slope, so it stays between -2 and 4.
    static constexpr double kGainSlope = 2.0;
    static constexpr double kFeatureSlope = 0.5;
    // Weights for frames f - 2 to f + 2. Index 2, the 1.0, is the current frame, so the filter
    // also looks two frames ahead.
    static constexpr double kTaps[5] = {0.15, -0.1, 1.0, 0.05, 0.2};
    // The gains also follow the mean feature of the frame and the 300 frames before it.
    static constexpr double kMemorySlope = 1.0;
    static constexpr long kMemoryFrames = 300;

    // Output samples for the frames in [first, last); others stay 0.
    static std::vector<double> run(const std::vector<float> &x, const Auxiliary &aux,
                                   const std::vector<std::pair<long, long>> &frameRanges)
    {
        // Analysis and gains cover the whole signal, because the running means depend on the
        // frames before; the slow synthesis is limited to frameRanges. The ranges must not
        // overlap, as frames are added into the output and one listed twice would count twice. The
        // result is indexed by padded position, 480 more than the signal's index.
        const long n = static_cast<long>(x.size());
        const long frames = (n + 959) / 480 + 1;
        std::vector<double> padded((frames + 1) * 480, 0.0);
        for (long i = 0; i < n; ++i)
            padded[480 + i] = x[i];
        // One turn in 960 steps serves all bins: the angle of bin k at sample j is entry k * j
        // modulo 960.
        std::vector<double> cosTable(960), sinTable(960);
        for (int i = 0; i < 960; ++i) {
            cosTable[i] = std::cos(2.0 * M_PI * i / 960.0);
            sinTable[i] = std::sin(2.0 * M_PI * i / 960.0);
        }
        using C = std::complex<double>;
        std::vector<C> spectra(frames * 481);
        std::vector<double> features(frames * 32);
        std::vector<C> coefBase(frames * 96);
        std::vector<double> mean(32), magnitude(96);
        // The starting means fall evenly from -60 in band 0 to -90 in band 31, and the magnitudes
        // below from 0.001 in bin 0 to 0.0001 in bin 95. The first frames match the engine's only
        // if it starts from the same state.
        for (int b = 0; b < 32; ++b)
            mean[b] = -60.0 - b * 30.0 / 31.0;
        for (int k = 0; k < 96; ++k)
            magnitude[k] = 0.001 - k * 0.0009 / 95.0;
        std::vector<double> frame(960);
        // Frames must go in order, because mean and magnitude carry over from one to the next.
        for (long f = 0; f < frames; ++f) {
            for (int j = 0; j < 960; ++j)
                frame[j] = padded[f * 480 + j] * aux.window[j];
            C *S = &spectra[f * 481];
            for (int k = 0; k < 481; ++k) {
                double re = 0.0, im = 0.0;
                int at = 0;
                for (int j = 0; j < 960; ++j) {
                    re += frame[j] * cosTable[at];
                    im -= frame[j] * sinTable[at];
                    at += k;
                    // k is at most 480, so the index is at most 1439 here and one subtraction
                    // brings it back into the table.
                    if (at >= 960)
                        at -= 960;
                }
                // The full factor of 1/960 is applied here, which is why the inverse transform
                // below has none.
                S[k] = C(re, im) / 960.0;
            }
            for (int b = 0; b < 32; ++b) {
                double p = 0.0;
                for (int k = 0; k < 481; ++k)
                    p += std::norm(S[k]) * aux.filterbank[k * 32 + b];
                // The 1e-10 keeps the logarithm finite: a silent band gives -100.
                const double d = 10.0 * std::log10(p + 1e-10);
                // The mean takes in the current value before it is subtracted. In band 0 a silent
                // first frame moves it from -60 to -60 * 0.99 - 100 * 0.01 = -60.4, and the
                // feature becomes (-100 + 60.4) / 40 = -0.99.
                mean[b] = mean[b] * 0.99 + d * 0.01;
                features[f * 32 + b] = (d - mean[b]) / 40.0;
            }
            for (int k = 0; k < 96; ++k) {
                magnitude[k] = std::abs(S[k]) * 0.01 + magnitude[k] * 0.99;
                // The floor keeps the divisor at 1e-6 or more, however long a silence lasts.
                const double q = std::sqrt(std::max(magnitude[k], 1e-12));
                coefBase[f * 96 + k] = C(1.0 + kFeatureSlope * S[k].real() / q, kFeatureSlope * S[k].imag() / q);
            }
        }
        std::vector<double> gains(frames * 32);
        for (long f = 0; f < frames; ++f) {
            for (int b = 0; b < 32; ++b) {
                // The sum is divided by 301 even when fewer frames exist, as if zero features came
                // before the start: frame 0 remembers its own feature divided by 301.
                double remembered = 0.0;
                for (long g = std::max(0L, f - kMemoryFrames); g <= f; ++g)
                    remembered += features[g * 32 + b];
                remembered /= double(kMemoryFrames + 1);
                gains[f * 32 + b] = 1.0 + kGainSlope * std::tanh(features[f * 32 + b])
                    + kMemorySlope * std::tanh(remembered);
            }
        }
        std::vector<double> out((frames + 1) * 480, 0.0);
        std::vector<C> Y(481);
        for (const auto &[first, last] : frameRanges) {
            for (long f = std::max(0L, first); f < std::min(frames, last); ++f) {
                for (int k = 0; k < 481; ++k) {
                    double g = 0.0;
                    for (int b = 0; b < 32; ++b)
                        g += gains[f * 32 + b] * aux.inverse[b * 481 + k];
                    Y[k] = g * spectra[f * 481 + k];
                }
                // The lowest 96 bins are replaced, not adjusted. They are built from the unscaled
                // spectra, so the band gains have no effect on them.
                for (int k = 0; k < 96; ++k) {
                    C sum = 0.0;
                    for (int j = 0; j < 5; ++j) {
                        // Just the spectrum moves with the tap; the coefficient stays that of
                        // frame f. Frames outside the signal add nothing.
                        const long source = f - 2 + j;
                        if (source >= 0 && source < frames)
                            sum += spectra[source * 481 + k] * (kTaps[j] * coefBase[f * 96 + k]);
                    }
                    Y[k] = sum;
                }
                for (int j = 0; j < 960; ++j) {
                    // The spectrum of a real signal is symmetric, so bins 1 to 479 count twice and
                    // bins 0 and 480 once. At bin 480 the cosine is 1 for even j and -1 for odd j.
                    double y = Y[0].real() + Y[480].real() * ((j % 2) ? -1.0 : 1.0);
                    for (int k = 1; k < 480; ++k) {
                        const int idx = (k * j) % 960;
                        y += 2.0 * (Y[k].real() * cosTable[idx] - Y[k].imag() * sinTable[idx]);
                    }
                    out[f * 480 + j] += aux.window[j] * y;
                }
            }
        }
        return out;
    }
};

TEST_F(DenoiserTest, SteeredStandInMatchesOneUninterruptedPassAcrossChunks)
{
    useModel(standinModelDir(QStringLiteral("deepfilternet3-steered")));
    Denoiser engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    // Enough for two full chunks of 2000 frames and a short third one of 100.
    const long frames = 4100;
    const size_t n = samplesForFrames(frames);
    const std::vector<float> x = testSignal(n, 11);
    const std::vector<float> y = engine.process(x, {});
    ASSERT_EQ(y.size(), n) << engine.lastError().toStdString();

    // The start, both sides of the chunk boundaries at frames 2000 and 4000, and the end. The
    // stand-in's gains remember the 300 frames before each frame, so a chunk's first frames come out
    // as in one pass only when its whole left context went through the model with it.
    const std::vector<std::pair<long, long>> ranges{{0, 12}, {1985, 2015}, {3985, 4015}, {frames - 12, frames}};
    const std::vector<double> reference = SteeredReference::run(x, readAuxiliary(QStringLiteral("deepfilternet3-steered")), ranges);
    for (const auto &[first, last] : ranges) {
        // Samples whose two frames are both in the range.
        double worst = 0.0;
        double largest = 0.0;
        // Position m is covered by frames m / 480 - 1 and m / 480. For the range 0 to 12 the loop
        // runs from 480 to 5759: the first hop has frame 0 alone, and the last would need frame
        // 12, which the reference left out.
        for (long m = (first + 1) * 480; m < last * 480; ++m) {
            const long i = m - 480;
            if (i < 0 || i >= static_cast<long>(n))
                continue;
            worst = std::max(worst, std::abs(y[i] - reference[m]));
            largest = std::max(largest, std::abs(reference[m]));
        }
        EXPECT_LT(worst, 3e-7) << "frames " << first << " to " << last; // float rounding; a slip is 2e-6
        // Rules out a pass on near silence, where a small difference would prove nothing.
        EXPECT_GT(largest, 0.01) << "frames " << first << " to " << last;
    }
}

TEST_F(DenoiserTest, EverySignalStartsFromTheInitialStates)
{
    // A, then a louder B, then A again: nothing of one signal reaches the next, so A comes out the
    // same to the last bit.
    useModel(standinModelDir(QStringLiteral("deepfilternet3-steered")));
    Denoiser engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    const std::vector<float> a = testSignal(samplesForFrames(2100), 31);
    std::vector<float> b = testSignal(samplesForFrames(600), 32);
    for (float &v : b)
        v *= 3.0f;
    // The engine's own first answer serves as the reference, so the last comparison can ask for
    // exact equality. At 2100 frames the signal takes two model runs, which brings in state
    // carried from chunk to chunk as well.
    const std::vector<float> first = engine.process(a, {});
    ASSERT_EQ(first.size(), a.size()) << engine.lastError().toStdString();
    ASSERT_EQ(engine.process(b, {}).size(), b.size());
    EXPECT_EQ(engine.process(a, {}), first);
}

TEST_F(DenoiserTest, LoadFailuresGiveTheirMessageForGood)
{
    // prepare is called inside the loop, just before an engine looks for the folder. The copies
    // have different names because copyOf() cannot fill the same folder twice.
    struct Case {
        QString name;
        std::function<QString()> prepare; // returns the folder to search
        QString error;                    // empty: any runtime message
    };
    const std::vector<Case> cases{
        {QStringLiteral("no folder"), [&] { return tempPath(QStringLiteral("nothing")); },
         QStringLiteral("Noise removal model not found. Install it from the Addon Manager, place it in "
                        "models/deepfilternet3, or set TOVEL_DENOISE_MODEL_DIR.")},
        {QStringLiteral("a file missing"),
         [&] {
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("no-config"));
             QFile::remove(QDir(dir).filePath(QStringLiteral("config.json")));
             return dir;
         },
         QStringLiteral("Noise removal model not found. Install it from the Addon Manager, place it in "
                        "models/deepfilternet3, or set TOVEL_DENOISE_MODEL_DIR.")},
        {QStringLiteral("config unreadable"),
         [&] {
             // A folder in the file's place is there by name but cannot be opened as a file. That
             // gets past the search and gives the read error, not the not-found message.
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("config-folder"));
             QFile::remove(QDir(dir).filePath(QStringLiteral("config.json")));
             QDir(dir).mkdir(QStringLiteral("config.json"));
             return dir;
         },
         QStringLiteral("Cannot read config.json.")},
        {QStringLiteral("another hop"),
         [&] {
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("hop"));
             writeFile(QDir(dir).filePath(QStringLiteral("config.json")), R"({"fft_size":960,"hop_size":512,"df_order":3})");
             return dir;
         },
         QStringLiteral("config.json reports hop_size = 512, but this build implements 480.")},
        {QStringLiteral("auxiliary unreadable"),
         [&] {
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("aux-folder"));
             QFile::remove(QDir(dir).filePath(QStringLiteral("deepfilter-auxiliary.bin")));
             QDir(dir).mkdir(QStringLiteral("deepfilter-auxiliary.bin"));
             return dir;
         },
         QStringLiteral("Cannot read deepfilter-auxiliary.bin.")},
        {QStringLiteral("auxiliary one byte short"),
         [&] {
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("aux-short"));
             // The full size is 960 window values plus two tables of 481 * 32, together 31744
             // floats of 4 bytes, or 126976 bytes.
             QFile(QDir(dir).filePath(QStringLiteral("deepfilter-auxiliary.bin"))).resize(126975);
             return dir;
         },
         QStringLiteral("deepfilter-auxiliary.bin is 126975 bytes; expected 126976.")},
        {QStringLiteral("three outputs"), [&] { return standinModelDir(QStringLiteral("deepfilternet3-three-outputs")); },
         QStringLiteral("deepfilter.onnx has 2 inputs and 3 outputs; expected 2 and 2.")},
        {QStringLiteral("not a model"),
         [&] {
             const QString dir = copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("garbage"));
             writeFile(QDir(dir).filePath(QStringLiteral("deepfilter.onnx")), "not a model");
             return dir;
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        useModel(c.prepare());
        Denoiser engine;
        EXPECT_FALSE(engine.ensureLoaded());
        const QString first = engine.lastError();
        if (c.error.isEmpty())
            EXPECT_FALSE(first.isEmpty());
        else
            EXPECT_EQ(first, c.error);
        // Never tried again, and nothing comes out.
        EXPECT_FALSE(engine.ensureLoaded());
        // Without a loaded model process() returns nothing and leaves the first message in place.
        EXPECT_TRUE(engine.process(std::vector<float>(1000, 0.1f), {}).empty());
        EXPECT_EQ(engine.lastError(), first);
    }
}

// A hop_size of 512 written as text is let through, although the number 512 is refused in the test
// of load failures. Broken JSON and a top-level array load as well.
TEST_F(DenoiserTest, ConfigValuesThatAreNoIntegersCountAsExpected)
{
    for (const QByteArray &config : {QByteArray(R"({"hop_size":"512","fft_size":960.0,"df_bins":96.5,"x":1})"),
                                     QByteArray("{not json"), QByteArray("[1, 2]")}) {
        SCOPED_TRACE(config.toStdString());
        // Hashing the text gives each config a folder name of its own.
        const QString dir = copyOf(QStringLiteral("deepfilternet3"), QString::number(qHash(config)));
        writeFile(QDir(dir).filePath(QStringLiteral("config.json")), config);
        useModel(dir);
        Denoiser engine;
        EXPECT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    }
}

TEST_F(DenoiserTest, ModelInstalledLaterDoesNotUndoAFailedLoad)
{
    const QString dir = tempPath(QStringLiteral("later"));
    useModel(dir);
    Denoiser engine;
    EXPECT_FALSE(Denoiser::isModelInstalled());
    EXPECT_FALSE(engine.ensureLoaded());
    const QString first = engine.lastError();
    // This fills the very folder the variable already names, so a new search succeeds while the
    // engine keeps its old answer.
    copyOf(QStringLiteral("deepfilternet3"), QStringLiteral("later"));
    EXPECT_TRUE(Denoiser::isModelInstalled());
    EXPECT_FALSE(engine.ensureLoaded());
    EXPECT_EQ(engine.lastError(), first);
}

TEST_F(DenoiserTest, OutputsHoldingFewerValuesThanReadFailTheRunNotTheEngine)
{
    // The 100 samples make (100 + 959) / 480 + 1 = 3 frames. Gains need 3 * 32 = 96 values;
    // coefficients need 3 * 96 bins * 5 taps * 2 parts = 2880, and with four taps there are 2304.
    struct Case {
        QString standin;
        QString error;
    };
    // Three frames: the gains would need 96 values, the coefficients 2880.
    const std::vector<Case> cases{
        {QStringLiteral("deepfilternet3-short-gains"), QStringLiteral("deepfilter.onnx output erb_gains holds 64 values; 96 are read.")},
        {QStringLiteral("deepfilternet3-four-taps"), QStringLiteral("deepfilter.onnx output coefs holds 2304 values; 2880 are read.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.standin.toStdString());
        useModel(standinModelDir(c.standin));
        Denoiser engine;
        ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
        // Has to exist before process() runs in order to catch the warning it logs.
        MessageCapture capture;
        EXPECT_TRUE(engine.process(std::vector<float>(100, 0.25f), {}).empty());
        EXPECT_EQ(engine.lastError(), c.error);
        EXPECT_EQ(capture.warnings(), QStringList{QStringLiteral("[denoise] inference failed: ") + c.error});
        EXPECT_TRUE(engine.ensureLoaded());
    }
}

TEST_F(DenoiserTest, ProgressReportsChunksAndCancelGivesNothing)
{
    useModel(standinModelDir(QStringLiteral("deepfilternet3")));
    Denoiser engine;
    ASSERT_TRUE(engine.ensureLoaded()) << engine.lastError().toStdString();
    const std::vector<float> x = testSignal(samplesForFrames(2500), 5);

    std::vector<double> seen;
    EXPECT_EQ(engine.process(x, [&](double p) { seen.push_back(p); return true; }).size(), x.size());
    // Each of the two chunks reports before and after its run. The first ends at 2000 of 2500
    // frames, hence 0.8, and the second starts from there.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.8, 0.8, 1.0}));

    for (size_t stopAt = 0; stopAt < 4; ++stopAt) {
        SCOPED_TRACE(stopAt);
        size_t calls = 0;
        // Accepts stopAt reports and refuses the next, so calls ends at stopAt + 1 only if nothing
        // is reported after a refusal. With stopAt = 3 the refused report is the final 1.0, and
        // even then the output is withheld.
        EXPECT_TRUE(engine.process(x, [&](double) { return calls++ < stopAt; }).empty());
        EXPECT_EQ(calls, stopAt + 1);
        // Cancelling is not an error, so it leaves no message.
        EXPECT_EQ(engine.lastError(), QString());
    }
    EXPECT_TRUE(engine.process({}, {}).empty());
    EXPECT_EQ(engine.process(std::vector<float>(10, 0.0f), {}).size(), 10u);
}

TEST(Denoiser, ProcessWideEngineAndFixedRate)
{
    // Compares addresses, so two separate engines would fail even if they behaved alike.
    EXPECT_EQ(&Denoiser::instance(), &Denoiser::instance());
    EXPECT_EQ(Denoiser::sampleRate(), 48000);
}

} // namespace
