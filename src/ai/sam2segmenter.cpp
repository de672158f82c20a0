/*
 * Runs the five SAM2 networks: it cuts an object out of a frame from prompt points and supplies
 * the memory steps a tracker needs to follow it. Impl::load finds the model folder, checks
 * constants.json and opens the sessions; the public calls go through it first. encodeFrame turns a
 * picture into an embedding, and predict scales the points and has decodeMask make the mask from
 * both. For tracking, encodeMemory, attendMemory and encodePointers work on the same embeddings
 * and hand their results on as plain float vectors. The sessions, constants and error text live in
 * one Impl, which trackers are given by pointer.
 */
#include "ai/sam2segmenter.h"

#include "ai/ortoutputcheck.h"
#include "ai/ortruntime.h"
#include "ai/ortsessionoptions.h"
#include "ai/sam2segmenterimpl.h"
#include "ai/sam2tracker.h"
#include "ai/sessionionames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char *const kConstantsFile = "constants.json";
// findModelDir requires each of these in one folder, and onnxFileDir looks for the first entry to
// decide which folder that is, so the encoder has to stay in front.
const char *const kModelFiles[] = {"vision_encoder.onnx", "mask_decoder.onnx", "memory_encoder.onnx",
                                   "memory_attention.onnx", "pointer_tpos.onnx"};

struct ShapeConstant {
    const char *key;
    int value;
};
// The tensor shapes further down are written as fixed numbers, so an export made with other sizes
// has to be refused before it is run. An image_size of 512 in constants.json fails the load.
constexpr ShapeConstant kShapeConstants[] = {{"image_size", 1024}, {"feat_size", 64},  {"hidden_dim", 256},
                                             {"mem_dim", 64},      {"num_maskmem", 7}, {"max_object_pointers", 16}};

// How many inputs each model is fed, in the order of Impl::models().
constexpr size_t kInputsFed[] = {1, 5, 4, 4, 1};

// The tensor borrows the vector's memory and copies nothing. The vector must outlive the tensor
// and must not be resized while it exists, which is why callers hold their data in named
// variables.
Ort::Value floatTensor(std::vector<float> &values, std::initializer_list<int64_t> shape)
{
    return Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(), values.data(), values.size(), shape.begin(),
                                           shape.size());
}

// The runtime only reads input buffers; its interface takes them writable.
Ort::Value floatTensor(const std::vector<float> &values, std::initializer_list<int64_t> shape)
{
    return floatTensor(const_cast<std::vector<float> &>(values), shape);
}

// No element type is checked here, so the output has to be checked first. The pointer is valid as
// long as the value lives; callers copy the data out before their outputs go.
const float *floatsOf(const Ort::Value &value)
{
    return value.GetTensorData<float>();
}

size_t elementCount(const Ort::Value &value)
{
    return value.GetTensorTypeAndShapeInfo().GetElementCount();
}

} // namespace

// --- Loading -----------------------------------------------------------------------------------------

