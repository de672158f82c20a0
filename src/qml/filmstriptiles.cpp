/*
 * Draws a clip's filmstrip as a row of tiles, each a coarse strip frame with a more precise
 * picture over it where there is one. Setters mark the inputs dirty; take() lays out the grid,
 * asks the source for picture addresses and passes them to want(). That reads missing pictures on
 * a thread pool into a store shared by all strips, then calls pictureArrived() on the strips that
 * wait. updatePaintNode() draws whatever the store holds by then, so a tile can fill in over
 * several frames.
 */
#include "filmstriptiles.h"
#include "qml/inputsetter.h"
#include "qml/sourcemethod.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The pictures of every strip, read once and shared: the same strip frame shows on many clips.
struct PictureStore {
    // The cost of an entry is its size in bytes, so this holds up to 64 MiB; QCache drops the
    // least recently used pictures beyond that.
    QCache<QString, QImage> images{64 * 1024 * 1024};
    // The strips to tell when a key has been read. An entry also means that a read is under way,
    // so want() starts no second one. The pointers are guarded because a strip can be destroyed
    // while it waits.
    QHash<QString, QList<QPointer<FilmstripTiles>>> waiting;
    QThreadPool pool;
    int liveStrips = 0;

    PictureStore() { pool.setMaxThreadCount(2); }

    // The size is part of the key because one address read at two tile sizes gives two different
    // pictures.
    static QString key(const QString &url, const QSize &size)
    {
        return url + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height());
    }
};

PictureStore &store()
{
    // Created at first use and never deleted, so its cache and pool are not torn down at program
    // exit.
    static PictureStore *s = new PictureStore;
    return *s;
}

// Read as Qt Quick's images read the address: an image provider's id, or a local file.
QImage readPicture(QQuickImageProvider *provider, const QUrl &url, const QSize &size)
{
    QImage image;
    if (provider) {
        const QString id = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority).mid(1);
        QSize found;
        image = provider->requestImage(id, &found, size);
    } else if (url.isLocalFile()) {
        image.load(url.toLocalFile());
        // The picture covers the size and may stick out on one axis: 1920x1080 read for 120x90
        // becomes 160x90. updatePaintNode() cuts off the rest.
        if (!image.isNull() && size.isValid())
            image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }
    return image;
}

// Owns the textures, under the same keys as the pictures. The image nodes only borrow them, so
// tiles can share one and it lasts while the nodes are rebuilt.
struct RootNode : QSGNode {
    QHash<QString, QSGTexture *> textures;
    ~RootNode() override { qDeleteAll(textures); }
};

} // namespace

// Tiles are counted from the start of the source, not of the clip, so trimming the in point at a
// fixed zoom leaves each tile at its source time. For example, a width of 1000 over source seconds
// 10 to 20 gives 100 px per second and an origin of -1000; with frames 120 wide the body then
// covers tiles 8 to 16.
FilmstripTiles::Grid FilmstripTiles::gridFor(const Inputs &in)
{
    Grid g;
    // At least 1, as it divides below.
    const double f = std::max(1, in.frameWidth);
    g.sourceMapped = in.sourceDuration > 0 && in.outPoint > in.inPoint && in.width > 0;
    g.pxPerSourceSec = g.sourceMapped ? in.width / (in.outPoint - in.inPoint) : 0;
    g.stripOriginX = g.sourceMapped ? -in.inPoint * g.pxPerSourceSec : 0;
    // The second operand makes the strip reach the body's right edge even when the out point lies
    // past the source's duration.
    const double stripWidth =
        g.sourceMapped ? std::max(in.sourceDuration * g.pxPerSourceSec, in.width - g.stripOriginX) : in.width;
    g.totalTiles = !in.filmstripPath.isEmpty() && in.width > 0 ? std::max(1, int(std::ceil(stripWidth / f))) : 0;
    const int firstInBody = std::max(0, int(std::floor(-g.stripOriginX / f)));
    const int lastInBody = std::min(g.totalTiles - 1, int(std::floor((in.width - g.stripOriginX) / f)));
    if (g.totalTiles > 0) {
        if (in.viewW <= 0) {
            g.firstVisibleTile = firstInBody;
        } else {
            // The view's left edge in strip coordinates. With the numbers above, worldX 300 and
            // viewX 700 give 1400, which is in tile 11; one tile of overscan makes 10 the first.
            const double localLeft = in.viewX - in.worldX - g.stripOriginX;
            const int t = int(std::floor(localLeft / f)) - 1;
            // The lower bound wins when the two cross.
            g.firstVisibleTile = std::max(firstInBody, std::min(t, std::max(0, lastInBody)));
        }
    }
    // A strip wholly outside the viewport (one tile of overscan on either side) has no tiles.
    const bool offView = in.viewW > 0 && (in.worldX + in.width < in.viewX - f || in.worldX > in.viewX + in.viewW + f);
    if (g.totalTiles > 0 && lastInBody >= g.firstVisibleTile && !offView) {
        const int span = lastInBody - g.firstVisibleTile + 1;
        // Enough tiles for the view plus three for the partly covered ends and the overscan: a
        // view of 240 over frames of 120 allows 5, so tiles 10 to 14 are made although the body
        // reaches 16. Without a view the strip's frame count is the limit.
        const int cap = in.viewW <= 0 ? std::max(in.frameCount, 1) : std::max(1, int(std::ceil(in.viewW / f)) + 3);
        g.visibleTileCount = std::min(span, cap);
    }
    g.tilesEnabled = in.precise && g.sourceMapped && g.pxPerSourceSec > 0;
    const double secondsPerTile = g.pxPerSourceSec > 0 ? in.frameWidth / g.pxPerSourceSec : 0;
    // The level is a power of two in seconds, rounded down: 12 seconds per tile gives level 3,
    // steps of 8 seconds. Zooming between two powers keeps the level. The clamp bounds a step to
    // between 1/8 and 16384 seconds.
    g.tileLevel = secondsPerTile > 0 ? std::clamp(int(std::floor(std::log2(secondsPerTile))), -3, 14) : 0;
    return g;
}

