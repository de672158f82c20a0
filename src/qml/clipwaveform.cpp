/*
 * Turns a window of a clip's source into peaks and the peaks into triangles. Setters mark the
 * inputs dirty; take() then works out the slice, asks the source through fetch() if the request or
 * revision differs, and stores slice and peaks together. updatePaintNode() reads that stored pair
 * and rebuilds the vertices only when m_geometryDirty is set. The getters call take() first, so
 * reading a property can itself call the source.
 */
#include "clipwaveform.h"
#include "qml/inputsetter.h"
#include "qml/sourcemethod.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>
#include <cmath>

// Both edges snap to multiples of windowStep, so most small scrolls give the same slice and no new
// request. With worldX 100, viewX 1000, viewW 800 and a body of 5000, the left edge is floor(644 /
// 256) * 256 = 512, the right edge ceil(1956 / 256) * 256 = 2048, and the width 1536.
ClipWaveform::Slice ClipWaveform::sliceFor(double bodyWidth, double worldX, double viewX, double viewW)
{
    const double left = std::max(0.0, std::floor((viewX - worldX - windowStep) / windowStep) * windowStep);
    const double right = viewW <= 0
        ? bodyWidth
        : std::min(bodyWidth, std::ceil((viewX - worldX + viewW + windowStep) / windowStep) * windowStep);
    Slice slice;
    slice.x = left;
    // A view past the end of the body makes right less than left; the width is then 1, not
    // negative.
    slice.width = std::max(1.0, std::min(maxSliceWidth, std::floor(right - left)));
    return slice;
}

QList<QRectF> ClipWaveform::barsFor(const QList<float> &peaks, double width, double height)
{
    QList<QRectF> bars;
    const qsizetype n = peaks.size();
    if (n == 0)
        return bars;
    const double mid = height / 2;
    const qsizetype w = std::max<qsizetype>(1, qsizetype(std::floor(width)));
    bars.reserve(w);
    for (qsizetype x = 0; x < w; ++x) {
        // Integer bounds share out the peaks with no gap: 10 peaks over 4 columns give 0-2, 2-5,
        // 5-7 and 7-10, the end excluded. With fewer peaks than columns a range can be empty, and
        // the next line widens it to one peak, so neighbouring columns repeat it.
        const qsizetype i0 = x * n / w;
        qsizetype i1 = (x + 1) * n / w;
        if (i1 <= i0)
            i1 = std::min(n, i0 + 1);
        float peak = 0;
        for (qsizetype i = i0; i < i1; ++i)
            peak = std::max(peak, peaks[i]);
        // At height 40 a peak of 1 gives amp 18, a bar from 2 to 38.
        const double amp = peak * mid * 0.9;
        if (amp > 0.5)
            bars.append(QRectF(double(x), mid - amp, 1, 2 * amp));
    }
    return bars;
}

ClipWaveform::ClipWaveform(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void ClipWaveform::setSource(QObject *source)
{
    if (m_source == source)
        return;
    m_source = source;
    m_lookup = findSourceMethod(source, "waveformPeaksRange", 4);
    // Forgets the last request, so that an unchanged slice is still asked of the new source.
    m_asked = Request();
    emit sourceChanged();
    inputChanged();
}

// Each setter made here marks the layout stale only when setInput() returns true.
#define TOVEL_WAVEFORM_SETTER(name, member, type, signal)         \
    void ClipWaveform::name(type value)                           \
    {                                                             \
        if (setInput(this, member, value, &ClipWaveform::signal)) \
            inputChanged();                                       \
    }
TOVEL_WAVEFORM_SETTER(setPath, m_path, const QString &, pathChanged)
TOVEL_WAVEFORM_SETTER(setInPoint, m_inPoint, double, inPointChanged)
TOVEL_WAVEFORM_SETTER(setOutPoint, m_outPoint, double, outPointChanged)
TOVEL_WAVEFORM_SETTER(setWorldX, m_worldX, double, worldXChanged)
TOVEL_WAVEFORM_SETTER(setViewX, m_viewX, double, viewXChanged)
TOVEL_WAVEFORM_SETTER(setViewW, m_viewW, double, viewWChanged)
TOVEL_WAVEFORM_SETTER(setRevision, m_revision, int, revisionChanged)
#undef TOVEL_WAVEFORM_SETTER

void ClipWaveform::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    inputChanged();
}

void ClipWaveform::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    // The colour touches the material alone, so no slice is worked out and no peaks are asked.
    update();
}

// The slice is laid out when it is read or before the next frame, whichever comes first; a reader
// hears of a change at once, and no reading announces anything (that would loop its binding).
void ClipWaveform::inputChanged()
{
    m_dirty = true;
    // This only schedules updatePolish(), so a row of setters ends in one take() unless a reader
    // comes in between.
    polish();
    emit sliceChanged();
}

void ClipWaveform::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The peaks do not depend on the height, so new vertices are enough; a new width changes the
    // seconds per pixel and with it the request.
    if (newGeometry.height() != oldGeometry.height()) {
        m_geometryDirty = true;
        update();
    }
    if (newGeometry.width() != oldGeometry.width())
        inputChanged();
}