bool Sam2Segmenter::Impl::load()
{
    // Held for the whole load, so that several threads calling at once wait for one load and then
    // share its outcome.
    QMutexLocker lock(&loadMutex);
    // After a real attempt the outcome stands, good or bad, until the session releaser clears the
    // flag. A damaged model is thus not opened again for each frame.
    if (attempted)
        return loaded;
    modelDir = Sam2Segmenter::findModelDir();
    if (modelDir.isEmpty()) {
        error = QStringLiteral("SAM2 model not found. Place the sam2.1 video export in models/sam2 or set "
                               "TOVEL_SAM2_MODEL_DIR.");
        return false;
    }
    if (!OrtRuntime::ensureLoaded(&error))
        return false;
    // Set only once the folder and the runtime are there. A missing model is therefore searched
    // for again on the next call and can be installed while the program runs.
    attempted = true;
    if (!readConstants(modelDir))
        return false;

    const QDir files(Sam2Segmenter::onnxFileDir(modelDir));
    try {
        Ort::Env &env = OrtRuntime::sharedEnv();
        const Ort::SessionOptions options = OrtRuntime::makeSessionOptions(env, "sam2", true);
        for (Model *model : models()) {
            const QByteArray path = QFile::encodeName(files.filePath(QLatin1String(model->file)));
            model->session = std::make_unique<Ort::Session>(env, path.constData(), options);
        }
        // The names are read once and kept in the model, because run() passes pointers into these
        // strings with each inference.
        for (Model *model : models()) {
            model->inputs = sessionIoNames(*model->session, true);
            model->outputs = sessionIoNames(*model->session, false);
        }
    } catch (const Ort::Exception &e) {
        error = QStringLiteral("Failed to load SAM2 model: ") + QString::fromUtf8(e.what());
        // Sessions opened before the one that failed are dropped too, so no partly loaded set
        // stays in memory.
        releaseSessions();
        return false;
    }
    // Inputs are bound by position: a model taking fewer than are fed cannot be run.
    const std::array<Model *, 5> all = models();
    // A mask_decoder.onnx with 4 inputs is refused here, as 5 are fed; run() would otherwise index
    // past its names. Requiring an output is what lets attendMemory and encodePointers use
    // outputs.front() directly.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i]->inputs.size() < kInputsFed[i] || all[i]->outputs.empty()) {
            error = QStringLiteral("Failed to load SAM2 model: %1 has %2 inputs and %3 outputs; %4 inputs are fed.")
                        .arg(QLatin1String(all[i]->file))
                        .arg(all[i]->inputs.size())
                        .arg(all[i]->outputs.size())
                        .arg(kInputsFed[i]);
            releaseSessions();
            return false;
        }
    }
    loaded = true;
    return true;
}

// Takes no lock and leaves `loaded` and `attempted` alone. Both callers in this file hold
// loadMutex, and the releaser resets the flags itself.
void Sam2Segmenter::Impl::releaseSessions()
{
    for (Model *model : models()) {
        model->session.reset();
        model->inputs.clear();
        model->outputs.clear();
    }
}

// Runs before any session is opened, so an unsuitable export is turned down cheaply. On failure
// the reason is left in `error`, where later load() calls still find it.
bool Sam2Segmenter::Impl::readConstants(const QString &directory)
{
    QFile file(QDir(directory).filePath(QLatin1String(kConstantsFile)));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("SAM2 constants.json missing");
        return false;
    }
    // A file that is not JSON reads as an empty object.
    const QJsonObject constants = QJsonDocument::fromJson(file.readAll()).object();
    for (const ShapeConstant &c : kShapeConstants) {
        // The expected value doubles as the default, so a key that is absent passes and a
        // different whole number is refused.
        if (constants.value(QLatin1String(c.key)).toInt(c.value) != c.value) {
            error = QStringLiteral("SAM2 model has unexpected shape constants");
            return false;
        }
    }
    const QJsonArray rows = constants.value(QLatin1String("memory_temporal_positional_encoding")).toArray();
    if (rows.size() != kMemorySlots) {
        error = QStringLiteral("SAM2 temporal positional encoding has %1 rows, expected %2").arg(rows.size()).arg(kMemorySlots);
        return false;
    }
    // Stored flat, row after row: channel 5 of row 2 is at 2 * 64 + 5 = 133. An entry that is not
    // a number becomes 0.
    temporalPositionalEncoding.assign(size_t(kMemorySlots) * 64, 0.0f);
    for (int r = 0; r < kMemorySlots; ++r) {
        const QJsonArray row = rows.at(r).toArray();
        if (row.size() != 64) {
            error = QStringLiteral("SAM2 temporal positional encoding row %1 is malformed").arg(r);
            return false;
        }
        for (int c = 0; c < 64; ++c)
            temporalPositionalEncoding[size_t(r) * 64 + c] = float(row.at(c).toDouble(0.0));
    }
    // Each element falls back to the value already in the target. A missing key changes nothing,
    // and an array of two numbers replaces the first two channels only.
    const auto readTriple = [&](const char *key, float *target) {
        const QJsonArray values = constants.value(QLatin1String(key)).toArray();
        for (int i = 0; i < 3 && i < values.size(); ++i)
            target[i] = float(values.at(i).toDouble(target[i]));
    };
    readTriple("image_mean", imageMean);
    readTriple("image_std", imageStd);
    return true;
}