// Takes the frame at the middle of the tile. At 100 px per second and 120 px per tile, tile 12 is
// centred on second 15; in a 60 second source with 100 frames that is frame 25. A tile past the
// source's end repeats the last frame. Without a mapping the frames simply cycle, so with 10
// frames tile 23 shows frame 3.
int FilmstripTiles::frameForTile(const Inputs &in, const Grid &grid, int tileIndex)
{
    if (grid.sourceMapped) {
        const double srcSec = (tileIndex + 0.5) * in.frameWidth / grid.pxPerSourceSec;
        return std::clamp(int(std::floor(srcSec / in.sourceDuration * in.frameCount)), 0, std::max(0, in.frameCount - 1));
    }
    return tileIndex % std::max(1, in.frameCount);
}

// Gives the number of the level's step that holds the tile's centre: second 42 at level 3 is
// floor(42 / 8) = 5. Returns -1 when there is nothing precise to ask, which includes a centre past
// the source's end, where the coarse frame is still shown.
double FilmstripTiles::preciseIndexForTile(const Inputs &in, const Grid &grid, int tileIndex)
{
    if (!grid.tilesEnabled)
        return -1;
    const double srcSec = (tileIndex + 0.5) * in.frameWidth / grid.pxPerSourceSec;
    if (srcSec < 0 || srcSec >= in.sourceDuration)
        return -1;
    return std::floor(srcSec / std::pow(2.0, grid.tileLevel));
}

FilmstripTiles::FilmstripTiles(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    ++store().liveStrips;
}

FilmstripTiles::~FilmstripTiles()
{
    // The pictures are read through the engine's providers: none may be in flight once the last
    // strip (and soon the engine) is gone.
    if (--store().liveStrips == 0)
        store().pool.waitForDone();
}

void FilmstripTiles::setSource(QObject *source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_frameLookup = findSourceMethod(source, "filmstripFrameUrl", 3);
    m_tileLookup = findSourceMethod(source, "filmstripTileUrl", 3);
    // With no old tiles to keep addresses from, the next take() asks the new source for all of
    // them.
    m_tiles.clear();
    emit sourceChanged();
    inputChanged();
}

#define TOVEL_STRIP_SETTER(name, member, type, signal)              \
    void FilmstripTiles::name(type value)                           \
    {                                                               \
        if (setInput(this, member, value, &FilmstripTiles::signal)) \
            inputChanged();                                         \
    }
