/*
 * Finds faces in an image with one ONNX model and places landmarks on each with a second. A frame
 * enters through track(), which turns each face of the previous result into a rotated square
 * region and runs the landmark pass on it; the detector runs only when there is no face to follow
 * or one was lost. Regions are in frame pixels, while finished landmarks are fractions of the
 * frame's width and height. Both passes call load() first, which under a mutex opens the sessions
 * and reads the constants they share through Impl.
 */
#include "ai/facelandmarker.h"

#include "ai/ortoutputcheck.h"
#include "ai/ortruntime.h"
#include "ai/ortsessionoptions.h"
#include "ai/sessionionames.h"

#include <onnxruntime_cxx_api.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const char *const kDetectorFile = "face_detector.onnx";
const char *const kLandmarkFile = "face_landmark.onnx";
const char *const kConstantsFile = "constants.json";

// Caps both the boxes that survive overlap suppression and the faces that track() returns.
constexpr int kMaxFaces = 4;
// Inputs beyond this side would take gigabytes of tensors; no face model needs them.
constexpr int kLargestInput = 4096;

// Mesh points read by the landmark pass; the highest index is 454.
constexpr int kNose = 1;
constexpr int kForehead = 10;
constexpr int kUpperLip = 13;
constexpr int kLowerLip = 14;
constexpr int kMouthLeft = 61;
constexpr int kChin = 152;
constexpr int kMouthRight = 291;
// One more than the highest index read, so the size check on the mesh output covers every point
// used below.
constexpr size_t kMeshPointsRead = 455;
// Point 0 is used as the iris centre and points 1 to 4 as its rim.
constexpr size_t kIrisPoints = 5;
// Only the mean and the largest extents of these points are taken, so their order does not affect
// the result.
constexpr int kOutline[36] = {10,  338, 297, 332, 284, 251, 389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377,
                              152, 148, 176, 149, 150, 136, 172, 58,  132, 93,  234, 127, 162, 21,  54,  103, 67,  109};

// A whole number as an int (clamped to the int range), or nothing.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    // A missing key gives an undefined value, which is no number either, so the caller keeps its
    // default.
    if (!value.isDouble())
        return std::nullopt;
    const double v = value.toDouble();
    if (v != std::floor(v))
        return std::nullopt;
    // Clamping comes before the cast because converting a double outside the int range is
    // undefined. 1e12 becomes INT_MAX, which the input size check then rejects.
    return int(std::clamp(v, double(INT_MIN + 1), double(INT_MAX)));
}

// Intersection over union, from 0 for boxes apart to 1 for equal ones. Two 10 x 10 boxes shifted
// by 5 along one side share 50 of 150, which gives 0.33.
double iou(const QRectF &a, const QRectF &b)
{
    const QRectF overlap = a.intersected(b);
    // Leaving here for an empty overlap also keeps two zero-sized boxes from dividing 0 by 0.
    if (overlap.isEmpty())
        return 0.0;
    const double inter = overlap.width() * overlap.height();
    return inter / (a.width() * a.height() + b.width() * b.height() - inter);
}

} // namespace

// The numbers set here are the defaults that stay in force for keys constants.json does not give.
// Each name list runs parallel to the outputs of its session, so an index found in one is valid in
// the other.
struct FaceLandmarker::Impl {
    bool loaded = false;
    // Set once a load has got as far as the model files. From then on load() repeats its first
    // answer until the releaser in instance() clears the flag.
    bool attempted = false;
    QString error;
    QString modelDir;
    std::unique_ptr<Ort::Session> detector;
    std::unique_ptr<Ort::Session> landmarker;
    std::vector<std::string> detectorInputs;
    std::vector<std::string> detectorOutputs;
    std::vector<std::string> landmarkInputs;
    std::vector<std::string> landmarkOutputs;
    int detectorInputSize = 640;
    int landmarkInputSize = 192;
    QList<int> detectorStrides{8, 16, 32};
    double detectorScoreThreshold = 0.4;
    double detectorNmsThreshold = 0.3;
    double roiScale = 1.5;
    double facePresenceThreshold = 0.5;
    // Held for the whole of load() and by the releaser in instance(), so sessions are not dropped
    // while they are being opened. It is not recursive: code called from load() must not call
    // load() again.
    QMutex loadMutex;