// --- Model runs --------------------------------------------------------------------------------------

std::vector<Ort::Value> Sam2Segmenter::Impl::run(Model &model, std::vector<Ort::Value> &inputs)
{
    // Inputs are matched to names by position, so their order must be that of the exported model.
    // Outputs come back in the order of model.outputs, which lets callers look up the name of
    // outputs[i] at the same index. The name pointers refer to strings owned by the model.
    std::vector<const char *> inputNames;
    for (size_t i = 0; i < inputs.size(); ++i)
        inputNames.push_back(model.inputs[i].c_str());
    std::vector<const char *> outputNames;
    for (const std::string &name : model.outputs)
        outputNames.push_back(name.c_str());
    return model.session->Run(Ort::RunOptions{nullptr}, inputNames.data(), inputs.data(), inputs.size(),
                              outputNames.data(), outputNames.size());
}

// Each axis has its own scale because encodeFrame stretches the picture to a square. In a
// 1920x1080 frame the point (960, 540) lands at half of kImageSize on both axes. The frame size
// must not be empty and there must be a label for each point; predict checks both.
void Sam2Segmenter::Impl::encodePrompt(const QSize &frameSize, const Sam2Prompt &prompt, std::vector<float> *coordinates,
                                       std::vector<int32_t> *labels)
{
    const double sx = double(kImageSize) / frameSize.width();
    const double sy = double(kImageSize) / frameSize.height();
    coordinates->clear();
    labels->clear();
    for (qsizetype i = 0; i < prompt.points.size(); ++i) {
        coordinates->push_back(float(sx * prompt.points[i].x()));
        coordinates->push_back(float(sy * prompt.points[i].y()));
        labels->push_back(int32_t(prompt.labels[i]));
    }
}