void ClipWaveform::updatePolish()
{
    take();
}

double ClipWaveform::sliceX()
{
    take();
    return m_slice.x;
}

double ClipWaveform::sliceWidth()
{
    take();
    return m_slice.width;
}

QList<float> ClipWaveform::peaks()
{
    take();
    return m_peaks;
}

QVariantList ClipWaveform::bars()
{
    take();
    QVariantList list;
    // barsFor() counts columns from the slice's left edge, so the bars are moved by slice.x.
    for (const QRectF &bar : barsFor(m_peaks, m_slice.width, height()))
        list.append(bar.translated(m_slice.x, 0));
    return list;
}

void ClipWaveform::take()
{
    if (!m_dirty)
        return;
    // Cleared before the source is called: a getter read from within that call returns the stored
    // values and does not start a second request.
    m_dirty = false;
    const Slice slice = sliceFor(width(), m_worldX, m_viewX, m_viewW);
    const double span = m_outPoint - m_inPoint;
    // Seconds of source per pixel, or 0 when the width or the span is empty, which leaves the
    // request empty. Source seconds 2 to 12 over 2000 px give 0.005, so a slice at 512 of width
    // 1536 asks from 4.56 for 7.68 seconds in 1536 buckets.
    const double perPx = width() > 0 && span > 0 ? span / width() : 0;
    // Away from the view nothing is asked and nothing drawn.
    Request request;
    if (m_active && !m_path.isEmpty() && perPx > 0) {
        request.path = m_path;
        request.start = m_inPoint + slice.x * perPx;
        request.duration = slice.width * perPx;
        request.buckets = int(std::ceil(slice.width));
    }
    QList<float> peaks = m_peaks;
    // Going inactive also lands here: the empty request differs from the last one and clears the
    // peaks without a call.
    if (!(request == m_asked) || m_revision != m_askedRevision) {
        m_asked = request;
        m_askedRevision = m_revision;
        peaks = request.path.isEmpty() ? QList<float>() : fetch(request);
    }
    const bool sliceMoved = slice.x != m_slice.x || slice.width != m_slice.width;
    // A refresh that brings the same values draws nothing anew.
    if (!sliceMoved && peaks == m_peaks && !m_geometryDirty)
        return;
    m_slice = slice;
    m_peaks = std::move(peaks);
    m_geometryDirty = true;
    update();
}

QList<float> ClipWaveform::fetch(const Request &request)
{
    if (!m_source || !m_lookup.isValid())
        return {};
    QVariant answer;
    bool ok = false;
    if (m_lookup.takesVariants) {
        ok = m_lookup.method.invoke(m_source, Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer),
                             Q_ARG(QVariant, request.path), Q_ARG(QVariant, request.start),
                             Q_ARG(QVariant, request.duration), Q_ARG(QVariant, request.buckets));
    } else {
        QVariantList list;
        // The return value is needed at once, hence the direct call, and the argument types have
        // to match the method's signature or invoke() fails.
        ok = m_lookup.method.invoke(m_source, Qt::DirectConnection, Q_RETURN_ARG(QVariantList, list),
                             Q_ARG(QString, request.path), Q_ARG(double, request.start),
                             Q_ARG(double, request.duration), Q_ARG(int, request.buckets));
        answer = list;
    }
    if (!ok)
        return {};
    const QVariantList values = answer.toList();
    QList<float> peaks;
    peaks.reserve(values.size());
    for (const QVariant &value : values)
        peaks.append(value.toFloat());
    return peaks;
}

// The scene graph calls this while the GUI thread is blocked, so the members can be read without a
// lock.
QSGNode *ClipWaveform::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const QList<QRectF> bars = barsFor(m_peaks, m_slice.width, height());
    if (bars.isEmpty()) {
        delete old;
        m_geometryDirty = false;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With both ownership flags set, deleting the node also frees its geometry and material.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGFlatColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new node holds no vertices, so it is filled even if the peaks are unchanged.
        m_geometryDirty = true;
    }
    auto *material = static_cast<QSGFlatColorMaterial *>(node->material());
    if (material->color() != m_color) {
        material->setColor(m_color);
        node->markDirty(QSGNode::DirtyMaterial);
    }
    if (m_geometryDirty) {
        QSGGeometry *geometry = node->geometry();
        // Two triangles of three vertices per bar.
        geometry->allocate(int(bars.size()) * 6);
        QSGGeometry::Point2D *v = geometry->vertexDataAsPoint2D();
        const float x0 = float(m_slice.x);
        for (const QRectF &bar : bars) {
            const float l = x0 + float(bar.left()), r = x0 + float(bar.right());
            const float t = float(bar.top()), b = float(bar.bottom());
            v[0].set(l, t); v[1].set(r, t); v[2].set(l, b);
            v[3].set(r, t); v[4].set(r, b); v[5].set(l, b);
            v += 6;
        }
        node->markDirty(QSGNode::DirtyGeometry);
        m_geometryDirty = false;
    }
    return node;
}
