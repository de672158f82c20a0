/*
 * Removes noise from a signal by running a neural model over its short-time spectra. The model
 * folder is checked and loaded once, on first use. Processing cuts the padded signal into
 * half-overlapping windowed frames, derives features from their spectra, runs the model on long
 * chunks of frames, and applies the returned band gains and filter coefficients before adding the
 * frames back together. The transforms' buffers are shared by analysis and synthesis, so two runs
 * on the same object must not overlap in time.
 */
#include "ai/denoiser.h"

#include "ai/denoisefeatures.h"
#include "ai/ortoutputcheck.h"
#include "ai/ortruntime.h"
#include "ai/ortsessionoptions.h"
#include "ai/sessionionames.h"

#include <onnxruntime_cxx_api.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr int kFrameLength = 960;
constexpr int kHop = 480;
constexpr int kBins = DenoiseFeatures::kBins;
constexpr int kBands = DenoiseFeatures::kBands;
constexpr int kDfBins = DenoiseFeatures::kDfBins;
constexpr int kTaps = 5;
// Chunks are counted in frames: 2000 hops of 480 samples are 960000 samples, or 20 seconds at
// 48000 Hz. The 300 context frames make 3 seconds.
constexpr int kChunk = 2000;
constexpr int kContext = 300;
// Matches the reach of the five filter taps, which read from two frames before to two frames after
// the current one.
constexpr int kLookahead = 2;
// Both transforms are set up with scale 1, so this factor, applied to the analysed spectra, is the
// one explicit normalisation in the chain.
constexpr float kSpectrumScale = 1.0f / 960.0f;
// Two tables of 481 * 32 floats and a window of 960 floats: 31744 values of 4 bytes.
constexpr qint64 kAuxiliaryBytes = 126976;

const char *const kModelFile = "deepfilter.onnx";
const char *const kAuxiliaryFile = "deepfilter-auxiliary.bin";
const char *const kConfigFile = "config.json";

struct ConfigKey {
    const char *key;
    qint64 expected;
};
// These must agree with the constants above, which fix the buffer sizes and tensor shapes; a model
// folder that reports another value is refused.
constexpr std::array<ConfigKey, 8> kConfig{{{"sample_rate", 48000},
                                            {"fft_size", 960},
                                            {"hop_size", 480},
                                            {"fft_bins", 481},
                                            {"erb_bands", 32},
                                            {"df_bins", 96},
                                            {"df_order", 5},
                                            {"df_lookahead", 2}}};

// Takes the first folder that holds all three files. One with only some of them is passed over,
// and an empty string means that none was found.
QString findModelDir()
{
    for (const QString &dir : Denoiser::modelFolderSearch().paths()) {
        const QDir d(dir);
        if (QFileInfo::exists(d.filePath(QLatin1String(kModelFile)))
            && QFileInfo::exists(d.filePath(QLatin1String(kAuxiliaryFile)))
            && QFileInfo::exists(d.filePath(QLatin1String(kConfigFile))))
            return dir;
    }
    return QString();
}

// Owns its context, so it must not be copied: both copies would free the same one. Uninitialising
// a null context does nothing, so a load that failed early cleans up too.
struct Transform {
    AVTXContext *context = nullptr;
    av_tx_fn fn = nullptr;
    ~Transform() { av_tx_uninit(&context); }
};

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

struct Denoiser::Impl {
    bool loaded = false;
    // Set without loaded, this marks a failed load, which is not tried again; the error text from
    // that attempt stays available.
    bool attempted = false;
    QString error;
    QString modelDir;
    std::unique_ptr<Ort::Session> session;
    std::vector<std::string> inputNames;
    std::vector<std::string> outputNames;
    std::vector<float> erbFilterbank;
    std::vector<float> erbInverse;
    std::vector<float> window;
    Transform forwardFft;
    Transform inverseFft;
    float *timeBuffer = nullptr;
    AVComplexFloat *spectrumBuffer = nullptr;
    // The inverse filterbank's non-zero weights per bin, ascending by band.
    std::vector<std::vector<std::pair<int, float>>> inverseWeights;
    StageTimes times;

    ~Impl()
    {
        av_free(timeBuffer);
        av_free(spectrumBuffer);
    }
};