    void releaseSessions()
    {
        detector.reset();
        landmarker.reset();
        detectorInputs.clear();
        detectorOutputs.clear();
        landmarkInputs.clear();
        landmarkOutputs.clear();
    }

    // Runs a session on one input, fed to its first input name, asking for all its outputs.
    static std::vector<Ort::Value> run(Ort::Session &session, const std::vector<std::string> &inputs,
                                       const std::vector<std::string> &outputs, std::vector<float> &data, int side)
    {
        const std::array<int64_t, 4> shape{1, 3, side, side};
        // The tensor uses the caller's buffer without copying it, so `data` must hold 3 * side *
        // side floats and stay alive until Run returns.
        Ort::Value input = Ort::Value::CreateTensor<float>(OrtRuntime::cpuMemoryInfo(), data.data(), data.size(),
                                                           shape.data(), shape.size());
        // front() needs a non-empty list; load() refuses a model without inputs for this reason.
        // The name pointers point into the callers' strings, which must not change during the run.
        const char *inputName = inputs.front().c_str();
        std::vector<const char *> outputNames;
        for (const std::string &name : outputs)
            outputNames.push_back(name.c_str());
        // Values come back in the order of the requested names, which the lookups by name in both
        // passes rely on.
        return session.Run(Ort::RunOptions{nullptr}, &inputName, &input, 1, outputNames.data(), outputNames.size());
    }
};

FaceLandmarker &FaceLandmarker::instance()
{
    // Constructed before `released`, so the engine exists when the releaser is registered. The
    // initialiser of a local static runs once, so repeated calls do not register it again.
    static FaceLandmarker engine;
    // Its sessions go before the runtime's environment at the end of the process.
    static const bool released = (OrtRuntime::addSessionReleaser([] {
                                      QMutexLocker lock(&engine.d->loadMutex);
                                      engine.d->detector.reset();
                                      engine.d->landmarker.reset();
                                      engine.d->loaded = false;
                                      // Clearing this too lets a later load() open the sessions
                                      // afresh instead of reporting a loaded engine that has none.
                                      engine.d->attempted = false;
                                  }),
                                  true);
    (void)released;
    return engine;
}

FaceLandmarker::FaceLandmarker() : d(std::make_unique<Impl>()) {}

// Defined here, where Impl is complete, because destroying it needs its full definition.
FaceLandmarker::~FaceLandmarker() = default;

bool FaceLandmarker::isModelInstalled()
{
    return !findModelDir().isEmpty();
}

// Returns the first folder that holds all three files, so a partly filled folder does not hide a
// complete one later in the list. The result is empty when none fits.
QString FaceLandmarker::findModelDir()
{
    for (const QString &dir : modelFolderSearch().paths()) {
        const QDir folder(dir);
        if (QFileInfo::exists(folder.filePath(QLatin1String(kConstantsFile)))
            && QFileInfo::exists(folder.filePath(QLatin1String(kDetectorFile)))
            && QFileInfo::exists(folder.filePath(QLatin1String(kLandmarkFile))))
            return dir;
    }
    return QString();
}

ModelFolderSearch FaceLandmarker::modelFolderSearch()
{
    return {QStringLiteral("TOVEL_FACE_MODEL_DIR"), QStringLiteral("models/face"), QStringLiteral("face-model"),
            {QLatin1String(kDetectorFile), QLatin1String(kLandmarkFile), QLatin1String(kConstantsFile)}};
}

bool FaceLandmarker::ensureLoaded()
{
    return load();
}

QString FaceLandmarker::lastError() const
{
    return d->error;
}