// The shared last step of prompting and tracking: `imageEmbedding` is the frame's map without
// memory for predict, and attendMemory's result has the same layout. Outputs are picked by name,
// and unknown ones are ignored. The three pointers at the end may be null when the caller wants
// just the mask. Failures are reported in result.error, with `valid` left unset.
Sam2MaskResult Sam2Segmenter::Impl::decodeMask(const Sam2Embedding &embedding, const std::vector<float> &imageEmbedding,
                                               std::vector<float> &coordinates, std::vector<int32_t> &labels,
                                               std::vector<float> *maskLogits, std::vector<float> *objectPointer,
                                               float *objectScore)
{
    Sam2MaskResult result;
    const QString model = QLatin1String(maskDecoder.file);
    std::vector<float> logits;
    int maskWidth = 0;
    int maskHeight = 0;
    try {
        const auto points = int64_t(labels.size());
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(embedding.feats0, {1, 32, 256, 256}));
        inputs.push_back(floatTensor(embedding.feats1, {1, 64, 128, 128}));
        inputs.push_back(floatTensor(imageEmbedding, {1, 256, 64, 64}));
        inputs.push_back(floatTensor(coordinates, {1, 1, points, 2}));
        const std::array<int64_t, 3> labelShape{1, 1, points};
        inputs.push_back(Ort::Value::CreateTensor<int32_t>(OrtRuntime::cpuMemoryInfo(), labels.data(), labels.size(),
                                                           labelShape.data(), labelShape.size()));
        const std::vector<Ort::Value> outputs = run(maskDecoder, inputs);
        // Set before the outputs are read, so a decoder without object_score_logits gives a score
        // of 0 instead of an old value.
        if (objectScore)
            *objectScore = 0.0f;
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string &name = maskDecoder.outputs[i];
            const Ort::Value &value = outputs[i];
            QString check;
            if (name == "high_res_mask") {
                if (!checkOrtOutput(value, name, {}, model, &check)) {
                    result.error = QStringLiteral("SAM2 decode failed: ") + check;
                    return result;
                }
                const std::vector<int64_t> shape = value.GetTensorTypeAndShapeInfo().GetShape();
                // A mask needs a height and a width: the last two dimensions.
                if (shape.size() < 2)
                    continue;
                // Limits both sides to 1048576, so that the narrowing to int cannot overflow and
                // the product taken later fits in 64 bits.
                maskHeight = int(std::clamp<int64_t>(shape[shape.size() - 2], 0, 1 << 20));
                maskWidth = int(std::clamp<int64_t>(shape[shape.size() - 1], 0, 1 << 20));
                const float *data = floatsOf(value);
                logits.assign(data, data + elementCount(value));
                // The raw values are passed on before any scaling or thresholding; encodeMemory
                // takes logits, not the finished mask.
                if (maskLogits)
                    *maskLogits = logits;
            } else if (name == "iou" || name == "object_score_logits") {
                if (!checkOrtOutput(value, name, {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, 1}, model, &check)) {
                    result.error = QStringLiteral("SAM2 decode failed: ") + check;
                    return result;
                }
                const float first = floatsOf(value)[0];
                if (name == "iou") {
                    result.iou = first;
                } else {
                    if (objectScore)
                        *objectScore = first;
                    // A score of exactly 0 counts as absent. The flag blanks the mask further
                    // down, but the result still counts as valid.
                    result.objectAbsent = 0.0f >= first;
                }
            } else if (name == "object_pointer") {
                if (!checkOrtOutput(value, name, {}, model, &check)) {
                    result.error = QStringLiteral("SAM2 decode failed: ") + check;
                    return result;
                }
                if (objectPointer) {
                    const float *data = floatsOf(value);
                    objectPointer->assign(data, data + elementCount(value));
                }
            }
        }
    } catch (const Ort::Exception &e) {
        result.error = QStringLiteral("SAM2 decode failed: ") + QString::fromUtf8(e.what());
        return result;
    }
    // Also catches a decoder without a high_res_mask output, since `logits` is then empty. More
    // values than one mask needs are accepted: with several masks in the tensor, the rows below
    // read the first.
    if (logits.empty() || maskWidth < 1 || maskHeight < 1 || logits.size() < size_t(maskWidth) * size_t(maskHeight)) {
        result.error = QStringLiteral("SAM2 decoder returned no mask");
        return result;
    }

    // Probabilities of the first mask, then scaled to the frame and cut at one half.
    QImage probability(maskWidth, maskHeight, QImage::Format_Grayscale8);
    for (int y = 0; y < maskHeight; ++y) {
        uchar *line = probability.scanLine(y);
        const float *row = logits.data() + size_t(y) * size_t(maskWidth);
        for (int x = 0; x < maskWidth; ++x) {
            // The sigmoid is mapped to 0..255, and adding 0.5 before truncating rounds it. A logit
            // of 0 gives 0.5, then 127.5 + 0.5 = 128, which is just enough to pass the cut at 128
            // below.
            const float p = 255.0f * (1.0f / (1.0f + std::exp(-row[x]))) + 0.5f;
            line[x] = uchar(std::clamp(std::trunc(p), 0.0f, 255.0f));
        }
    }
    const QSize frameSize = embedding.frameSize;
    // Scaling the probabilities and cutting afterwards gives a smoother outline than enlarging a
    // black and white mask. Smooth scaling may change the pixel format, so it is converted back to
    // the one byte per pixel the loop reads.
    const QImage scaled = probability.scaled(frameSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_Grayscale8);
    QImage mask(frameSize, QImage::Format_Grayscale8);
    qint64 on = 0;
    for (int y = 0; y < frameSize.height(); ++y) {
        const uchar *source = scaled.constScanLine(y);
        uchar *line = mask.scanLine(y);
        for (int x = 0; x < frameSize.width(); ++x) {
            const bool set = !result.objectAbsent && source[x] >= 128;
            line[x] = set ? 255 : 0;
            on += set ? 1 : 0;
        }
    }
    result.mask = mask;
    // The share of the frame that is set: 207360 pixels of 1920x1080 give 0.1. The lower bound of
    // 1 avoids a division by zero for an empty frame.
    result.coverage = double(on) / double(std::max<qint64>(1, qint64(frameSize.width()) * frameSize.height()));
    result.valid = true;
    return result;
}