TOVEL_STRIP_SETTER(setFrameCount, m_in.frameCount, int, frameCountChanged)
TOVEL_STRIP_SETTER(setFrameWidth, m_in.frameWidth, int, frameWidthChanged)
TOVEL_STRIP_SETTER(setFrameHeight, m_frameHeight, int, frameHeightChanged)
TOVEL_STRIP_SETTER(setSourcePath, m_sourcePath, const QString &, sourcePathChanged)
TOVEL_STRIP_SETTER(setInPoint, m_in.inPoint, double, inPointChanged)
TOVEL_STRIP_SETTER(setOutPoint, m_in.outPoint, double, outPointChanged)
TOVEL_STRIP_SETTER(setSourceDuration, m_in.sourceDuration, double, sourceDurationChanged)
TOVEL_STRIP_SETTER(setWorldX, m_in.worldX, double, worldXChanged)
TOVEL_STRIP_SETTER(setViewX, m_in.viewX, double, viewXChanged)
TOVEL_STRIP_SETTER(setViewW, m_in.viewW, double, viewWChanged)
TOVEL_STRIP_SETTER(setTileRevision, m_tileRevision, int, tileRevisionChanged)
#undef TOVEL_STRIP_SETTER

void FilmstripTiles::setFilmstripPath(const QString &path)
{
    if (m_in.filmstripPath == path)
        return;
    m_in.filmstripPath = path;
    if (m_firstFrameReady) {
        m_firstFrameReady = false;
        emit firstFrameReadyChanged();
    }
    emit filmstripPathChanged();
    inputChanged();
}

// The grid is laid out when it is read or before the next frame, whichever comes first; a reader
// hears of a change at once, and no reading announces anything (that would loop its binding).
// Whether the first frame is ready is announced before the grid: a reader of both (the placeholder's
// "loading and tiles shown") would otherwise see the new tiles beside the old readiness for a moment
// and make a placeholder that the next signal takes away again.
void FilmstripTiles::inputChanged()
{
    // Set before the signals go out, so that a binding which reads the grid during them gets the
    // new layout.
    m_dirty = true;
    polish();
    emit firstFrameReadyChanged();
    emit gridChanged();
}

void FilmstripTiles::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The height moves no tile, but it takes the same path because take() ends in update().
    if (newGeometry.size() != oldGeometry.size())
        inputChanged();
}

void FilmstripTiles::updatePolish()
{
    take();
    // Pictures that were in the store already cause no pictureArrived(), so readiness and count
    // are checked here too.
    checkFirstFrame();
    countShown();
}

bool FilmstripTiles::firstFrameReady()
{
    take();
    // Once true, the flag is not tested again, even if the picture has since left the cache.
    if (!m_firstFrameReady && !m_tiles.isEmpty()) {
        // The first tile's coarse frame was read already (by this strip or another), or failed.
        const QString &url = m_tiles.first().frameUrl;
        m_firstFrameReady = !url.isEmpty()
                            && store().images.contains(PictureStore::key(url, QSize(m_in.frameWidth, m_frameHeight)));
    }
    return m_firstFrameReady;
}

void FilmstripTiles::checkFirstFrame()
{
    // Read first, because firstFrameReady() sets the flag itself.
    const bool was = m_firstFrameReady;
    if (!was && firstFrameReady())
        emit firstFrameReadyChanged();
}

double FilmstripTiles::stripOriginX() { take(); return m_grid.stripOriginX; }
int FilmstripTiles::totalTiles() { take(); return m_grid.totalTiles; }
int FilmstripTiles::firstVisibleTile() { take(); return m_grid.firstVisibleTile; }
int FilmstripTiles::visibleTileCount() { take(); return m_grid.visibleTileCount; }
int FilmstripTiles::tileLevel() { take(); return m_grid.tileLevel; }

int FilmstripTiles::frameForTile(int tileIndex)
{
    take();
    return frameForTile(m_in, m_grid, tileIndex);
}

QVariantList FilmstripTiles::tiles()
{
    take();
    QVariantList list;
    for (const Tile &tile : std::as_const(m_tiles)) {
        QVariantMap map;
        map.insert(QStringLiteral("index"), tile.index);
        // In the item's coordinates: with an origin of -1000 and frames 120 wide, tile 10 is at
        // 200.
        map.insert(QStringLiteral("x"), m_grid.stripOriginX + double(tile.index) * m_in.frameWidth);
        map.insert(QStringLiteral("frame"), tile.frame);
        map.insert(QStringLiteral("frameUrl"), tile.frameUrl);
        map.insert(QStringLiteral("tileUrl"), tile.preciseUrl);
        list.append(map);
    }
    return list;
}