// Opens everything once, and callers on other threads wait on the mutex for the outcome. `loaded`
// is set last, after both sessions and their input names are in place.
bool FaceLandmarker::load()
{
    QMutexLocker lock(&d->loadMutex);
    if (d->attempted)
        return d->loaded;
    d->modelDir = findModelDir();
    // This failure and that of the runtime below leave `attempted` unset, so the next call
    // searches again and a model installed meanwhile is picked up.
    if (d->modelDir.isEmpty()) {
        d->error = QStringLiteral("Face model not found. Install the face model addon, place it in models/face, or "
                                  "set TOVEL_FACE_MODEL_DIR.");
        return false;
    }
    if (!OrtRuntime::ensureLoaded(&d->error))
        return false;
    // From here on a failure is remembered: bad constants or a model that does not open are not
    // tried again on every frame.
    d->attempted = true;
    if (!readConstants(d->modelDir))
        return false;

    const QDir dir(d->modelDir);
    QString sessionError;
    bool opened = false;
    try {
        Ort::Env &env = OrtRuntime::sharedEnv();
        const QByteArray detectorPath = QFile::encodeName(dir.filePath(QLatin1String(kDetectorFile)));
        const QByteArray landmarkPath = QFile::encodeName(dir.filePath(QLatin1String(kLandmarkFile)));
        opened = OrtRuntime::createSessionsWithCpuRetry(env, "face", false, &sessionError,
                                                        [&](const Ort::SessionOptions &options) {
                                                            // An earlier call of this function may have opened
                                                            // the detector and then failed on the landmark
                                                            // model. Starting from no sessions keeps both on the
                                                            // same options.
                                                            d->releaseSessions();
                                                            d->detector = std::make_unique<Ort::Session>(
                                                                env, detectorPath.constData(), options);
                                                            d->landmarker = std::make_unique<Ort::Session>(
                                                                env, landmarkPath.constData(), options);
                                                        });
        if (opened) {
            // The names are read only after both sessions are open, so they belong to the sessions
            // that are kept.
            d->detectorInputs = sessionIoNames(*d->detector, true);
            d->detectorOutputs = sessionIoNames(*d->detector, false);
            d->landmarkInputs = sessionIoNames(*d->landmarker, true);
            d->landmarkOutputs = sessionIoNames(*d->landmarker, false);
        }
    } catch (const Ort::Exception &e) {
        opened = false;
        sessionError = QString::fromUtf8(e.what());
    }
    // Only the first input of each model is fed.
    if (opened && (d->detectorInputs.empty() || d->landmarkInputs.empty())) {
        opened = false;
        sessionError = QStringLiteral("%1 takes no input").arg(QLatin1String(d->detectorInputs.empty() ? kDetectorFile : kLandmarkFile));
    }
    if (!opened) {
        d->error = QStringLiteral("Failed to load face model: ") + sessionError;
        d->releaseSessions();
        return false;
    }
    d->loaded = true;
    return true;
}

// Lays the file's values over the defaults in Impl, then checks the sizes and strides that later
// code divides and allocates by. Called with the load mutex held.
bool FaceLandmarker::readConstants(const QString &dir)
{
    QFile file(QDir(dir).filePath(QLatin1String(kConstantsFile)));
    if (!file.open(QIODevice::ReadOnly)) {
        d->error = QStringLiteral("Face model constants.json missing");
        return false;
    }
    // A file that is not a JSON object reads as an empty one: every constant keeps its default.
    const QJsonObject constants = QJsonDocument::fromJson(file.readAll()).object();
    if (const std::optional<int> v = wholeNumber(constants.value(QLatin1String("detector_input_size"))))
        d->detectorInputSize = *v;
    if (const std::optional<int> v = wholeNumber(constants.value(QLatin1String("landmark_input_size"))))
        d->landmarkInputSize = *v;
    const QJsonArray strides = constants.value(QLatin1String("detector_strides")).toArray();
    // A missing or empty list keeps the default strides. A given list replaces them whole, and an
    // entry that is no whole number becomes 0, which the range check below turns into a failed
    // load.
    if (!strides.isEmpty()) {
        d->detectorStrides.clear();
        for (const QJsonValue &stride : strides)
            d->detectorStrides.append(wholeNumber(stride).value_or(0));
    }
    const auto readNumber = [&](const char *key, double *target) {
        const QJsonValue v = constants.value(QLatin1String(key));
        if (v.isDouble())
            *target = v.toDouble();
    };
    readNumber("detector_score_threshold", &d->detectorScoreThreshold);
    readNumber("detector_nms_threshold", &d->detectorNmsThreshold);
    readNumber("roi_scale", &d->roiScale);
    readNumber("face_presence_threshold", &d->facePresenceThreshold);

    const QString unusable = QStringLiteral("Face model constants.json has unusable values");
    // Sizes are checked before strides because the stride check uses the detector size as its
    // upper bound. With 640 and strides 8, 16 and 32 the grids have 80, 40 and 20 cells a side.
    if (d->detectorInputSize < 1 || d->landmarkInputSize < 1 || d->detectorStrides.isEmpty()) {
        d->error = unusable;
        return false;
    }
    // A stride divides the detector's side into its grid: 0 would divide by zero, a negative or a
    // larger one leaves no grid.
    const struct {
        const char *key;
        int value;
    } sizes[] = {{"detector_input_size", d->detectorInputSize}, {"landmark_input_size", d->landmarkInputSize}};
    for (const auto &size : sizes) {
        if (size.value > kLargestInput) {
            d->error = unusable + QStringLiteral(": %1 %2 is above %3").arg(QLatin1String(size.key)).arg(size.value).arg(kLargestInput);
            return false;
        }
    }
    for (int stride : std::as_const(d->detectorStrides)) {
        if (stride < 1 || stride > d->detectorInputSize) {
            d->error = unusable + QStringLiteral(": detector stride %1 is not between 1 and the detector input size %2")
                                      .arg(stride)
                                      .arg(d->detectorInputSize);
            return false;
        }
    }
    return true;
}

