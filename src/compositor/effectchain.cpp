/*
 * Runs a clip's effects over its picture in batches: neighbouring GPU packages collect into one
 * list and neighbouring FFmpeg effects into another, and an effect of the other kind first runs
 * what has been collected. The FFmpeg text comes from the catalogue's filter descriptions, and the
 * graph built from it is either kept in a mutex-guarded store shared by the process or freed after
 * the call. The time-echo blend tries the GPU first and falls back to QPainter. A graph that
 * cannot be opened leaves the picture as it was.
 */
#include "compositor/effectchain.h"

#include "ai/faceuniforms.h"
#include "compositor/effectcatalog.h"
#include "compositor/gpucompositor.h"
#include "compositor/gpueffectexecutor.h"
#include "compositor/libavfiltergraph.h"
#include "model/keyframetrack.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Filter graphs kept between frames, by scope and place in the chain. A graph is taken out while it
// runs, so that two compositors rendering one clip at once (preview and export) never share one:
// the second builds its own, and whichever comes back last is kept.
class KeptGraphs {
public:
    // Counts only graphs at rest in the store; those taken out and running come on top of it.
    static constexpr int maxGraphs = 64;

    // Null both for an unknown key and for one whose graph is out running; the caller builds a new
    // graph in either case.
    std::unique_ptr<LibavFilterGraph> take(const QString &key)
    {
        QMutexLocker locker(&m_mutex);
        auto it = m_graphs.find(key);
        if (it == m_graphs.end())
            return nullptr;
        std::unique_ptr<LibavFilterGraph> graph = std::move(it->second.graph);
        m_graphs.erase(it);
        return graph;
    }

    void give(const QString &key, std::unique_ptr<LibavFilterGraph> graph)
    {
        std::unique_ptr<LibavFilterGraph> dropped;
        QMutexLocker locker(&m_mutex);
        // Giving back a key that is already present does not grow the map, so it evicts nothing;
        // with 64 graphs kept, only a 65th key does.
        if (!m_graphs.count(key) && m_graphs.size() >= size_t(maxGraphs)) {
            // The graph used longest ago goes (freed below, outside the lock).
            auto oldest = m_graphs.begin();
            for (auto it = m_graphs.begin(); it != m_graphs.end(); ++it) {
                if (it->second.lastUse < oldest->second.lastUse)
                    oldest = it;
            }
            dropped = std::move(oldest->second.graph);
            m_graphs.erase(oldest);
        }
        Entry &entry = m_graphs[key];
        // After an eviction the key is new and its entry empty. Otherwise a graph that another
        // thread gave back under this key may sit here, and it is moved out so that the assignment
        // below does not free it under the lock.
        if (!dropped)
            dropped = std::move(entry.graph);
        entry.graph = std::move(graph);
        // A counter instead of a clock time: it grows with each give() under the lock, so no two
        // entries share a value and the smallest is the oldest.
        entry.lastUse = ++m_clock;
        locker.unlock();
    }

private:
    struct Entry {
        std::unique_ptr<LibavFilterGraph> graph;
        quint64 lastUse = 0;
    };
    QMutex m_mutex;
    std::map<QString, Entry> m_graphs;
    quint64 m_clock = 0;
};

KeptGraphs &keptGraphs()
{
    static KeptGraphs graphs;
    return graphs;
}

QImage runKeptLibavFilter(const QImage &image, const QString &graphText, const QString &key)
{
    if (image.isNull() || graphText.isEmpty())
        return image;
    std::unique_ptr<LibavFilterGraph> graph = keptGraphs().take(key);
    // A graph is opened for one text and one picture size, so both must match. A parameter change
    // that alters the text therefore starts a fresh graph without the state of earlier frames.
    if (!graph || graph->graphText() != graphText || graph->inputSize() != image.size()) {
        graph = std::make_unique<LibavFilterGraph>();
        // The graph that failed to open is freed here and not kept, so the next call tries again.
        if (!graph->open(graphText, image.size()))
            return image;
    }
    const QImage result = graph->filter(image);
    keptGraphs().give(key, std::move(graph));
    return result;
}

} // namespace