// Turns a frame and its mask logits into the memory that later frames attend to. `conditioning`
// reaches the model as 1 or 0. Results are collected in local vectors and moved out at the end, so
// `features` and `positions` stay untouched on failure.
bool Sam2Segmenter::Impl::encodeMemory(const Sam2Embedding &embedding, std::vector<float> &maskLogits, float objectScore,
                                       bool conditioning, std::vector<float> *features, std::vector<float> *positions,
                                       QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    std::vector<float> tokens;
    std::vector<float> tokenPositions;
    bool positionsSeen = false;
    try {
        // Even single values need a named vector here, because the tensors made from them point at
        // this memory until the run is over.
        std::vector<float> score{objectScore};
        std::vector<float> flag{conditioning ? 1.0f : 0.0f};
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(embedding.feats2, {1, 256, 64, 64}));
        inputs.push_back(floatTensor(maskLogits, {1, 1, kImageSize, kImageSize}));
        inputs.push_back(floatTensor(score, {1, 1}));
        // The flag is a scalar: a tensor without dimensions.
        const int64_t noDimensions = 0;
        inputs.push_back(Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(), flag.data(), flag.size(),
                                                         &noDimensions, 0));
        const std::vector<Ort::Value> outputs = run(memoryEncoder, inputs);
        const QString model = QLatin1String(memoryEncoder.file);
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string &name = memoryEncoder.outputs[i];
            QString check;
            if (name == "memory_tokens") {
                if (!checkOrtOutput(outputs[i], name, {}, model, &check))
                    return fail(QStringLiteral("SAM2 memory encode failed: ") + check);
                const float *data = floatsOf(outputs[i]);
                tokens.assign(data, data + elementCount(outputs[i]));
            } else if (name == "memory_pos") {
                // Read as 4096 tokens of 64 channels.
                if (!checkOrtOutput(outputs[i], name, {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, kMemoryValues, true},
                                    model, &check))
                    return fail(QStringLiteral("SAM2 memory encode failed: ") + check);
                const float *data = floatsOf(outputs[i]);
                tokenPositions.assign(data, data + kMemoryValues);
                positionsSeen = true;
            }
        }
    } catch (const Ort::Exception &e) {
        return fail(QStringLiteral("SAM2 memory encode failed: ") + QString::fromUtf8(e.what()));
    }
    if (tokens.size() != kMemoryValues)
        return false;
    if (!positionsSeen)
        return fail(QStringLiteral("SAM2 memory encode failed: %1 has no output memory_pos.")
                        .arg(QLatin1String(memoryEncoder.file)));
    *features = std::move(tokens);
    *positions = std::move(tokenPositions);
    return true;
}

// Mixes the gathered memory into the current frame's features and returns a map of kMapValues
// floats that can take the place of feats2NoMem in decodeMask. `memory` and `memoryPositions` must
// each hold kGatheredTokens rows of 64 values. `conditioned` is written only on success.
bool Sam2Segmenter::Impl::attendMemory(const Sam2Embedding &embedding, std::vector<float> &memory,
                                       std::vector<float> &memoryPositions, std::vector<float> *conditioned,
                                       QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    // The vision encoder delivers channel after channel, whereas the attention model takes
    // position after position with 256 channels each. A map of the wrong size comes back empty and
    // is reported below.
    std::vector<float> tokens = Sam2Segmenter::channelsToTokens(embedding.feats2);
    std::vector<float> tokenPositions = Sam2Segmenter::channelsToTokens(embedding.visionPosEmbed);
    if (tokens.empty() || tokenPositions.empty())
        return fail(QStringLiteral("SAM2 memory attention failed: the frame's features hold %1 and %2 values; %3 each "
                                   "are needed.")
                        .arg(embedding.feats2.size())
                        .arg(embedding.visionPosEmbed.size())
                        .arg(kMapValues));
    try {
        const auto gathered = int64_t(kGatheredTokens);
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(tokens, {int64_t(kTokens), 1, 256}));
        inputs.push_back(floatTensor(tokenPositions, {int64_t(kTokens), 1, 256}));
        inputs.push_back(floatTensor(memory, {gathered, 1, 64}));
        inputs.push_back(floatTensor(memoryPositions, {gathered, 1, 64}));
        const std::vector<Ort::Value> outputs = run(memoryAttention, inputs);
        // Handed to the mask decoder as its [1, 256, 64, 64] image embedding.
        QString check;
        if (!checkOrtOutput(outputs.front(), memoryAttention.outputs.front(),
                            {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, kMapValues, true},
                            QLatin1String(memoryAttention.file), &check))
            return fail(QStringLiteral("SAM2 memory attention failed: ") + check);
        const float *data = floatsOf(outputs.front());
        // Copied out because the output tensor is freed when this block ends.
        conditioned->assign(data, data + kMapValues);
    } catch (const Ort::Exception &e) {
        return fail(QStringLiteral("SAM2 memory attention failed: ") + QString::fromUtf8(e.what()));
    }
    return true;
}