// --- Detection ----------------------------------------------------------------------------------------

FaceLandmarker::Letterbox FaceLandmarker::letterbox(QSize frame, int side)
{
    Letterbox l;
    l.scale = std::min(double(side) / frame.height(), double(side) / frame.width());
    // At least one pixel must remain for very thin frames: 10000 x 2 at side 640 would otherwise
    // round to a height of 0.
    l.width = std::max(1, int(std::lround(frame.width() * l.scale)));
    l.height = std::max(1, int(std::lround(frame.height() * l.scale)));
    // When the spare space is odd, integer division puts the extra pixel on the right or the
    // bottom.
    l.padX = (side - l.width) / 2;
    l.padY = (side - l.height) / 2;
    return l;
}

QList<FaceBox> FaceLandmarker::decodeStride(const float *cls, const float *obj, const float *bbox, const float *kps,
                                            int n, int stride, double threshold)
{
    QList<FaceBox> candidates;
    const float s = float(stride);
    for (int i = 0; i < n * n; ++i) {
        // The geometric mean of the two clamped scores, so both must be high: 0.81 and 0.25 give
        // 0.45, while a 0 in either gives 0.
        const double score = std::sqrt(double(std::clamp(cls[i], 0.0f, 1.0f)) * double(std::clamp(obj[i], 0.0f, 1.0f)));
        if (score < threshold)
            continue;
        const float col = float(i % n);
        const float row = float(i / n);
        // Each cell has 4 box values and 10 key point values, of which the first 4, two points,
        // are read.
        const float *b = bbox + size_t(4) * size_t(i);
        const float *k = kps + size_t(10) * size_t(i);
        const float cx = (col + b[0]) * s;
        const float cy = (row + b[1]) * s;
        // Sizes are stored as logarithms in units of the stride: 0 means one stride wide, and the
        // result cannot be negative.
        const float w = std::exp(b[2]) * s;
        const float h = std::exp(b[3]) * s;
        FaceBox candidate;
        candidate.box = QRectF(double(cx) - double(w) / 2.0, double(cy) - double(h) / 2.0, double(w), double(h));
        candidate.kp0 = QPointF((col + k[0]) * s, (row + k[1]) * s);
        candidate.kp1 = QPointF((col + k[2]) * s, (row + k[3]) * s);
        candidate.score = score;
        candidates.append(candidate);
    }
    return candidates;
}

// Needs the candidates sorted by falling score: each is compared only with boxes already kept, so
// the best box of a cluster wins. At threshold 0.3 an overlap of 0.33 drops the later box.
QList<FaceBox> FaceLandmarker::suppressOverlaps(const QList<FaceBox> &sorted, double threshold, int limit)
{
    QList<FaceBox> kept;
    for (const FaceBox &candidate : sorted) {
        if (kept.size() >= limit)
            break;
        const bool suppressed = std::any_of(kept.begin(), kept.end(), [&](const FaceBox &k) {
            return iou(k.box, candidate.box) > threshold;
        });
        if (!suppressed)
            kept.append(candidate);
    }
    return kept;
}

