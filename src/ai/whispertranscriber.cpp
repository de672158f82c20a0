/*
 * Transcribes 16 kHz samples into subtitle cues with three ONNX sessions: an encoder, a decoder
 * for the prompt, and a decoder that continues from cached tensors. load() opens the sessions and
 * fills the tables once; transcribe() then walks the samples window by window, from spectrogram
 * through encoder and decoding attempts to cues, and the decoded timestamps decide where the next
 * window starts. The language map can be loaded on its own, under its own mutex, so that
 * languages() works without opening a session. The front end's buffers and the random generator
 * are shared, so only one transcription may run at a time.
 */
#include "ai/whispertranscriber.h"

#include "ai/ortruntime.h"
#include "ai/sessionionames.h"
#include "ai/whisperdecoding.h"
#include "ai/whisperfrontend.h"
#include "ai/whispertokenizer.h"
#include "model/subtitlecues.h"

#include <onnxruntime_cxx_api.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tovel {
namespace {

const char *const kEncoderFile = "encoder_model_fp16.onnx";
const char *const kDecoderFile = "decoder_model_fp16.onnx";
const char *const kDecoderWithPastFile = "decoder_with_past_model_fp16.onnx";
// A double, so that dividing a sample index by it gives fractional seconds.
constexpr double kRate = 16000.0;

using whisper::kEndOfText;

} // namespace

// Everything load() prepares and transcribe() uses. Apart from the language map, no member is
// guarded by a lock.
struct WhisperTranscriber::Impl {
    bool loaded = false;
    // Set once load() has started, so a failed load is not tried again and its message stays in
    // error. The session releaser in instance() clears it.
    bool loadAttempted = false;
    QString error;
    QString modelDir;
    std::unique_ptr<Ort::Session> encoder;
    std::unique_ptr<Ort::Session> decoder;
    std::unique_ptr<Ort::Session> decoderWithPast;
    // The names are kept as strings because Run() takes plain character pointers, which point into
    // these vectors during each run.
    std::vector<std::string> encoderInputNames, encoderOutputNames;
    std::vector<std::string> decoderInputNames, decoderOutputNames;
    std::vector<std::string> decoderWithPastInputNames, decoderWithPastOutputNames;
    WhisperVocab vocab;
    // Each row of logits must reach beyond this id; logitsRowLength() checks it.
    int largestTokenId = -1;
    WhisperFrontEnd frontEnd;
    std::vector<uint8_t> suppressMask;
    std::vector<int> beginSuppressTokens;
    // Code to token id, for a language the caller names. languageTokenIds holds the ids from the
    // same map, for the scan in detectLanguage().
    QHash<QString, int> languageTokens;
    std::vector<int> languageTokenIds;
    QMutex languageMutex; // the interface thread and the job may fill the map first
    // Drawn on through applyLogitRules(), which is why decodeAttempt() is not const. The random
    // seed means that sampled attempts can differ from run to run.
    std::mt19937 rng{std::random_device{}()};