// Turns 16 relative positions into kPointerSlots rows of 64 values in a single run. The input
// always has 16 entries, so a caller with fewer pointers still has to fill the array. `encodings`
// is written only on success.
bool Sam2Segmenter::Impl::encodePointers(std::array<float, 16> &relative, std::vector<float> *encodings, QString *error)
{
    const auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    try {
        const std::array<int64_t, 1> shape{16};
        std::vector<Ort::Value> inputs;
        inputs.push_back(Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(), relative.data(), relative.size(),
                                                         shape.data(), shape.size()));
        const std::vector<Ort::Value> outputs = run(pointerEncoder, inputs);
        QString check;
        if (!checkOrtOutput(outputs.front(), pointerEncoder.outputs.front(),
                            {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, size_t(kPointerSlots) * 64, true},
                            QLatin1String(pointerEncoder.file), &check))
            return fail(QStringLiteral("SAM2 pointer encoding failed: ") + check);
        const float *data = floatsOf(outputs.front());
        encodings->assign(data, data + size_t(kPointerSlots) * 64);
    } catch (const Ort::Exception &e) {
        return fail(QStringLiteral("SAM2 pointer encoding failed: ") + QString::fromUtf8(e.what()));
    }
    return true;
}

// --- The engine --------------------------------------------------------------------------------------

Sam2Segmenter *Sam2Segmenter::instance()
{
    // Still alive when the process ends: pool jobs may be using it then.
    static Sam2Segmenter *engine = new Sam2Segmenter;
    // Its sessions go before the runtime's environment at the end of the process.
    static const bool released = (OrtRuntime::addSessionReleaser([] {
                                      // Taken so that a load on another thread cannot run while
                                      // the sessions go. With both flags cleared, the next use
                                      // loads the model from the beginning.
                                      QMutexLocker lock(&engine->d->loadMutex);
                                      engine->d->releaseSessions();
                                      engine->d->loaded = false;
                                      engine->d->attempted = false;
                                  }),
                                  true);
    (void)released;
    return engine;
}

Sam2Segmenter::Sam2Segmenter() : d(std::make_unique<Impl>()) {}

// Defined here rather than in the class, because destroying the unique_ptr needs the full
// definition of Impl.
Sam2Segmenter::~Sam2Segmenter() = default;

bool Sam2Segmenter::ensureLoaded()
{
    return d->load();
}

// Holds loading and encoding failures. predict reports its own in the result it returns, so a
// failed decode does not show up here.
QString Sam2Segmenter::lastError() const
{
    return d->error;
}

// Looks at the disk and loads nothing. True means the files exist; load() can still reject them.
bool Sam2Segmenter::isModelInstalled()
{
    return !findModelDir().isEmpty();
}

QString Sam2Segmenter::modelVariant()
{
    const QString dir = findModelDir();
    return dir.isEmpty() ? QString() : readModelName(dir);
}

// The first folder in search order that holds constants.json and the five models wins, and a
// partly copied one is passed over. The result is the folder with constants.json, so the models
// have to be located through onnxFileDir.
QString Sam2Segmenter::findModelDir()
{
    for (const QString &dir : modelFolderSearch().paths()) {
        if (!QFileInfo::exists(QDir(dir).filePath(QLatin1String(kConstantsFile))))
            continue;
        const QDir files(onnxFileDir(dir));
        if (std::all_of(std::begin(kModelFiles), std::end(kModelFiles),
                        [&](const char *file) { return QFileInfo::exists(files.filePath(QLatin1String(file))); }))
            return dir;
    }
    return QString();
}