Denoiser &Denoiser::instance()
{
    static Denoiser engine;
    // Its session goes before the runtime's environment at the end of the process.
    static const bool released = (OrtRuntime::addSessionReleaser([] {
                                      // Clearing both flags along with the session keeps a later
                                      // load from taking the missing session for a ready one.
                                      engine.d->session.reset();
                                      engine.d->loaded = false;
                                      engine.d->attempted = false;
                                  }),
                                  true);
    (void)released;
    return engine;
}

Denoiser::Denoiser() : d(std::make_unique<Impl>()) {}

Denoiser::~Denoiser() = default;

bool Denoiser::ensureLoaded()
{
    return load();
}

QString Denoiser::lastError() const
{
    return d->error;
}

Denoiser::StageTimes Denoiser::lastStageTimes() const
{
    return d->times;
}

// Looks for the files only; their contents are first checked when the model is loaded.
bool Denoiser::isModelInstalled()
{
    return !findModelDir().isEmpty();
}

ModelFolderSearch Denoiser::modelFolderSearch()
{
    return {QStringLiteral("TOVEL_DENOISE_MODEL_DIR"), QStringLiteral("models/deepfilternet3"),
            QStringLiteral("denoise-model"),
            {QLatin1String(kModelFile), QLatin1String(kAuxiliaryFile), QLatin1String(kConfigFile)}};
}

// Prepares the runtime, tables, buffers, transforms and session in that order, and stops at the
// first failure with the reason in the error text. The loaded flag is set last, so it vouches for
// all of them.
bool Denoiser::load()
{
    if (d->loaded)
        return true;
    if (d->attempted)
        return false;
    d->attempted = true;

    if (!OrtRuntime::ensureLoaded(&d->error))
        return false;

    d->modelDir = findModelDir();
    if (d->modelDir.isEmpty()) {
        d->error = QStringLiteral("Noise removal model not found. Install it from the Addon Manager, place it in "
                                  "models/deepfilternet3, or set TOVEL_DENOISE_MODEL_DIR.");
        return false;
    }
    if (!checkModelFiles(d->modelDir))
        return false;

    d->timeBuffer = static_cast<float *>(av_malloc(kFrameLength * sizeof(float)));
    d->spectrumBuffer = static_cast<AVComplexFloat *>(av_malloc((kBins + 1) * sizeof(AVComplexFloat)));
    if (!d->timeBuffer || !d->spectrumBuffer) {
        d->error = QStringLiteral("Out of memory allocating FFT buffers.");
        return false;
    }
    const float scale = 1.0f;
    // The argument after the transform type chooses the direction: 0 here for real samples to 481
    // complex bins, 1 below for the way back.
    if (av_tx_init(&d->forwardFft.context, &d->forwardFft.fn, AV_TX_FLOAT_RDFT, 0, kFrameLength, &scale, 0) < 0) {
        d->error = QStringLiteral("Failed to initialise the forward FFT (av_tx).");
        return false;
    }
    if (av_tx_init(&d->inverseFft.context, &d->inverseFft.fn, AV_TX_FLOAT_RDFT, 1, kFrameLength, &scale, 0) < 0) {
        d->error = QStringLiteral("Failed to initialise the inverse FFT (av_tx).");
        return false;
    }

    if (!createSession(QDir(d->modelDir).filePath(QLatin1String(kModelFile))))
        return false;
    try {
        d->inputNames = sessionIoNames(*d->session, true);
        d->outputNames = sessionIoNames(*d->session, false);
    } catch (const Ort::Exception &e) {
        d->error = QString::fromUtf8(e.what());
        return false;
    }
    // Tensors are passed and read by position, not by name: band features and then complex
    // features go in, gains and then filter coefficients come out. Other counts would break that
    // indexing.
    if (d->inputNames.size() != 2 || d->outputNames.size() != 2) {
        d->error = QStringLiteral("%1 has %2 inputs and %3 outputs; expected 2 and 2.")
                       .arg(QLatin1String(kModelFile))
                       .arg(d->inputNames.size())
                       .arg(d->outputNames.size());
        return false;
    }
    d->loaded = true;
    return true;
}

