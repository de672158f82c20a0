/*
 * Supplies the pictures and the per-moment values that a clip's layer is composed from. Video
 * frames and face lookups map timeline time to source time through the same function, so the
 * landmarks belong to the frame on show, while effects are evaluated at the clip's local time.
 * Stills pass through one process-wide cache whose mutex guards the map alone; reading and scaling
 * happen outside it. Shapes are painted anew at each call, straight in render pixels.
 */
#include "compositor/clipimage.h"


#include "ai/facetrackcache.h"
#include "compositor/clipsourcetime.h"
#include "compositor/effectcatalog.h"
#include "compositor/effectchain.h"
#include "compositor/packageparameter.h"
#include "graphics/shapegeometry.h"
#include "media/clipreaderregistry.h"
#include "media/stillimagereader.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace {

// The bounds belong to the key because the stored picture is already scaled: one file asked for at
// 1920 x 1080 and at 960 x 540 takes two entries.
struct StillKey {
    QString path;
    qint64 modifiedMs = 0;
    qint64 size = 0;
    int maxWidth = 0;
    int maxHeight = 0;

    bool operator==(const StillKey &) const = default;
};

size_t qHash(const StillKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.path, key.modifiedMs, key.size, key.maxWidth, key.maxHeight);
}

struct StillCache {
    // More entries than this at an insertion and the cache starts again empty.
    static constexpr int maxEntries = 32;
    QMutex mutex;
    QHash<StillKey, QImage> images;
};

StillCache &stillCache()
{
    static StillCache cache;
    return cache;
}

} // namespace

QImage decodeClipFrame(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH)
{
    if (clip.path.isEmpty())
        return QImage();
    if (clip.type == tovel::ClipType::Image)
        return cachedStillImage(clip.path, maxW, maxH);
    if (clip.type == tovel::ClipType::Video)
        return ClipReaderRegistry::instance().decodeVideo(clip.path, clipFrameSourceUsAt(clip, t), maxW, maxH);
    return QImage();
}