    // A view of a float tensor, for feeding it on without a copy; false when it holds no floats.
    static bool floatTensorView(const Ort::Value &tensor, const QString &what, Ort::Value *view, QString *error)
    {
        if (!tensor.IsTensor()
            || tensor.GetTensorTypeAndShapeInfo().GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            *error = QStringLiteral("%1 is not a float tensor.").arg(what);
            return false;
        }
        // The view does not own the floats, so the source tensor must outlive it. CreateTensor
        // wants a mutable pointer, hence the const_cast.
        const Ort::TensorTypeAndShapeInfo info = tensor.GetTensorTypeAndShapeInfo();
        const std::vector<int64_t> shape = info.GetShape();
        *view = Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(),
                                                const_cast<float *>(tensor.GetTensorData<float>()),
                                                info.GetElementCount(), shape.data(), shape.size());
        return true;
    }

    // The row length of a run's logits [1, rows, V], read from the shape rather than assumed, and
    // holding every id of the tokenizer; 0 with the reason otherwise.
    int logitsRowLength(const Ort::Value &logits, int64_t rows, const char *model, QString *error) const
    {
        const QString name = QLatin1String(model);
        if (!logits.IsTensor()
            || logits.GetTensorTypeAndShapeInfo().GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
            *error = QStringLiteral("%1 gives logits that are not a float tensor.").arg(name);
            return 0;
        }
        const std::vector<int64_t> shape = logits.GetTensorTypeAndShapeInfo().GetShape();
        // The upper bound on the last dimension keeps the cast to int below exact. A wrong row
        // count would make the caller read the wrong row.
        if (shape.size() != 3 || shape[0] != 1 || shape[1] != rows || shape[2] < 1 || shape[2] > (1 << 24)) {
            QStringList dims;
            for (int64_t v : shape)
                dims << QString::number(v);
            *error = QStringLiteral("%1 gives logits of shape [%2]; expected [1, %3, vocabulary].")
                         .arg(name, dims.join(QStringLiteral(", ")))
                         .arg(rows);
            return 0;
        }
        const int rowLength = static_cast<int>(shape[2]);
        // Equality is already too short: a largest id of 50256 needs a row of at least 50257
        // values.
        if (rowLength <= largestTokenId) {
            *error = QStringLiteral("%1 gives %2 logits per token, but vocab.json holds ids up to %3.")
                         .arg(name)
                         .arg(rowLength)
                         .arg(largestTokenId);
            return 0;
        }
        return rowLength;
    }

    bool runEncoder(std::vector<float> &mel, Ort::Value *output, QString *error) const
    {
        const std::array<int64_t, 3> shape{1, WhisperFrontEnd::kMels, WhisperFrontEnd::kFrames};
        // The tensor refers to mel's own storage, so the vector must stay alive and unchanged
        // until Run() returns.
        Ort::Value input = Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(), mel.data(), mel.size(),
                                                           shape.data(), shape.size());
        // Indexing without a test is possible because load() refuses an encoder without inputs or
        // outputs.
        const char *inName = encoderInputNames[0].c_str();
        const char *outName = encoderOutputNames[0].c_str();
        std::vector<Ort::Value> out = encoder->Run(Ort::RunOptions{nullptr}, &inName, &input, 1, &outName, 1);
        if (out.empty() || !out[0].IsTensor()) {
            *error = QStringLiteral("%1 gives no output tensor.").arg(QLatin1String(kEncoderFile));
            return false;
        }
        *output = std::move(out[0]);
        return true;
    }

    bool runDecoder(const std::vector<int64_t> &ids, const Ort::Value &encoderOutput, std::vector<Ort::Value> *out,
                    QString *error) const
    {
        // load() does not check the decoder's input count, so it is checked here before two names
        // are read.
        if (decoderInputNames.size() < 2) {
            *error = QStringLiteral("%1 takes %2 inputs; expected 2.")
                         .arg(QLatin1String(kDecoderFile))
                         .arg(decoderInputNames.size());
            return false;
        }
        const std::array<int64_t, 2> shape{1, static_cast<int64_t>(ids.size())};
        // Inputs are matched by position: the model's first input gets the ids, its second the
        // encoder output. The null value is only a placeholder until floatTensorView() fills it.
        std::array<Ort::Value, 2> inputs{
            Ort::Value::CreateTensor<int64_t>(OrtRuntime::cpuMemoryInfo(), const_cast<int64_t *>(ids.data()), ids.size(),
                                              shape.data(), shape.size()),
            Ort::Value(nullptr)};
        if (!floatTensorView(encoderOutput, QStringLiteral("The encoder output"), &inputs[1], error))
            return false;
        const std::array<const char *, 2> inNames{decoderInputNames[0].c_str(), decoderInputNames[1].c_str()};
        // All outputs are requested: the first is read as the logits, and decodeAttempt() keeps
        // the rest as its cache.
        std::vector<const char *> outNames;
        for (const std::string &n : decoderOutputNames)
            outNames.push_back(n.c_str());
        *out = decoder->Run(Ort::RunOptions{nullptr}, inNames.data(), inputs.data(), inputs.size(), outNames.data(),
                            outNames.size());
        return true;
    }

    // The language token with the largest logit after the start of transcript alone.
    bool detectLanguage(const Ort::Value &encoderOutput, int *languageToken, QString *error) const
    {
        std::vector<Ort::Value> out;
        // A prompt of one token gives one row of logits, hence the row count of 1 below.
        if (!runDecoder({whisper::kStartOfTranscript}, encoderOutput, &out, error))
            return false;
        const int rowLength = logitsRowLength(out.at(0), 1, kDecoderFile, error);
        if (rowLength == 0)
            return false;
        const float *row = out[0].GetTensorData<float>();
        // When no language id fits the row, *languageToken is left untouched and the caller's
        // preset language stands.
        float best = -1e30f;
        for (const int id : languageTokenIds) {
            if (id > whisper::kLastTimestamp || id >= rowLength)
                continue;
            if (row[id] > best) {
                best = row[id];
                *languageToken = id;
            }
        }
        return true;
    }

    // One attempt at temperature t: the first-step decoder on the prompt, then the cache decoder one
    // token at a time. False with the reason when a run gives what cannot be used.
    bool decodeAttempt(const Ort::Value &encoderOutput, const std::vector<int64_t> &prompt, float t,
                       std::vector<int> *result, QString *error)
    {
        // Holds references to Impl's tables, not copies.
        const whisper::LogitTables tables{suppressMask, beginSuppressTokens};
        std::vector<int> tokens;
        std::map<std::string, Ort::Value> cache;
        int minTimestamp = whisper::kFirstTimestamp;
        int repeatToken = -1;
        int repeatCount = 0;

        std::vector<Ort::Value> out;
        if (!runDecoder(prompt, encoderOutput, &out, error))
            return false;
        const auto p = static_cast<int64_t>(prompt.size());
        int rowLength = logitsRowLength(out.at(0), p, kDecoderFile, error);
        if (rowLength == 0)
            return false;
        // The decoder returns one row per prompt token, and only the last one predicts what
        // follows: with a prompt of 3, the row starts at 2 * rowLength.
        int token = whisper::applyLogitRules(out[0].GetTensorData<float>() + (p - 1) * rowLength, rowLength, tokens,
                                             whisper::kFirstTimestamp, true, t, tables, rng);
        // Output 0 is the logits, already used. The others are moved under the names by which the
        // cache decoder asks for them as inputs.
        for (size_t i = 1; i < out.size(); ++i)
            cache.try_emplace(whisper::pastNameFor(decoderOutputNames[i]), std::move(out[i]));
        // The number of positions already in the cache, which is also the position of the next
        // token: the prompt fills 0 to 2, so the first chosen token goes in at 3.
        int64_t pastLength = p;

        std::vector<const char *> inNames, outNames;
        for (const std::string &n : decoderWithPastInputNames)
            inNames.push_back(n.c_str());
        for (const std::string &n : decoderWithPastOutputNames)
            outNames.push_back(n.c_str());
        const std::array<int64_t, 2> idShape{1, 1};
        const std::array<int64_t, 1> positionShape{1};
        int steps = 0;
        for (;;) {
            // Tested before the token is stored, so the end token never appears in the result.
            if (token == kEndOfText)
                break;
            if (whisper::isTimestamp(token)) {
                // A segment may open where the one before closed, but closes after it opened: a
                // segment of no length would lose its words, and the decoder could stay on one time.
                const bool opening = tokens.empty() || whisper::isTimestamp(tokens.back());
                // Opening at 50364 raises the minimum to 50365; closing at 50464 leaves it at
                // 50464, so the next segment may start there. The current token is not in tokens
                // yet, so back() above is the one before it.
                minTimestamp = opening ? token + 1 : token;
                // A timestamp ends the run, so the same word on both sides of it is not counted as
                // a repetition.
                repeatToken = -1;
                repeatCount = 0;
            } else if (token == repeatToken) {
                // The eighth equal token in a row stops the attempt before it is stored, so seven
                // of them remain.
                if (++repeatCount >= whisper::kRepeatLimit)
                    break;
            } else {
                repeatToken = token;
                repeatCount = 1;
            }
            tokens.push_back(token);

            // The input tensors point at these two locals, so both must live until the run below
            // has finished.
            int64_t newest = token;
            int64_t position = pastLength;
            std::vector<Ort::Value> inputs;
            inputs.reserve(inNames.size());
            // Filled in the order of inNames, since Run() pairs names and values by index.
            for (const std::string &name : decoderWithPastInputNames) {
                if (name == "input_ids") {
                    inputs.push_back(Ort::Value::CreateTensor<int64_t>(OrtRuntime::cpuMemoryInfo(), &newest, 1,
                                                                       idShape.data(), idShape.size()));
                } else if (name == "cache_position") {
                    inputs.push_back(Ort::Value::CreateTensor<int64_t>(OrtRuntime::cpuMemoryInfo(), &position, 1,
                                                                       positionShape.data(), positionShape.size()));
                } else {
                    // Any other input must come from an earlier run's outputs. It is passed as a
                    // view, so the cache keeps ownership and nothing is copied.
                    const auto found = cache.find(name);
                    if (found == cache.end()) {
                        *error = QStringLiteral("%1 takes the input %2, which no decoder output provides.")
                                     .arg(QLatin1String(kDecoderWithPastFile), QString::fromStdString(name));
                        return false;
                    }
                    inputs.emplace_back(nullptr);
                    if (!floatTensorView(found->second, QString::fromStdString(name), &inputs.back(), error))
                        return false;
                }
            }
            out = decoderWithPast->Run(Ort::RunOptions{nullptr}, inNames.data(), inputs.data(), inputs.size(),
                                       outNames.data(), outNames.size());
            // Drops the views before the cache tensors they look into are replaced below.
            inputs.clear();
            // One token went in, so one row is expected, and it starts at offset 0.
            rowLength = logitsRowLength(out.at(0), 1, kDecoderWithPastFile, error);
            if (rowLength == 0)
                return false;
            token = whisper::applyLogitRules(out[0].GetTensorData<float>(), rowLength, tokens, minTimestamp, false, t,
                                             tables, rng);
            // Replaces only the entries this decoder returns. An entry it does not return keeps
            // the tensor of the first run and is fed again at each step.
            for (size_t i = 1; i < out.size(); ++i)
                cache.insert_or_assign(whisper::pastNameFor(decoderWithPastOutputNames[i]), std::move(out[i]));
            ++pastLength;
            // Bounds an attempt that never reaches the end token. At the limit, 224 tokens are
            // stored and the one just chosen is dropped.
            if (++steps >= whisper::kStepLimit)
                break;
        }
        *result = std::move(tokens);
        return true;
    }
};