// Does more than check: on success it has also filled the filterbanks, the window and the sparse
// inverse weights, which processing needs.
bool Denoiser::checkModelFiles(const QString &dir)
{
    const QDir folder(dir);
    QFile config(folder.filePath(QLatin1String(kConfigFile)));
    if (!config.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("Cannot read %1.").arg(QLatin1String(kConfigFile));
        return false;
    }
    // Not valid JSON reads as an empty object, and a missing or non-integer value as the expected one.
    const QJsonObject values = QJsonDocument::fromJson(config.readAll()).object();
    for (const ConfigKey &key : kConfig) {
        const QJsonValue v = values.value(QLatin1String(key.key));
        if (!v.isDouble())
            continue;
        const double number = v.toDouble();
        // Below 9.0e15 a double still holds each whole number exactly and fits a qint64, so the
        // cast is exact. A fraction such as 48000.5 is skipped, not refused.
        if (number != std::floor(number) || std::abs(number) > 9.0e15)
            continue;
        const auto found = static_cast<qint64>(number);
        if (found != key.expected) {
            d->error = QStringLiteral("%1 reports %2 = %3, but this build implements %4.")
                           .arg(QLatin1String(kConfigFile), QLatin1String(key.key))
                           .arg(found)
                           .arg(key.expected);
            return false;
        }
    }

    QFile auxiliary(folder.filePath(QLatin1String(kAuxiliaryFile)));
    if (!auxiliary.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("Cannot read %1.").arg(QLatin1String(kAuxiliaryFile));
        return false;
    }
    // Comparing the size first avoids reading a large wrong file into memory; the second
    // comparison, after reading, catches a read that came up short.
    if (auxiliary.size() != kAuxiliaryBytes) {
        d->error = QStringLiteral("%1 is %2 bytes; expected %3.")
                       .arg(QLatin1String(kAuxiliaryFile))
                       .arg(auxiliary.size())
                       .arg(kAuxiliaryBytes);
        return false;
    }
    const QByteArray bytes = auxiliary.readAll();
    if (bytes.size() != kAuxiliaryBytes) {
        d->error = QStringLiteral("Cannot read %1.").arg(QLatin1String(kAuxiliaryFile));
        return false;
    }
    // The offset is in bytes and the count in floats. Values are assembled from little-endian
    // bytes, so the result does not depend on the machine's byte order.
    const auto floats = [&](qsizetype offset, qsizetype count) {
        std::vector<float> out(static_cast<size_t>(count));
        for (qsizetype i = 0; i < count; ++i)
            out[i] = std::bit_cast<float>(qFromLittleEndian<quint32>(bytes.constData() + offset + 4 * i));
        return out;
    };
    // The tables follow each other without gaps: 481 * 32 * 4 = 61568 bytes each, so the window
    // starts at 123136 and its 3840 bytes end at 126976.
    d->erbFilterbank = floats(0, kBins * kBands);
    d->erbInverse = floats(61568, kBands * kBins);
    d->window = floats(123136, kFrameLength);

    d->inverseWeights.assign(kBins, {});
    for (int k = 0; k < kBins; ++k) {
        for (int b = 0; b < kBands; ++b) {
            // The inverse table is stored band by band, the forward one bin by bin, hence the
            // swapped index. Keeping the non-zero weights per bin shortens the gain sum that runs
            // for each bin of each frame.
            const float w = d->erbInverse[static_cast<size_t>(b) * kBins + k];
            if (w != 0.0f)
                d->inverseWeights[k].emplace_back(b, w);
        }
    }
    return true;
}

bool Denoiser::createSession(const QString &modelPath)
{
    try {
        Ort::Env &env = OrtRuntime::sharedEnv();
        const QByteArray path = QFile::encodeName(modelPath);
        return OrtRuntime::createSessionsWithCpuRetry(env, "denoise", false, &d->error,
                                                      [&](const Ort::SessionOptions &options) {
                                                          // Assigning replaces an earlier session, so the
                                                          // callback can be run again with other options. The
                                                          // path it captures by reference lives until the call
                                                          // returns.
                                                          d->session = std::make_unique<Ort::Session>(
                                                              env, path.constData(), options);
                                                      });
    } catch (const Ort::Exception &e) {
        d->error = QString::fromUtf8(e.what());
        return false;
    }
}