QString FilmstripTiles::askUrl(const SourceMethod &lookup, const QString &path, int a, double b)
{
    if (!m_source || !lookup.isValid())
        return {};
    const QMetaMethod &method = lookup.method;
    // The two lookups are told apart by address, so callers have to pass the member itself, not a
    // copy. For a frame, b is the frame count and goes out as an int; for a precise tile it is the
    // step number and stays a double.
    const bool frame = &lookup == &m_frameLookup;
    QString answer;
    if (lookup.takesVariants) {
        QVariant result;
        method.invoke(m_source, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, path),
                      Q_ARG(QVariant, a), frame ? Q_ARG(QVariant, int(b)) : Q_ARG(QVariant, b));
        answer = result.toString();
    } else if (frame) {
        method.invoke(m_source, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(QString, path),
                      Q_ARG(int, a), Q_ARG(int, int(b)));
    } else {
        method.invoke(m_source, Qt::DirectConnection, Q_RETURN_ARG(QString, answer), Q_ARG(QString, path),
                      Q_ARG(int, a), Q_ARG(double, b));
    }
    return answer;
}

void FilmstripTiles::take()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // These two inputs have no setter and are filled in here, before gridFor() reads them.
    m_in.width = width();
    m_in.precise = !m_sourcePath.isEmpty();
    const Grid grid = gridFor(m_in);
    const bool revised = m_tileRevision != m_askedRevision;
    m_askedRevision = m_tileRevision;

    // The tiles that stay keep what they asked; new ones ask, and all ask again after a revision.
    QHash<int, Tile> kept;
    for (const Tile &tile : std::as_const(m_tiles))
        kept.insert(tile.index, tile);
    const bool sameStrip = m_in.filmstripPath == m_askedStrip && m_in.frameCount == m_askedFrameCount;
    // m_grid is still the previous layout here, which is why it is replaced only after the loop.
    const bool sameSource = m_sourcePath == m_askedSource && grid.tileLevel == m_grid.tileLevel
                            && grid.pxPerSourceSec == m_grid.pxPerSourceSec && grid.tilesEnabled == m_grid.tilesEnabled;
    m_askedStrip = m_in.filmstripPath;
    m_askedFrameCount = m_in.frameCount;
    m_askedSource = m_sourcePath;
    QList<Tile> tiles;
    tiles.reserve(grid.visibleTileCount);
    for (int i = 0; i < grid.visibleTileCount; ++i) {
        const int index = grid.firstVisibleTile + i;
        Tile tile;
        tile.index = index;
        const auto old = kept.constFind(index);
        const int frame = frameForTile(m_in, grid, index);
        tile.frame = frame;
        if (old != kept.cend() && sameStrip && frame == old->frame)
            tile.frameUrl = old->frameUrl;
        else
            tile.frameUrl = askUrl(m_frameLookup, m_in.filmstripPath, frame, m_in.frameCount);
        // preciseAsked also covers an empty answer: the tile is not asked again on every scroll,
        // only after a revision or a change of source or scale.
        if (old != kept.cend() && sameSource && !revised && old->preciseAsked) {
            tile.preciseUrl = old->preciseUrl;
            tile.preciseAsked = true;
        } else {
            const double precise = preciseIndexForTile(m_in, grid, index);
            tile.preciseAsked = true;
            if (precise >= 0)
                tile.preciseUrl = askUrl(m_tileLookup, m_sourcePath, grid.tileLevel, precise);
        }
        // Kept tiles come through here as well, since their pictures may have dropped out of the
        // cache in the meantime.
        want(tile.frameUrl);
        want(tile.preciseUrl);
        tiles.append(tile);
    }
    m_grid = grid;
    m_tiles = std::move(tiles);
    update();
}