// The file list names the same files findModelDir tests for, so a new model file belongs in
// kModelFiles and reaches both.
ModelFolderSearch Sam2Segmenter::modelFolderSearch()
{
    QStringList files{QLatin1String(kConstantsFile)};
    for (const char *file : kModelFiles)
        files.append(QLatin1String(file));
    return {QStringLiteral("TOVEL_SAM2_MODEL_DIR"), QStringLiteral("models/sam2"), QStringLiteral("sam2-model"), files};
}

// The vision encoder decides for the whole set: if it is in "onnx", the others are expected there
// too. Files spread over both folders are not combined.
QString Sam2Segmenter::onnxFileDir(const QString &directory)
{
    const QString nested = QDir(directory).filePath(QStringLiteral("onnx"));
    return QFileInfo::exists(QDir(nested).filePath(QLatin1String(kModelFiles[0]))) ? nested : directory;
}

QString Sam2Segmenter::readModelName(const QString &directory)
{
    QFile file(QDir(directory).filePath(QLatin1String(kConstantsFile)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString name = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("model")).toString();
    // Takes the part after the last dash, so "a-b-small" gives "small". A name without a dash is
    // returned whole, and a missing one gives an empty string.
    return name.section(QLatin1Char('-'), -1, -1);
}

// Transposes a map from channel-first to position-first order: the value at c * kTokens + t moves
// to t * 256 + c. With 4096 positions per channel, channel 3 at position 70 moves from 12358 to
// 17923. Any other size gives an empty vector, which callers must test for.
std::vector<float> Sam2Segmenter::channelsToTokens(const std::vector<float> &map)
{
    if (map.size() != Impl::kMapValues)
        return {};
    std::vector<float> tokens(Impl::kMapValues);
    constexpr size_t channels = 256;
    // Must divide kTokens evenly, since the inner loop copies whole blocks and would otherwise run
    // past the end. 4096 positions make 64 blocks.
    constexpr size_t block = 64;
    // In blocks of positions, so that both sides stay in the cache.
    for (size_t t0 = 0; t0 < Impl::kTokens; t0 += block) {
        for (size_t c = 0; c < channels; ++c) {
            const float *source = map.data() + c * Impl::kTokens + t0;
            float *target = tokens.data() + t0 * channels + c;
            for (size_t t = 0; t < block; ++t)
                target[t * channels] = source[t];
        }
    }
    return tokens;
}

// The result is usable only when `valid` is set, which happens last, after each of the five maps
// has been filled. Model failures leave their reason in lastError().
Sam2Embedding Sam2Segmenter::encodeFrame(const QImage &frame)
{
    Sam2Embedding embedding;
    if (!d->load() || frame.isNull())
        return embedding;

    constexpr int side = Impl::kImageSize;
    // The aspect ratio is given up because the model takes a square. encodePrompt applies the same
    // stretch to the points, and decodeMask undoes it by scaling the mask to frameSize.
    const QImage rgb = frame.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB888);
    // One normalised value per byte and channel.
    float table[3][256];
    // A channel has just 256 possible values, so 768 results computed once replace a division per
    // pixel and channel. With a mean of 0.5 and a deviation of 0.25, byte 255 becomes (1 - 0.5) /
    // 0.25 = 2.
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v)
            table[c][v] = (float(v) / 255.0f - d->imageMean[c]) / d->imageStd[c];
    }
    const size_t plane = size_t(side) * side;
    std::vector<float> pixels(3 * plane);
    for (int y = 0; y < side; ++y) {
        const uchar *line = rgb.constScanLine(y);
        // The interleaved RGB bytes are split into three planes, red first, as the shape {1, 3,
        // side, side} requires. The green and blue pointers lie one and two planes further on.
        float *r = pixels.data() + size_t(y) * side;
        float *g = r + plane;
        float *b = g + plane;
        for (int x = 0; x < side; ++x) {
            r[x] = table[0][line[3 * x]];
            g[x] = table[1][line[3 * x + 1]];
            b[x] = table[2][line[3 * x + 2]];
        }
    }

    // Ties an output name to the member it fills and the exact number of floats it must have.
    // Matching by name keeps the code independent of the order in which the export lists its
    // outputs.
    struct Field {
        const char *name;
        std::vector<float> *target;
        size_t values;
    };
    const Field fields[] = {{"feats0", &embedding.feats0, Impl::kFeats0Values},
                            {"feats1", &embedding.feats1, Impl::kFeats1Values},
                            {"feats2", &embedding.feats2, Impl::kMapValues},
                            {"feats2_no_mem", &embedding.feats2NoMem, Impl::kMapValues},
                            {"vision_pos_embed", &embedding.visionPosEmbed, Impl::kMapValues}};
    try {
        std::vector<Ort::Value> inputs;
        inputs.push_back(floatTensor(pixels, {1, 3, side, side}));
        const std::vector<Ort::Value> outputs = Impl::run(d->visionEncoder, inputs);
        for (size_t i = 0; i < outputs.size(); ++i) {
            const std::string &name = d->visionEncoder.outputs[i];
            for (const Field &field : fields) {
                if (name != field.name)
                    continue;
                // The decoder and the tracker read these as maps of fixed shapes.
                QString check;
                if (!checkOrtOutput(outputs[i], name, {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, 4, field.values, true},
                                    QLatin1String(d->visionEncoder.file), &check)) {
                    d->error = QStringLiteral("SAM2 vision encoder returned unexpected outputs: ") + check;
                    // A new, empty embedding is returned, so maps already copied from earlier
                    // outputs do not reach the caller.
                    return Sam2Embedding();
                }
                const float *data = floatsOf(outputs[i]);
                field.target->assign(data, data + field.values);
            }
        }
    } catch (const Ort::Exception &e) {
        d->error = QStringLiteral("SAM2 encode failed: ") + QString::fromUtf8(e.what());
        return Sam2Embedding();
    }
    // Catches an output the model does not have at all: the loop never meets its name, so its
    // target is still empty.
    if (std::any_of(std::begin(fields), std::end(fields), [](const Field &f) { return f.target->empty(); })) {
        d->error = QStringLiteral("SAM2 vision encoder returned unexpected outputs");
        return embedding;
    }
    // The size before scaling, which encodePrompt and decodeMask need to convert between the frame
    // and the model's square.
    embedding.frameSize = frame.size();
    embedding.valid = true;
    return embedding;
}