// Returns regions in frame pixels, largest face first. An empty list can mean no face or a
// failure; only a failure writes the reason to the error text.
QList<FaceRoi> FaceLandmarker::detectBoxes(const QImage &rgbFrame)
{
    if (rgbFrame.isNull() || !load())
        return {};
    const int side = d->detectorInputSize;
    const Letterbox l = letterbox(rgbFrame.size(), side);
    const QImage resized = rgbFrame.scaled(l.width, l.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB888);
    const size_t plane = size_t(side) * size_t(side);
    // Filled with zeros, so the border that the resized frame leaves uncovered is black.
    std::vector<float> input(3 * plane, 0.0f);
    for (int y = 0; y < l.height; ++y) {
        const uchar *line = resized.constScanLine(y);
        const size_t row = size_t(l.padY + y) * size_t(side) + size_t(l.padX);
        for (int x = 0; x < l.width; ++x) {
            // The detector is fed blue, green, red planes with values from 0 to 255, unlike the
            // landmark model, which gets red, green, blue from 0 to 1.
            input[row + size_t(x)] = line[3 * x + 2];
            input[plane + row + size_t(x)] = line[3 * x + 1];
            input[2 * plane + row + size_t(x)] = line[3 * x];
        }
    }

    QList<FaceBox> candidates;
    try {
        const std::vector<Ort::Value> outputs = Impl::run(*d->detector, d->detectorInputs, d->detectorOutputs, input, side);
        const auto find = [&](const QString &name) -> const Ort::Value * {
            const std::string wanted = name.toStdString();
            for (size_t i = 0; i < d->detectorOutputs.size(); ++i) {
                if (d->detectorOutputs[i] == wanted)
                    return &outputs[i];
            }
            return nullptr;
        };
        for (int stride : std::as_const(d->detectorStrides)) {
            const QString suffix = QString::number(stride);
            const Ort::Value *cls = find(QStringLiteral("cls_") + suffix);
            const Ort::Value *obj = find(QStringLiteral("obj_") + suffix);
            const Ort::Value *bbox = find(QStringLiteral("bbox_") + suffix);
            const Ort::Value *kps = find(QStringLiteral("kps_") + suffix);
            if (!cls || !obj || !bbox || !kps) {
                d->error = QStringLiteral("Face detector is missing the stride-%1 outputs").arg(stride);
                return {};
            }
            // Rounds down when the stride does not divide the side. The load checks keep n at 1 or
            // more.
            const int n = side / stride;
            const size_t cells = size_t(n) * size_t(n);
            // The grid is read cell by cell: each output must hold its values for every cell.
            const std::pair<const Ort::Value *, size_t> needs[] = {{cls, cells}, {obj, cells}, {bbox, 4 * cells}, {kps, 10 * cells}};
            const std::string names[] = {"cls_", "obj_", "bbox_", "kps_"};
            for (size_t i = 0; i < 4; ++i) {
                QString check;
                if (!checkOrtOutput(*needs[i].first, names[i] + suffix.toStdString(),
                                    {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, needs[i].second},
                                    QLatin1String(kDetectorFile), &check)) {
                    d->error = QStringLiteral("Face detection failed: ") + check;
                    return {};
                }
            }
            // Candidates of all strides are pooled before suppression, so a face found on two
            // grids is still kept only once.
            candidates += decodeStride(cls->GetTensorData<float>(), obj->GetTensorData<float>(),
                                       bbox->GetTensorData<float>(), kps->GetTensorData<float>(), n, stride,
                                       d->detectorScoreThreshold);
        }
    } catch (const Ort::Exception &e) {
        d->error = QStringLiteral("Face detection failed: ") + QString::fromUtf8(e.what());
        return {};
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const FaceBox &a, const FaceBox &b) { return a.score > b.score; });
    const QList<FaceBox> kept = suppressOverlaps(candidates, d->detectorNmsThreshold, kMaxFaces);

    QList<FaceRoi> regions;
    // Undoes the letterbox, border first and then scale. For a 1920 x 1080 frame at side 640,
    // (320, 320) maps to (960, 540).
    const auto toFrame = [&](QPointF p) { return QPointF((p.x() - l.padX) / l.scale, (p.y() - l.padY) / l.scale); };
    for (const FaceBox &k : kept) {
        const QPointF centre = toFrame(k.box.center());
        const QPointF kp0 = toFrame(k.kp0);
        const QPointF kp1 = toFrame(k.kp1);
        FaceRoi roi;
        roi.cx = centre.x();
        roi.cy = centre.y();
        // The longer side makes a square, which roiScale then widens: a box 100 high at scale 1/3
        // and factor 1.5 gives 450 frame pixels.
        roi.size = std::max(k.box.height(), k.box.width()) / l.scale * d->roiScale;
        // The tilt of the line from kp0 to kp1, 0 when level. As y grows downwards, a positive
        // angle is clockwise on screen.
        roi.angle = std::atan2(kp1.y() - kp0.y(), kp1.x() - kp0.x());
        roi.score = k.score;
        regions.append(roi);
    }
    std::stable_sort(regions.begin(), regions.end(), [](const FaceRoi &a, const FaceRoi &b) { return a.size > b.size; });
    return regions;
}