void FilmstripTiles::want(const QString &url)
{
    if (url.isEmpty())
        return;
    const QSize size(m_in.frameWidth, m_frameHeight);
    const QString key = PictureStore::key(url, size);
    PictureStore &s = store();
    // A failed read is stored as a null image and counts as present, so it is not tried again
    // while it stays in the cache.
    if (s.images.contains(key))
        return;
    QList<QPointer<FilmstripTiles>> &waiting = s.waiting[key];
    // Has to be read before this strip is added, or the list would never look empty and no read
    // would start.
    const bool queued = !waiting.isEmpty();
    if (!waiting.contains(this))
        waiting.append(this);
    if (queued)
        return;
    const QUrl address(url);
    QQuickImageProvider *provider = nullptr;
    if (address.scheme() == QLatin1String("image")) {
        // The engine is consulted here, on the strip's own thread; the worker gets only the
        // provider pointer and copies of the values.
        QQmlEngine *engine = qmlEngine(this);
        auto *base = engine ? engine->imageProvider(address.host()) : nullptr;
        provider = dynamic_cast<QQuickImageProvider *>(base);
        if (!provider || provider->imageType() != QQmlImageProviderBase::Image) {
            // Without this the leftover entry would look like a read under way, and later calls
            // for the key would wait for nothing.
            s.waiting.remove(key);
            return;
        }
    }
    s.pool.start([provider, address, size, key]() {
        const QImage image = readPicture(provider, address, size);
        // The store has no lock. The worker therefore only reads the picture, and the queued call
        // changes the cache and the waiting list on the application object's thread.
        QMetaObject::invokeMethod(qApp, [image, key]() {
            PictureStore &s = store();
            // The cache takes ownership of the image. A null image has 0 bytes, so its cost is
            // raised to 1 and it still counts towards the limit.
            s.images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
            // The entry is removed before the strips are called, as pictureArrived() can lead back
            // into want() and queue the same key again.
            const QList<QPointer<FilmstripTiles>> waiting = s.waiting.take(key);
            for (const QPointer<FilmstripTiles> &strip : waiting) {
                if (strip)
                    strip->pictureArrived();
            }
        }, Qt::QueuedConnection);
    });
}

void FilmstripTiles::pictureArrived()
{
    take();
    checkFirstFrame();
    countShown();
    // Needed even if take() had nothing to do: the tiles are the same, but one now has a picture.
    update();
}

void FilmstripTiles::countShown()
{
    const QSize size(m_in.frameWidth, m_frameHeight);
    int shown = 0;
    for (const Tile &tile : std::as_const(m_tiles)) {
        if (tile.preciseUrl.isEmpty())
            continue;
        const QImage *image = store().images.object(PictureStore::key(tile.preciseUrl, size));
        // Only precise pictures that were really read count; a failed read does not.
        if (image && !image->isNull())
            ++shown;
    }
    if (shown != m_preciseShown) {
        m_preciseShown = shown;
        emit picturesChanged();
    }
}

QSGNode *FilmstripTiles::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *root = static_cast<RootNode *>(old);
    if (!root)
        root = new RootNode;
    // The image nodes are rebuilt on every call, which is cheap next to the textures; those stay
    // in the root and are used again.
    while (QSGNode *child = root->firstChild()) {
        root->removeChildNode(child);
        delete child;
    }
    QQuickWindow *win = window();
    const QSize size(m_in.frameWidth, m_frameHeight);
    QHash<QString, QSGTexture *> used;
    auto textureFor = [&](const QString &url) -> QSGTexture * {
        if (url.isEmpty() || !win)
            return nullptr;
        const QString key = PictureStore::key(url, size);
        if (QSGTexture *texture = used.value(key))
            return texture;
        // A texture from the last frame is looked for before the cache, so a tile keeps its
        // picture even after the store has dropped the image.
        QSGTexture *texture = root->textures.take(key);
        if (!texture) {
            const QImage *image = store().images.object(key);
            if (!image || image->isNull())
                return nullptr;
            texture = win->createTextureFromImage(*image);
        }
        used.insert(key, texture);
        return texture;
    };
    const double h = height();
    for (const Tile &tile : std::as_const(m_tiles)) {
        const QRectF rect(m_grid.stripOriginX + double(tile.index) * m_in.frameWidth, 0, m_in.frameWidth, h);
        // The coarse frame below, the precise one over it; each cut to cover the tile.
        for (const QString *url : {&tile.frameUrl, &tile.preciseUrl}) {
            QSGTexture *texture = textureFor(*url);
            if (!texture || rect.width() <= 0 || h <= 0)
                continue;
            const QSizeF t = texture->textureSize();
            // The larger ratio makes the picture cover the tile. For a 160x90 picture in a 120x90
            // tile the scale is 1, the cut 120x90, and the source rectangle starts 20 px in, so
            // both sides lose the same amount.
            const double scale = std::max(rect.width() / t.width(), h / t.height());
            const QSizeF cut(rect.width() / scale, h / scale);
            QSGImageNode *node = win->createImageNode();
            node->setTexture(texture);
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
            node->setRect(rect);
            node->setSourceRect(QRectF(QPointF((t.width() - cut.width()) / 2, (t.height() - cut.height()) / 2), cut));
            root->appendChildNode(node);
        }
    }
    // What is left here was not used in this frame. The nodes that borrowed these textures were
    // deleted at the top, so nothing points to them any more.
    qDeleteAll(root->textures);
    root->textures = used;
    return root;
}