WhisperTranscriber &WhisperTranscriber::instance()
{
    // Created at the first call; the static flag below registers the releaser once, together with
    // it.
    static WhisperTranscriber engine;
    // Its sessions go before the runtime's environment at the end of the process.
    static const bool released = (OrtRuntime::addSessionReleaser([] {
                                      engine.d->encoder.reset();
                                      engine.d->decoder.reset();
                                      engine.d->decoderWithPast.reset();
                                      // The flags go back with the sessions, so a later load()
                                      // opens them again instead of reporting sessions that are
                                      // gone.
                                      engine.d->loaded = false;
                                      engine.d->loadAttempted = false;
                                  }),
                                  true);
    (void)released;
    return engine;
}

WhisperTranscriber::WhisperTranscriber() : d(std::make_unique<Impl>()) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
WhisperTranscriber::~WhisperTranscriber() = default;

bool WhisperTranscriber::ensureLoaded()
{
    return load();
}

QString WhisperTranscriber::lastError() const
{
    // Holds load failures only; a failed transcription reports its reason in its own result.
    return d->error;
}

QString WhisperTranscriber::findModelDir()
{
    // The first folder that holds the encoder file wins. The other files are not looked for here,
    // so an incomplete folder shows up as a failure in load().
    for (const QString &dir : modelFolderSearch().paths()) {
        if (QFile::exists(QDir(dir).filePath(QLatin1String(kEncoderFile))))
            return dir;
    }
    return QString();
}