QImage applyEffectChain(const QImage &image, const QList<tovel::EffectInstance> &effects, qint64 timeUs,
                        const QList<FaceLandmarks> &faces, const QString &graphScope)
{
    if (image.isNull() || effects.isEmpty())
        return image;

    QImage current = image;
    // At most one of the two is non-empty at any time, so the order of the effects is kept.
    QList<GpuEffectExecutor::ChainStep> gpuSteps;
    QList<tovel::EffectInstance> libavEffects;
    // Numbers the FFmpeg runs of this chain. Two runs with a GPU effect between them get numbers 0
    // and 1, and so each has its own kept graph.
    int libavRun = 0;

    auto flushGpuSteps = [&] {
        if (gpuSteps.isEmpty())
            return;
        current = GpuEffectExecutor::instance()->applyChain(gpuSteps, current, timeUs);
        gpuSteps.clear();
    };
    auto runLibavEffect = [&] {
        if (libavEffects.isEmpty())
            return;
        const QString text = libavFilterGraphText(libavEffects);
        if (!text.isEmpty()) {
            // The separator keeps scope and run number apart: without it, scope "a1" with run 0
            // and scope "a" with run 10 would both give "a10".
            current = graphScope.isEmpty()
                          ? runLibavFilter(current, text)
                          : runKeptLibavFilter(current, text, graphScope + QLatin1Char('\x1f') + QString::number(libavRun));
            ++libavRun;
        }
        libavEffects.clear();
    };

    for (const tovel::EffectInstance &effect : effects) {
        const std::shared_ptr<const EffectPackage> package =
            effect.catalogId.isEmpty() ? nullptr : EffectCatalog::find(effect.catalogId);
        if (package && package->id == QLatin1String("time_echo"))
            continue; // blended by the compositor before the chain
        // The GPU steps collected so far come earlier in the stack, so their result must be in
        // current before an FFmpeg run starts from it.
        if (!package || (!package->gpu && !package->compositorOnly)) {
            flushGpuSteps();
            libavEffects.append(effect);
            continue;
        }
        // Skipped before runLibavEffect() is reached, so FFmpeg effects on either side of a
        // passed-over package still share one graph.
        if (!package->gpu || !package->pipeline.valid)
            continue;
        runLibavEffect();
        QVariantMap params = EffectCatalog::parameterValues(effect, *package);
        if (package->requiresFace)
            applyFaceUniforms(params, faces);
        // The pipeline pointer shares ownership of the whole package, which keeps the pipeline
        // alive until the steps have run even if the catalogue is reloaded meanwhile.
        gpuSteps.append({package->id, std::shared_ptr<const EffectPipeline>(package, &package->pipeline), params});
    }
    // At most one of the two still holds anything, so either order of these calls gives the same
    // picture.
    flushGpuSteps();
    runLibavEffect();
    return current;
}

QImage blendTimeEchoFrames(const QList<QImage> &frames, double decay, int blendMode)
{
    if (frames.isEmpty())
        return QImage();
    if (GpuCompositor::isAvailable()) {
        // Unknown modes become 0 here, matching the source-over fallback of the CPU blend.
        const int mode = blendMode == 1 || blendMode == 2 ? blendMode : 0;
        QImage blended = GpuEffectExecutor::instance()->blendTimeEcho(frames, decay, mode);
        if (!blended.isNull())
            return blended;
    }
    return blendTimeEchoFramesOnCpu(frames, decay, blendMode);
}

QImage blendTimeEchoFramesOnCpu(const QList<QImage> &frames, double decay, int blendMode)
{
    const double base = std::clamp(decay, 0.0, 1.0);
    const QPainter::CompositionMode composition = blendMode == 1   ? QPainter::CompositionMode_Plus
                                                  : blendMode == 2 ? QPainter::CompositionMode_Screen
                                                                   : QPainter::CompositionMode_SourceOver;
    QImage accumulator;
    // Walks from the oldest frame to the current one. With decay 0.5 and three frames, frame 2 is
    // the base, frame 1 is drawn at 0.5 and frame 0 at 1.0.
    for (qsizetype i = frames.size() - 1; i >= 0; --i) {
        const QImage frame = frames.at(i).convertToFormat(QImage::Format_RGBA8888);
        if (frame.isNull())
            continue;
        const double weight = i == 0 ? 1.0 : std::pow(base, double(i));
        // With decay 0 this drops every frame but the current one; the negated test also drops a
        // weight that is not a number.
        if (!(weight > 0.0))
            continue;
        if (accumulator.isNull()) {
            // The oldest frame kept is the base, at full strength whatever its weight.
            accumulator = frame;
            continue;
        }
        if (frame.size() != accumulator.size())
            continue;
        QPainter painter(&accumulator);
        painter.setCompositionMode(composition);
        painter.setOpacity(std::min(weight, 1.0));
        painter.drawImage(0, 0, frame);
    }
    return accumulator;
}

int timeEchoBlendMode(const QString &text)
{
    const QString mode = text.trimmed().toLower();
    if (mode == QLatin1String("add"))
        return 1;
    if (mode == QLatin1String("screen"))
        return 2;
    return 0;
}

tovel::EffectInstance evaluatedAt(const tovel::EffectInstance &effect, qint64 timeUs)
{
    tovel::EffectInstance evaluated = effect;
    for (auto it = effect.paramKeyframes.constBegin(); it != effect.paramKeyframes.constEnd(); ++it) {
        // A track without keyframes has no value to give, so the effect's plain parameter stays.
        if (!it.value().keyframes.isEmpty())
            evaluated.parameters.insert(it.key(), tovel::evaluateKeyframeTrack(it.value(), timeUs));
    }
    return evaluated;
}

bool runsAsFfmpegFilter(const tovel::EffectInstance &effect)
{
    return !EffectCatalog::libavFilterSpec(effect, nullptr).isEmpty();
}

QString libavFilterGraphText(const QList<tovel::EffectInstance> &effects)
{
    QStringList descriptions;
    for (const tovel::EffectInstance &effect : effects) {
        const QString description = EffectCatalog::libavFilterSpec(effect, nullptr);
        if (!description.isEmpty())
            descriptions.append(description);
    }
    if (descriptions.isEmpty())
        return QString();
    // The closing format filter makes the graph put out RGBA, whatever pixel format the last
    // effect's filter produced.
    return QStringLiteral("[in] %1,format=rgba [out]").arg(descriptions.join(QLatin1Char(',')));
}

QImage runLibavFilter(const QImage &image, const QString &graphText)
{
    if (image.isNull() || graphText.isEmpty())
        return image;
    LibavFilterGraph graph;
    if (!graph.open(graphText, image.size()))
        return image;
    return graph.filter(image);
}