// --- Landmarks ----------------------------------------------------------------------------------------

std::array<float, 3> FaceLandmarker::sampleBilinear(const QImage &rgbFrame, double x, double y)
{
    const int w = rgbFrame.width();
    const int h = rgbFrame.height();
    // Positions outside the frame repeat its edge pixels, so a region may reach past the border.
    x = std::clamp(x, 0.0, double(w - 1));
    y = std::clamp(y, 0.0, double(h - 1));
    const int x0 = int(x);
    const int y0 = int(y);
    const double fx = x - x0;
    const double fy = y - y0;
    const int x1 = std::min(w - 1, x0 + 1);
    const int y1 = std::min(h - 1, y0 + 1);
    const uchar *top = rgbFrame.constScanLine(y0);
    const uchar *bottom = rgbFrame.constScanLine(y1);
    std::array<float, 3> rgb{};
    for (int c = 0; c < 3; ++c) {
        const double upper = top[3 * x0 + c] * (1.0 - fx) + top[3 * x1 + c] * fx;
        const double lower = bottom[3 * x0 + c] * (1.0 - fx) + bottom[3 * x1 + c] * fx;
        rgb[size_t(c)] = float(upper * (1.0 - fy) + lower * fy);
    }
    return rgb;
}

// Cuts the rotated region out of the frame, runs the landmark model and maps its points back.
// `valid` is set only at the very end, so every early return hands back a face that callers treat
// as not found.
FaceLandmarks FaceLandmarker::landmarksFor(const QImage &rgbFrame, const FaceRoi &roi)
{
    FaceLandmarks face;
    if (rgbFrame.isNull() || !load())
        return face;
    const int n = d->landmarkInputSize;
    const double c = std::cos(roi.angle);
    const double sn = std::sin(roi.angle);
    const size_t plane = size_t(n) * size_t(n);
    std::vector<float> input(3 * plane);
    for (int y = 0; y < n; ++y) {
        // The 0.5 samples at pixel centres: with n = 192 and a region of 384 pixels, the offsets
        // run from -191 to 191, symmetric about the region's centre.
        const double v = ((y + 0.5) / n - 0.5) * roi.size;
        for (int x = 0; x < n; ++x) {
            const double u = ((x + 0.5) / n - 0.5) * roi.size;
            // Rotates the offset (u, v) by the region's angle and moves it to its centre, so that
            // a tilted face appears upright in the model's input.
            const std::array<float, 3> rgb = sampleBilinear(rgbFrame, u * c + roi.cx - v * sn, u * sn + roi.cy + v * c);
            const size_t at = size_t(y) * size_t(n) + size_t(x);
            input[at] = rgb[0] / 255.0f;
            input[plane + at] = rgb[1] / 255.0f;
            input[2 * plane + at] = rgb[2] / 255.0f;
        }
    }

    std::vector<float> mesh;
    std::vector<float> leftIris;
    std::vector<float> rightIris;
    float flag = 0.0f;
    try {
        const std::vector<Ort::Value> outputs = Impl::run(*d->landmarker, d->landmarkInputs, d->landmarkOutputs, input, n);
        const struct {
            const char *name;
            size_t values;
            std::vector<float> *target;
        } wanted[] = {{"output_mesh_identity", 3 * kMeshPointsRead, &mesh},
                      {"output_left_iris", 2 * kIrisPoints, &leftIris},
                      {"output_right_iris", 2 * kIrisPoints, &rightIris},
                      {"conv_faceflag", 1, nullptr}};
        for (const auto &w : wanted) {
            const auto at = std::find(d->landmarkOutputs.begin(), d->landmarkOutputs.end(), std::string(w.name));
            if (at == d->landmarkOutputs.end()) {
                d->error = QStringLiteral("Face landmark model returned unexpected outputs");
                return face;
            }
            const Ort::Value &value = outputs[size_t(at - d->landmarkOutputs.begin())];
            QString check;
            if (!checkOrtOutput(value, w.name, {ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, -1, w.values},
                                QLatin1String(kLandmarkFile), &check)) {
                d->error = QStringLiteral("Face landmarking failed: ") + check;
                return face;
            }
            const float *data = value.GetTensorData<float>();
            // The copies are needed because `outputs`, which owns the tensors, ends with the try
            // block.
            if (w.target)
                w.target->assign(data, data + w.values);
            else
                flag = data[0];
        }
    } catch (const Ort::Exception &e) {
        d->error = QStringLiteral("Face landmarking failed: ") + QString::fromUtf8(e.what());
        return face;
    }

    // Maps the raw flag to 0 .. 1. A flag of 0 gives 0.5, which just passes a threshold of 0.5.
    const float presence = 1.0f / (1.0f + std::exp(-flag));
    face.presence = presence;
    if (presence < d->facePresenceThreshold)
        return face;

    const double width = rgbFrame.width();
    const double height = rgbFrame.height();
    // Applies the same rotation and shift as the sampling above, then divides by the frame's
    // sides. An output point at n / 2 in both directions lands on the region's centre.
    const auto toFrame = [&](float px, float py) {
        const double u = (px / double(n) - 0.5) * roi.size;
        const double v = (py / double(n) - 0.5) * roi.size;
        return QPointF((u * c + roi.cx - v * sn) / width, (u * sn + roi.cy + v * c) / height);
    };
    // Mesh points take three values each, of which the first two are used; iris points take two.
    const auto meshPoint = [&](int index) { return toFrame(mesh[size_t(3 * index)], mesh[size_t(3 * index + 1)]); };
    const auto irisPoint = [&](const std::vector<float> &iris, int index) {
        return toFrame(iris[size_t(2 * index)], iris[size_t(2 * index + 1)]);
    };

    face.nose = meshPoint(kNose);
    face.chin = meshPoint(kChin);
    face.forehead = meshPoint(kForehead);
    face.mouthLeft = meshPoint(kMouthLeft);
    face.mouthRight = meshPoint(kMouthRight);
    face.mouth = (meshPoint(kLowerLip) + meshPoint(kUpperLip)) / 2.0;
    face.leftEye = irisPoint(leftIris, 0);
    face.rightEye = irisPoint(rightIris, 0);

    // Lengths in units of the frame width: vertical differences scaled by height / width.
    const double k = height / width;
    double rim = 0.0;
    for (int i = 1; i <= 4; ++i) {
        const QPointF p = irisPoint(leftIris, i);
        rim += std::hypot(p.x() - face.leftEye.x(), (p.y() - face.leftEye.y()) * k);
    }
    face.eyeRadius = rim / 4.0;
    // Without k the tilt would be wrong in frames that are not square: in 1920 x 1080, eyes 0.1
    // apart in both fractions tilt by about 29 degrees, not 45. track() reuses this angle for the
    // next region.
    face.angle = std::atan2(k * face.rightEye.y() - k * face.leftEye.y(), face.rightEye.x() - face.leftEye.x());

    double mx = 0.0;
    double my = 0.0;
    QPointF outline[36];
    for (int i = 0; i < 36; ++i) {
        const QPointF p = meshPoint(kOutline[i]);
        outline[i] = QPointF(p.x(), p.y() * k);
        mx += outline[i].x();
        my += outline[i].y();
    }
    mx /= 36.0;
    my /= 36.0;
    const double cr = std::cos(-face.angle);
    const double sr = std::sin(-face.angle);
    // Turning the outline back by the face's angle measures its half width and half height along
    // the face's own axes, whatever its tilt. Both are in units of the frame width.
    for (const QPointF &p : outline) {
        const double dx = p.x() - mx;
        const double dy = p.y() - my;
        face.rx = std::max(face.rx, std::abs(dx * cr - dy * sr));
        face.ry = std::max(face.ry, std::abs(dy * cr + dx * sr));
    }
    // Divided by k to return from widths to a fraction of the height, as the other points have.
    face.center = QPointF(mx, my / k);
    face.valid = true;
    return face;
}