// Segments a single frame without any memory of others. One embedding can serve many prompts, so a
// caller can move points around without encoding the picture again.
Sam2MaskResult Sam2Segmenter::predict(const Sam2Embedding &embedding, const Sam2Prompt &prompt)
{
    Sam2MaskResult result;
    if (!d->load()) {
        result.error = d->error;
        return result;
    }
    // An empty frame size would make encodePrompt divide by zero.
    if (!embedding.valid || embedding.frameSize.isEmpty()) {
        result.error = QStringLiteral("SAM2 called without a valid embedding");
        return result;
    }
    // encodePrompt reads a label for each point by index, so lists of different length are refused
    // along with an empty prompt.
    if (prompt.points.isEmpty() || prompt.points.size() != prompt.labels.size()) {
        result.error = QStringLiteral("SAM2 needs at least one prompt point");
        return result;
    }
    std::vector<float> coordinates;
    std::vector<int32_t> labels;
    Impl::encodePrompt(embedding.frameSize, prompt, &coordinates, &labels);
    return d->decodeMask(embedding, embedding.feats2NoMem, coordinates, labels, nullptr, nullptr, nullptr);
}

// Null when the model cannot be loaded; lastError() then has the reason. The tracker gets a plain
// pointer to this engine's Impl and does not own it, so the engine has to outlive it, as the one
// from instance() does.
std::unique_ptr<Sam2Tracker> Sam2Segmenter::createTracker()
{
    if (!d->load())
        return nullptr;
    return std::unique_ptr<Sam2Tracker>(new Sam2Tracker(d.get()));
}