QImage cachedStillImage(const QString &path, int maxW, int maxH)
{
    const QFileInfo info(path);
    // The file's state is asked for on each call, before the cache is searched, so an edited file
    // gets a new key; its old entry stays until the cache is emptied.
    const StillKey key{path, info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(), info.size(), maxW,
                       maxH};
    StillCache &cache = stillCache();
    {
        const QMutexLocker locker(&cache.mutex);
        const auto found = cache.images.constFind(key);
        // The image handed out shares its pixels with the entry and detaches when written to, so a
        // caller cannot alter the cached picture.
        if (found != cache.images.constEnd())
            return found.value();
    }

    // Read and scaled without the lock: two threads missing at once both read the file.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Photos are often stored turned, with an orientation tag saying how to show them.
    reader.setAutoTransform(true);
    // One larger than the canvas is read at the canvas's size: a camera's photo at full size is past
    // Qt's allocation limit.
    // A picture that cannot be read is remembered as such too: tried again every frame, one too
    // large to read would fail (and be warned about) as often.
    QImage image = readStillImage(reader, QSize(maxW, maxH));
    if (!image.isNull()) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
        // Scales whatever did not arrive at the fitted size, small pictures included: 100 x 50
        // within 400 x 400 becomes 400 x 200. A bound of 0 or less skips this step.
        if (maxW > 0 && maxH > 0 && image.size() != image.size().scaled(maxW, maxH, Qt::KeepAspectRatio))
            image = image.scaled(maxW, maxH, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    const QMutexLocker locker(&cache.mutex);
    // The test runs before the insertion and asks for more than 32, so the map can reach 33
    // entries; the next new picture then empties it and is stored alone.
    if (cache.images.size() > StillCache::maxEntries)
        cache.images.clear();
    const auto found = cache.images.constFind(key);
    if (found != cache.images.constEnd())
        return image; // another thread stored it first; its entry stays
    cache.images.insert(key, image);
    return image;
}

void dropCachedStillImages()
{
    StillCache &cache = stillCache();
    // Declared before the locker, so it is destroyed after the unlock: the pictures' memory is
    // released without other threads waiting on the mutex.
    QHash<StillKey, QImage> dropped;
    const QMutexLocker locker(&cache.mutex);
    dropped.swap(cache.images);
}

const tovel::EffectInstance *findTimeEcho(const QList<tovel::EffectInstance> &effects)
{
    for (const tovel::EffectInstance &effect : effects) {
        if (effect.catalogId == QLatin1String("time_echo"))
            return &effect;
    }
    return nullptr;
}

QList<tovel::EffectInstance> clipEffectsAt(const tovel::Clip &clip, tovel::TimeUs local, double pixelScale)
{
    QList<tovel::EffectInstance> effects;
    effects.reserve(clip.effects.size());
    for (const tovel::EffectInstance &effect : clip.effects) {
        if (effect.catalogId == QLatin1String("time_echo"))
            continue;
        tovel::EffectInstance evaluated = evaluatedAt(effect, local);
        // An effect without a catalogue id, or whose package is not found, goes on with its
        // evaluated values neither bounded nor scaled.
        if (!evaluated.catalogId.isEmpty()) {
            if (const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(evaluated.catalogId)) {
                // What the shaders get stays in the package's ranges (an FFmpeg filter checks its
                // own options, and may take texts for them); lengths while they are canvas pixels.
                if (package->gpu || package->compositorOnly)
                    boundParameterValues(&evaluated.parameters, package->parameters);
                // Scaled after the bounds are applied: a length of 150 with a maximum of 100
                // becomes 100 and, at scale 0.5, then 50, where scaling first would give 75 and
                // pass.
                scalePixelParameters(&evaluated.parameters, package->parameters, pixelScale);
            }
        }
        effects.append(std::move(evaluated));
    }
    return effects;
}

QList<FaceLandmarks> clipFacesAt(const tovel::Clip &clip, const QList<tovel::EffectInstance> &effects,
                                 tovel::TimeUs t)
{
    if (clip.faceTrackPath.isEmpty())
        return {};
    bool needed = false;
    for (const tovel::EffectInstance &effect : effects) {
        if (effect.catalogId.isEmpty())
            continue;
        const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(effect.catalogId);
        if (package && package->requiresFace) {
            needed = true;
            break;
        }
    }
    if (!needed)
        return {};
    const std::shared_ptr<tovel::FaceTrack> track = FaceTrackCache::get(clip.faceTrackPath);
    if (!track)
        return {};
    // The track counts time from its own offset in the source: at source time 5 s with an offset
    // of 2 s it is asked for 3 s.
    return track->facesAt(clipFrameSourceUsAt(clip, t) - clip.faceTrackSrcOffsetUs);
}

QImage renderShapeImage(const tovel::Clip &clip, int w, int h, double s)
{
    if (clip.type != tovel::ClipType::Shape)
        return QImage();
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);

    const tovel::ShapeStyle &source = clip.shapeStyle;
    // A stroke wider than the picture makes the inset edges cross, which normalized() turns round:
    // 14 on a width of 10 puts them at 7 and 3, hence a rectangle from 3 to 7.
    const double stroke = source.strokeStyle != tovel::ShapeStrokeStyle::None ? s * source.strokeWidth : 0.0;
    // Inset by half the stroke, so that the stroke stays inside the picture.
    const QRectF r = QRectF(0, 0, image.width(), image.height())
                         .adjusted(stroke / 2.0, stroke / 2.0, -stroke / 2.0, -stroke / 2.0)
                         .normalized();
    tovel::ShapeStyle style = source;
    style.cornerRadius = source.cornerRadius * s;

    painter.setBrush(shapeFillBrush(style, r));
    if (stroke > 0.0) {
        Qt::PenStyle line = Qt::SolidLine;
        switch (style.strokeStyle) {
        case tovel::ShapeStrokeStyle::Dash:
            line = Qt::DashLine;
            break;
        case tovel::ShapeStrokeStyle::Dot:
            line = Qt::DotLine;
            break;
        case tovel::ShapeStrokeStyle::DashDot:
            line = Qt::DashDotLine;
            break;
        default:
            break;
        }
        painter.setPen(QPen(QBrush(style.stroke), stroke, line, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter.setPen(Qt::NoPen);
    }
    painter.drawPath(tovel::shapePath(style, r));
    painter.end();
    return image;
}

QBrush shapeFillBrush(const tovel::ShapeStyle &style, const QRectF &r)
{
    const QPointF c = r.center();
    switch (style.fillKind) {
    case tovel::ShapeFillKind::None:
        return Qt::NoBrush;
    case tovel::ShapeFillKind::Linear: {
        const double a = qDegreesToRadians(style.gradientAngle);
        // Half the gradient's line, from the centre outwards: for 200 x 100, angle 0 gives (100,
        // 0), left to right, and angle 90 gives (0, 50), top to bottom, as y grows downwards.
        const QPointF d(r.width() * std::cos(a) / 2.0, r.height() * std::sin(a) / 2.0);
        QLinearGradient gradient(c - d, c + d);
        gradient.setColorAt(0, style.fill);
        gradient.setColorAt(1, style.fillSecondary);
        return QBrush(gradient);
    }
    case tovel::ShapeFillKind::Radial: {
        // Half the longer side: for 200 x 100 the radius is 100, so the second colour is reached
        // at the middle of the left and right edges, the middle of the top edge is halfway there,
        // and the corners, about 112 away, keep the second colour.
        QRadialGradient gradient(c, std::max(r.width(), r.height()) / 2.0);
        gradient.setColorAt(0, style.fill);
        gradient.setColorAt(1, style.fillSecondary);
        return QBrush(gradient);
    }
    case tovel::ShapeFillKind::Solid:
    default:
        return QBrush(style.fill);
    }
}