// --- Tracking -----------------------------------------------------------------------------------------

void FaceLandmarker::assignSlots(QList<FaceLandmarks> *faces, const QList<QPointF> &lastPositions,
                                 QList<FaceLandmarks> newFaces, double aspect)
{
    for (qsizetype i = 0; i < faces->size() && !newFaces.isEmpty(); ++i) {
        if ((*faces)[i].valid)
            continue;
        const QPointF p = i < lastPositions.size() ? lastPositions[i] : QPointF();
        qsizetype nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (qsizetype j = 0; j < newFaces.size(); ++j) {
            // Scaling y by height / width makes both directions count alike; raw fractions would
            // overweight vertical movement in wide frames.
            const double distance = std::hypot(newFaces[j].center.x() - p.x(), (newFaces[j].center.y() - p.y()) * aspect);
            if (distance < best) {
                best = distance;
                nearest = j;
            }
        }
        (*faces)[i] = newFaces.takeAt(nearest);
    }
    // Faces left over open new slots in their given order, which from track() is largest region
    // first.
    while (faces->size() < kMaxFaces && !newFaces.isEmpty())
        faces->append(newFaces.takeFirst());
}

QList<FaceLandmarks> FaceLandmarker::track(const QImage &frame, const QList<FaceLandmarks> *previous)
{
    if (frame.isNull() || !load())
        return {};
    // The sampling in landmarksFor() reads three bytes per pixel, so the conversion must come
    // before any landmark pass.
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const double width = rgb.width();
    const double height = rgb.height();
    const double aspect = height / width;

    QList<FaceLandmarks> faces;
    QList<QPointF> lastPositions;
    if (previous) {
        for (const FaceLandmarks &face : *previous) {
            lastPositions.append(face.center);
            if (!face.valid) {
                // The placeholder keeps `faces` and `lastPositions` in step, index by index.
                faces.append(FaceLandmarks());
                continue;
            }
            FaceRoi roi;
            roi.cx = width * face.center.x();
            roi.cy = height * face.center.y();
            // rx and ry are half sizes in frame widths, hence the factor 2 and the width for both:
            // 0.10 and 0.14 at scale 1.5 in a frame 1000 wide give a region of 420 pixels.
            roi.size = 2.0 * std::max(face.rx, face.ry) * d->roiScale * width;
            roi.angle = face.angle;
            roi.score = face.presence;
            faces.append(landmarksFor(rgb, roi));
        }
    }

    // One lost slot is enough to run the detector over the whole frame; while all faces hold, only
    // the landmark model runs.
    const bool lost = std::any_of(faces.begin(), faces.end(), [](const FaceLandmarks &f) { return !f.valid; });
    if (faces.isEmpty() || lost) {
        QList<FaceLandmarks> found;
        for (const FaceRoi &roi : detectBoxes(rgb)) {
            const FaceLandmarks face = landmarksFor(rgb, roi);
            if (face.valid)
                found.append(face);
        }
        assignSlots(&faces, lastPositions, found, aspect);
    }
    // `previous` may hold more faces than the limit, and each of them was given a slot above.
    if (faces.size() > kMaxFaces)
        faces.resize(kMaxFaces);
    return faces;
}