// Returns as many samples as it was given, or an empty vector for empty input, a failed load, a
// failed inference or a cancelled run. Cancelling sets no error text.
std::vector<float> Denoiser::process(const std::vector<float> &samples, const std::function<bool(double)> &progress)
{
    d->times = {};
    if (!load() || samples.empty())
        return {};

    const auto n = static_cast<qint64>(samples.size());
    // The count leaves each real sample covered by two frames. With 1000 samples it is 1959 / 480
    // + 1 = 5 frames, and the padded signal has 6 * 480 = 2880 samples: 480 zeros, the input, then
    // 1400 zeros.
    const qint64 frames = (n + kFrameLength - 1) / kHop + 1;
    std::vector<float> padded(kHop, 0.0f);
    padded.insert(padded.end(), samples.begin(), samples.end());
    padded.resize(static_cast<size_t>((frames + 1) * kHop), 0.0f);
    std::vector<float> output(padded.size(), 0.0f);

    DenoiseFeatures features(d->erbFilterbank);
    DenoiseFeatures::State saved = DenoiseFeatures::initialState();
    const float *window = d->window.data();

    std::vector<float> spectra;
    std::vector<float> erbFeatures;
    std::vector<float> complexFeatures;
    const Ort::MemoryInfo *memory = nullptr;

    // Frames s to e are the chunk's own output, c to r the range the model sees, and p is where
    // the next chunk's range begins. With 5000 frames the second chunk has s = 2000, e = 4000, c =
    // 1700, r = 4002 and p = 3700, which is c of the third.
    for (qint64 s = 0; s < frames; s += kChunk) {
        const qint64 e = std::min(frames, s + kChunk);
        const qint64 c = std::max<qint64>(0, s - kContext);
        const qint64 r = std::min(frames, e + kLookahead);
        const qint64 T = r - c;
        const qint64 p = std::max<qint64>(0, e - kContext);

        // Analysis of the chunk's frames with its context and look-ahead.
        Clock::time_point start = Clock::now();
        // The context frames are analysed a second time, so the running averages must go back to
        // where they stood at frame c; otherwise the features would differ from those of one
        // unbroken pass.
        features.setState(saved);
        spectra.assign(static_cast<size_t>(T * kBins * 2), 0.0f);
        erbFeatures.assign(static_cast<size_t>(T * kBands), 0.0f);
        // Holds the real parts of all T frames first, then all the imaginary parts, to match the
        // tensor shape 1, 2, T, 96.
        complexFeatures.assign(static_cast<size_t>(2 * T * kDfBins), 0.0f);
        for (qint64 f = c; f < r; ++f) {
            const qint64 i = f - c;
            // The states where the next chunk's context begins, so that it continues this pass exactly.
            if (f == p)
                saved = features.state();
            const float *x = padded.data() + f * kHop;
            for (int j = 0; j < kFrameLength; ++j)
                d->timeBuffer[j] = x[j] * window[j];
            d->forwardFft.fn(d->forwardFft.context, d->spectrumBuffer, d->timeBuffer, sizeof(float));
            // FFmpeg's real transform leaves the imaginary part of the last bin unwritten (it is zero):
            // as the allocator left it, it went into the first chunk's features.
            d->spectrumBuffer[kBins - 1].im = 0.0f;
            float *spectrum = spectra.data() + i * kBins * 2;
            for (int k = 0; k < kBins; ++k) {
                spectrum[2 * k] = d->spectrumBuffer[k].re * kSpectrumScale;
                spectrum[2 * k + 1] = d->spectrumBuffer[k].im * kSpectrumScale;
            }
            features.compute(spectrum, erbFeatures.data() + i * kBands, complexFeatures.data() + i * kDfBins,
                             complexFeatures.data() + (T + i) * kDfBins);
        }
        d->times.features += secondsSince(start);

        // Returning false here or after the synthesis drops the whole result, including finished
        // chunks. At a chunk border the same fraction is reported twice, for example 2000 / 5000 =
        // 0.4.
        if (progress && !progress(static_cast<double>(s) / static_cast<double>(frames)))
            return {};

        start = Clock::now();
        std::vector<Ort::Value> outputs;
        try {
            if (!memory)
                memory = &OrtRuntime::cpuMemoryInfo();
            const std::array<int64_t, 4> erbShape{1, 1, T, kBands};
            const std::array<int64_t, 4> complexShape{1, 2, T, kDfBins};
            // These tensors wrap the feature vectors' memory without copying it, so the vectors
            // must not be resized or refilled before the run has returned.
            std::array<Ort::Value, 2> inputs{
                Ort::Value::CreateTensor<float>(*memory, erbFeatures.data(), erbFeatures.size(), erbShape.data(),
                                                erbShape.size()),
                Ort::Value::CreateTensor<float>(*memory, complexFeatures.data(), complexFeatures.size(),
                                                complexShape.data(), complexShape.size())};
            const std::array<const char *, 2> inputNames{d->inputNames[0].c_str(), d->inputNames[1].c_str()};
            const std::array<const char *, 2> outputNames{d->outputNames[0].c_str(), d->outputNames[1].c_str()};
            outputs = d->session->Run(Ort::RunOptions{nullptr}, inputNames.data(), inputs.data(), inputs.size(),
                                      outputNames.data(), outputNames.size());
        } catch (const Ort::Exception &ex) {
            d->error = QString::fromUtf8(ex.what());
            qWarning("[denoise] inference failed: %s", ex.what());
            return {};
        }
        // Read by layout: refuse outputs that hold fewer values than are read.
        QString checkError;
        if (!checkOrtOutputs(outputs, d->outputNames,
                             {{ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, static_cast<size_t>(T * kBands)},
                              {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, static_cast<size_t>(kTaps * T * kDfBins * 2)}},
                             QLatin1String(kModelFile), &checkError)) {
            d->error = checkError;
            qWarning("[denoise] inference failed: %s", qUtf8Printable(checkError));
            return {};
        }
        // Both pointers refer to memory owned by the outputs, which stay alive until the end of
        // this chunk.
        const float *gains = outputs[0].GetTensorData<float>();
        const float *coefs = outputs[1].GetTensorData<float>();
        d->times.model += secondsSince(start);

        // Synthesis of the chunk's own frames.
        start = Clock::now();
        // Results for the context and look-ahead frames are left out: they belong to the
        // neighbouring chunks, and adding them here would count them twice.
        for (qint64 f = s; f < e; ++f) {
            const qint64 i = f - c;
            const float *spectrum = spectra.data() + i * kBins * 2;
            const float *g = gains + i * kBands;
            AVComplexFloat *Y = d->spectrumBuffer;
            for (int k = 0; k < kBins; ++k) {
                // The band gains are spread over the bins by the inverse weights; a bin without
                // any weight is silenced.
                float gain = 0.0f;
                for (const auto &[b, w] : d->inverseWeights[k])
                    gain += g[b] * w;
                Y[k].re = gain * spectrum[2 * k];
                Y[k].im = gain * spectrum[2 * k + 1];
            }
            // The deep filter works on the unmasked spectra of the neighbouring frames.
            for (int k = 0; k < kDfBins; ++k) {
                float re = 0.0f;
                float im = 0.0f;
                for (int j = 0; j < kTaps; ++j) {
                    // Taps 0 to 4 read frames i - 2 to i + 2. Inside the signal the context and
                    // look-ahead supply them; at its very start and end the absent frames count as
                    // zero, so frame 0 uses taps 2 to 4 only.
                    const qint64 source = i - 2 + j;
                    if (source < 0 || source >= T)
                        continue;
                    const float a = spectra[(source * kBins + k) * 2];
                    const float b = spectra[(source * kBins + k) * 2 + 1];
                    // Coefficients are ordered by tap, frame, bin, then real and imaginary part.
                    // The two sums below are a complex multiplication of the bin by its
                    // coefficient.
                    const float *w = coefs + ((j * T + i) * kDfBins + k) * 2;
                    re += a * w[0] - b * w[1];
                    im += a * w[1] + b * w[0];
                }
                // Replaces the masked value, so the band gains take effect only from bin 96
                // upwards.
                Y[k].re = re;
                Y[k].im = im;
            }
            // The first and last bins of a real signal's spectrum have no imaginary part, but the
            // complex filter can give bin 0 one.
            Y[0].im = 0.0f;
            Y[kBins - 1].im = 0.0f;
            d->inverseFft.fn(d->inverseFft.context, d->timeBuffer, Y, sizeof(AVComplexFloat));
            // Frames start 480 samples apart and are 960 long, so each adds to half of the one
            // before. The output spans the whole signal, which lets frames overlap across chunk
            // borders without special handling.
            float *out = output.data() + f * kHop;
            for (int j = 0; j < kFrameLength; ++j)
                out[j] += window[j] * d->timeBuffer[j];
        }
        d->times.synthesis += secondsSince(start);

        if (progress && !progress(static_cast<double>(e) / static_cast<double>(frames)))
            return {};
    }

    // Cuts off the leading hop of zeros and the padding at the end, so the result lines up with
    // the input sample for sample.
    return std::vector<float>(output.begin() + kHop, output.begin() + kHop + n);
}