ModelFolderSearch WhisperTranscriber::modelFolderSearch()
{
    // The list names the five files that load() reads from the chosen folder.
    return {QStringLiteral("TOVEL_WHISPER_MODEL_DIR"), QStringLiteral("models/whisper-small"),
            QStringLiteral("whisper-model"),
            {QLatin1String(kEncoderFile), QLatin1String(kDecoderFile), QLatin1String(kDecoderWithPastFile),
             QStringLiteral("vocab.json"), QStringLiteral("generation_config.json")}};
}

bool WhisperTranscriber::load()
{
    // Success and failure are both remembered: later calls return at once, and after a failure
    // d->error still holds the reason.
    if (d->loadAttempted)
        return d->loaded;
    // Set before any work, so that each early return below counts as an attempt.
    d->loadAttempted = true;
    d->modelDir = findModelDir();
    if (d->modelDir.isEmpty()) {
        d->error = QStringLiteral("Whisper model not found. Place it in models/whisper-small or set TOVEL_WHISPER_MODEL_DIR.");
        return false;
    }
    // Writes its reason straight into d->error.
    if (!OrtRuntime::ensureLoaded(&d->error))
        return false;

    const QDir dir(d->modelDir);
    // ONNX Runtime reports a missing or broken model file by throwing, both when a session opens
    // and when its names are read.
    try {
        Ort::Env &env = OrtRuntime::sharedEnv();
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(std::max(1, QThread::idealThreadCount()));
        options.SetGraphOptimizationLevel(ORT_DISABLE_ALL);
        const auto open = [&](const char *file) {
            // The encoded path is a temporary that lives until the end of this statement, long
            // enough for the constructor to read it.
            return std::make_unique<Ort::Session>(env, QFile::encodeName(dir.filePath(QLatin1String(file))).constData(),
                                                  options);
        };
        d->encoder = open(kEncoderFile);
        d->decoder = open(kDecoderFile);
        d->decoderWithPast = open(kDecoderWithPastFile);
        d->encoderInputNames = sessionIoNames(*d->encoder, true);
        d->encoderOutputNames = sessionIoNames(*d->encoder, false);
        d->decoderInputNames = sessionIoNames(*d->decoder, true);
        d->decoderOutputNames = sessionIoNames(*d->decoder, false);
        d->decoderWithPastInputNames = sessionIoNames(*d->decoderWithPast, true);
        d->decoderWithPastOutputNames = sessionIoNames(*d->decoderWithPast, false);
    } catch (const Ort::Exception &e) {
        d->error = QStringLiteral("Failed to load Whisper model: ") + QString::fromUtf8(e.what());
        return false;
    }
    // These lists are indexed later without a test. The decoder's inputs are counted in
    // runDecoder(), and the cache decoder's are looked up by name.
    if (d->encoderInputNames.empty() || d->encoderOutputNames.empty() || d->decoderOutputNames.empty()
        || d->decoderWithPastOutputNames.empty()) {
        d->error = QStringLiteral("Failed to load Whisper model: a model has no inputs or outputs.");
        return false;
    }

    if (!whisper::loadVocab(d->vocab, dir.filePath(QStringLiteral("vocab.json")))) {
        d->error = QStringLiteral("Failed to load Whisper tokenizer (vocab.json).");
        return false;
    }
    d->largestTokenId = whisper::largestTokenId(d->vocab);

    // One entry for each id up to kLastTimestamp, which is the bound the config ids are checked
    // against below.
    d->suppressMask.assign(whisper::kVocabulary, 0);
    // The cues are built from timestamps, so the token that turns them off is barred whatever the
    // config says.
    d->suppressMask[whisper::kNoTimestamps] = 1;
    QFile config(dir.filePath(QStringLiteral("generation_config.json")));
    // A config that cannot be opened is not an error at this point; the mask then bars just the
    // one token.
    if (config.open(QIODevice::ReadOnly)) {
        const QJsonObject root = QJsonDocument::fromJson(config.readAll()).object();
        for (const QJsonValue v : root.value(QLatin1String("suppress_tokens")).toArray()) {
            // A value that is not an integer, or is negative, becomes a huge unsigned number and
            // fails the range test.
            const auto id = static_cast<unsigned>(v.toInt(-1));
            if (id <= static_cast<unsigned>(whisper::kLastTimestamp))
                d->suppressMask[id] = 1;
        }
        for (const QJsonValue v : root.value(QLatin1String("begin_suppress_tokens")).toArray()) {
            const auto id = static_cast<unsigned>(v.toInt(-1));
            if (id <= static_cast<unsigned>(whisper::kLastTimestamp))
                d->beginSuppressTokens.push_back(static_cast<int>(id));
        }
    }
    if (!loadLanguageMap()) {
        d->error = QStringLiteral("Failed to load Whisper language map (generation_config.json).");
        return false;
    }
    if (!d->frontEnd.init()) {
        d->error = QStringLiteral("Failed to initialize FFT (av_tx).");
        return false;
    }
    // Reached only when every part is ready, so loaded never stands for a partial setup.
    d->loaded = true;
    return true;
}

bool WhisperTranscriber::loadLanguageMap()
{
    // Called from both load() and languages(), possibly on different threads; the lock lets one
    // fill the map while the other waits and then finds it filled.
    QMutexLocker lock(&d->languageMutex);
    // Unlike load(), only success is remembered: after a failure the next call searches and reads
    // again.
    if (!d->languageTokens.isEmpty())
        return true;
    if (d->modelDir.isEmpty())
        d->modelDir = findModelDir();
    if (d->modelDir.isEmpty())
        return false;
    QFile file(QDir(d->modelDir).filePath(QStringLiteral("generation_config.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Malformed JSON or a missing key ends up as an empty object, which leaves the map empty and
    // makes the function return false.
    const QJsonObject map = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("lang_to_id")).toObject();
    d->languageTokens.clear();
    d->languageTokenIds.clear();
    d->languageTokens.reserve(map.size());
    d->languageTokenIds.reserve(static_cast<size_t>(map.size()));
    for (auto it = map.begin(); it != map.end(); ++it) {
        const int id = it.value().toInt(-1);
        if (id < 0)
            continue;
        // A key such as "<|en|>" is stored as "en", the form callers pass to transcribe(). A key
        // with nothing between its markers is skipped.
        const QString code = whisper::languageCodeFromToken(it.key());
        if (code.isEmpty())
            continue;
        d->languageTokens.insert(code, id);
        d->languageTokenIds.push_back(id);
    }
    return !d->languageTokens.isEmpty();
}

QVariantList WhisperTranscriber::languages()
{
    // Must come before the lock below: loadLanguageMap() takes the same mutex, which is not
    // recursive.
    if (!loadLanguageMap())
        return {};
    QList<QPair<QString, QString>> rows;
    {
        // Held only while the map is read; sorting and building the list work on the copied rows.
        QMutexLocker lock(&d->languageMutex);
        for (auto it = d->languageTokens.constBegin(); it != d->languageTokens.constEnd(); ++it) {
            const QString &code = it.key();
            QString label;
            // Named by hand: the usual ISO 639-1 code of Javanese is "jv", not "jw".
            if (code == QLatin1String("jw")) {
                label = QStringLiteral("Javanese");
            } else if (code == QLatin1String("haw")) {
                label = QStringLiteral("Hawaiian");
            } else {
                const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::AnyLanguageCode);
                // A code Qt does not know is shown as it is, so no language drops out of the list.
                label = language == QLocale::AnyLanguage ? code : QLocale::languageToString(language);
            }
            rows.append({code, label});
        }
    }
    // The hash yields its entries in no useful order, so the rows are sorted by label under the
    // user's locale.
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.second, b.second) < 0; });
    QVariantList list;
    for (const auto &[code, label] : rows)
        list.append(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("label"), label}});
    return list;
}

WhisperResult WhisperTranscriber::transcribe(const std::vector<float> &samples,
                                             const std::function<bool(double, const QString &)> &progress,
                                             const QString &language)
{
    // Ends in one of three ways: ok with the cues, cancelled, or an error text. A cancelled or
    // failed run may still carry the cues of the windows before it.
    WhisperResult result;
    if (!load()) {
        result.error = d->error;
        return result;
    }
    // Sample positions are ints, so longer input is cut at 2147483647 samples, about 37 hours at
    // 16 kHz.
    const int n = static_cast<int>(std::min<size_t>(samples.size(), 2147483647u));
    // Empty input counts as success without cues.
    if (n <= 0) {
        result.ok = true;
        return result;
    }
    const double duration = n / kRate;
    // " EN " becomes "en". A blank language asks for detection.
    const QString code = language.trimmed().toLower();
    const bool detect = code.isEmpty();
    // Also the preset for detection, which keeps it when no language id can be scored.
    int languageToken = d->languageTokens.value(QStringLiteral("en"), whisper::kDefaultLanguage);
    if (!detect) {
        const auto found = d->languageTokens.constFind(code);
        if (found == d->languageTokens.constEnd()) {
            result.error = QStringLiteral("Unsupported Whisper language: %1").arg(code);
            return result;
        }
        languageToken = *found;
    }

    // Returns a copy of result, so cues gathered so far stay in it beside the reason.
    const auto failed = [&](const QString &why) {
        result.error = why;
        qWarning("[whisper] transcription failed: %s", qUtf8Printable(why));
        return result;
    };
    try {
        int seek = 0;
        // seek counts samples from the start of the input, not windows, because the advance varies
        // with what was decoded.
        while (seek < n) {
            const double t0 = seek / kRate;
            // Used in the status text only; the front end limits the window by itself.
            const double t1 = std::min(t0 + 30.0, duration);
            const double fraction = std::clamp(static_cast<double>(seek) / n, 0.0, 1.0);
            const QString status = QStringLiteral("Transcribing %1\u2013%2 of %3\u2026")
                                       .arg(whisper::formatTime(t0), whisper::formatTime(t1),
                                            whisper::formatTime(duration));
            // Checked once per window before the costly work; without a callback the job cannot be
            // cancelled.
            if (progress && !progress(fraction, status)) {
                result.cancelled = true;
                return result;
            }
            // Passes all remaining samples; at most 480000 are read, and a shorter rest is padded.
            std::vector<float> mel = d->frontEnd.logMelSpectrogram(samples.data() + seek, n - seek);
            Ort::Value encoderOutput(nullptr);
            QString failure;
            if (!d->runEncoder(mel, &encoderOutput, &failure))
                return failed(failure);

            // Only the audio at the very start decides the language, and the token found there is
            // used for all later windows.
            if (detect && seek == 0) {
                if (progress && !progress(0.0, QStringLiteral("Detecting language\u2026"))) {
                    result.cancelled = true;
                    return result;
                }
                if (!d->detectLanguage(encoderOutput, &languageToken, &failure))
                    return failed(failure);
                // Puts the window's status back after the detection message and gives another
                // chance to cancel.
                if (progress && !progress(0.0, status)) {
                    result.cancelled = true;
                    return result;
                }
            }

            // decodeAttempt() derives the first cache position from the length of this prompt, so
            // tokens can be added here without changing it.
            const std::vector<int64_t> prompt{whisper::kStartOfTranscript, languageToken, whisper::kTranscribe};
            std::vector<int> tokens;
            // The encoder runs once per window. Each attempt reuses its output but starts with a
            // cache and token list of its own.
            const bool decoded = whisper::decodeWithFallback(
                d->vocab,
                [&](float t, std::vector<int> *found, QString *why) {
                    return d->decodeAttempt(encoderOutput, prompt, t, found, why);
                },
                [&](const QString &text) {
                    // The answer is ignored here, so a cancel request during the attempts takes
                    // effect only if the callback repeats it at the next window.
                    if (progress)
                        progress(fraction, text);
                },
                &tokens, &failure);
            if (!decoded)
                return failed(failure);
            // t0 is handed over because the token times count from the window's start.
            const whisper::WindowCues window = whisper::windowCues(d->vocab, tokens, t0, duration);
            result.cues.append(window.cues);
            qWarning() << "[whisper] window" << t0 << "tokens" << tokens.size() << "cues so far" << result.cues.size()
                       << "langToken" << languageToken;
            // Converts seconds to samples by rounding, as truncation could lose one sample: an
            // advance of 27.5 s moves seek by 440000.
            seek += static_cast<int>(std::llround(whisper::windowAdvance(window.last, t0, duration) * kRate));
        }
    } catch (const Ort::Exception &e) {
        // A failed run must end the job with its reason, not escape it.
        return failed(QString::fromUtf8(e.what()));
    }

    // All windows are done, so the callback's answer no longer cancels anything.
    if (progress)
        progress(1.0, QStringLiteral("Finishing up\u2026"));
    // Sorting and reflowing wait until the end, so that the reflow sees the cues of all windows
    // together and in order.
    sortSubtitleCues(result.cues);
    result.cues = reflowSubtitleCues(result.cues, 42, 1);
    result.ok = true;
    return result;
}

} // namespace tovel
