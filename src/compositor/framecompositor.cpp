/*
 * Turns the project at one moment into a GpuScene and has GpuCompositor draw it. render and
 * renderToTexture both go through buildScene, which gets the media readers ready, prefetches
 * frames and then lets buildSceneItems walk the tracks from the bottom up. Clips become layers
 * through clipLayer, or one layer per text unit through textUnitItems; a transition pairs two
 * layers in one item. Effects that run as FFmpeg filters are applied to the picture on the CPU,
 * and the rest travel with the layer. Times are in microseconds, either on the timeline or local,
 * counted from the clip's start.
 */
#include "compositor/framecompositor.h"


#include "compositor/clipimage.h"
#include "compositor/clipmaskraster.h"
#include "compositor/clipsourcetime.h"
#include "compositor/effectcatalog.h"
#include "compositor/effectchain.h"
#include "compositor/gpucompositor.h"
#include "compositor/packageparameter.h"
#include "compositor/transitioncatalog.h"
#include "graphics/styledtextrenderer.h"
#include "graphics/textanimation.h"
#include "model/keyframetrack.h"
#include "model/subtitlecues.h"
#include "model/timelineedits.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kTimeEchoId = QStringLiteral("time_echo");
const QString kTextBlurId = QStringLiteral("builtin.effects.gaussian_blur");

// The end is exclusive: of two clips that meet at 2 s, only the second is active at exactly 2 s.
bool isActiveAt(const tovel::Clip &clip, tovel::TimeUs t)
{
    return clip.timelineStartUs <= t && t < clip.timelineStartUs + clip.timelineDurationUs;
}

// A clip's placement in project pixels at its local time: keyframed when animated, else the whole
// canvas unturned.
struct Placement {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0;
};

// A single keyframe is enough to replace the fallback.
double keyedOr(const tovel::KeyframeTrack &track, tovel::TimeUs local, double fallback)
{
    return track.keyframes.isEmpty() ? fallback : tovel::evaluateKeyframeTrack(track, local);
}

// Each property falls back by itself, so a clip that animates only x keeps the full canvas size.
// The result is not scaled to the render size: callers multiply the lengths by the render scale (x
// = 100 at scale 0.5 lands at 50) and leave the rotation alone.
Placement placementAt(const tovel::Clip &clip, tovel::TimeUs local, int projectWidth, int projectHeight)
{
    Placement p;
    p.x = keyedOr(clip.x, local, 0.0);
    p.y = keyedOr(clip.y, local, 0.0);
    p.width = keyedOr(clip.width, local, projectWidth);
    p.height = keyedOr(clip.height, local, projectHeight);
    p.rotation = keyedOr(clip.rotation, local, 0.0);
    return p;
}

// Moves a text picture by the animation's offset and scales it about its centre.
QRectF animatedRect(const QRectF &rect, const tovel::TextAnimState &anim)
{
    QRectF moved = rect.translated(anim.offsetX, anim.offsetY);
    if (!qFuzzyCompare(anim.scale, 1.0)) {
        // setSize keeps the top left corner, so the centre is saved and put back. A 100 by 40
        // picture at 0,0 moved by 10,0 and scaled by 0.5 has its centre at 60,20 and ends as 50 by
        // 20 at 35,10.
        const QPointF centre = moved.center();
        moved.setSize(moved.size() * anim.scale);
        moved.moveCenter(centre);
    }
    return moved;
}

void appendTextBlur(QList<tovel::EffectInstance> &effects, double blur)
{
    // Written as a negation so that NaN is turned away too, along with blurs of half a pixel or
    // less.
    if (!(blur > 0.5))
        return;
    tovel::EffectInstance instance;
    instance.catalogId = kTextBlurId;
    instance.parameters.insert(QStringLiteral("u_blurRadius"), blur);
    effects.append(instance);
}

// Expects x within 0 to 1; clipOpacityAt clamps it first. At x = 0.25 Smooth gives 0.0625 * 2.5 =
// 0.156, and at x = 0.5 EqualPower gives 0.707, so that two crossing fades keep a constant sum of
// squares.
double shapedFade(double x, tovel::FadeCurve curve)
{
    switch (curve) {
    case tovel::FadeCurve::Smooth:
        return x * x * (3.0 - 2.0 * x);
    case tovel::FadeCurve::EqualPower:
        return std::sin(x * M_PI / 2.0);
    case tovel::FadeCurve::Linear:
    default:
        return x;
    }
}

// Block animations move the text as one picture and stay with clipLayer; only smaller units need a
// layer each.
bool animatesPerUnit(const tovel::TextAnimation &animation)
{
    return animation.kind != tovel::TextAnimKind::none && animation.unit != tovel::TextAnimUnit::block;
}

bool hasFilterEffect(const QList<tovel::EffectInstance> &effects)
{
    return std::any_of(effects.cbegin(), effects.cend(), runsAsFfmpegFilter);
}

// FFmpeg filters run on the CPU: the layer's effects up to the last of them go through the effect
// chain here (the GPU effects among them too, so that the stacked order holds), and those after it
// stay with the layer for the GPU. The layer's own graph scope keeps its filters' state apart from
// the background's picture of the same clip.
void applyFilterEffects(GpuLayer &layer, const tovel::Clip &clip, tovel::TimeUs t, const QString &graphScope)
{
    // Counts back from the end to the last FFmpeg filter. For GPU effect A, filter B, GPU effect C
    // the count stops at 2: A and B run here and C stays with the layer. Without a filter it
    // reaches 0 and the layer is left as it is, which is also how layers holding planes pass
    // through, since clipLayer takes planes only when there is no filter.
    qsizetype count = layer.effects.size();
    while (count > 0 && !runsAsFfmpegFilter(layer.effects.at(count - 1)))
        --count;
    if (count == 0 || layer.image.isNull())
        return;
    const QList<tovel::EffectInstance> filtered = layer.effects.first(count);
    layer.image = applyEffectChain(layer.image, filtered, t - clip.timelineStartUs, clipFacesAt(clip, filtered, t),
                                   graphScope);
    // Exactly the effects that were run are taken off, so none is applied a second time on the
    // GPU.
    layer.effects.remove(0, count);
}

} // namespace

QImage FrameCompositor::render(tovel::TimeUs timeUs)
{
    GpuScene scene;
    int width = 0;
    int height = 0;
    double scale = 1.0;
    if (!buildScene(timeUs, RenderOptions(), &scene, &width, &height, &scale))
        return QImage();
    return GpuCompositor::render(scene);
}

GpuFrameTexture FrameCompositor::renderToTexture(tovel::TimeUs timeUs, const RenderOptions &options)
{
    // Asked before the scene is built, so that no frame is decoded for a picture that cannot be
    // drawn.
    if (!GpuCompositor::isAvailable())
        return GpuFrameTexture();
    GpuScene scene;
    int width = 0;
    int height = 0;
    double scale = 1.0;
    if (!buildScene(timeUs, options, &scene, &width, &height, &scale))
        return GpuFrameTexture();
    return GpuCompositor::renderToTexture(scene);
}

// Returns false only when there is no project. Each output pointer may be null; with a null scene
// the readers are still opened and the frames prefetched, but no items are built.
bool FrameCompositor::buildScene(tovel::TimeUs timeUs, const RenderOptions &options, GpuScene *scene, int *width,
                                 int *height, double *scale)
{
    if (!project)
        return false;
    // A 1920 by 1080 project at scale 0.25 renders at 480 by 270, and a request for 0.05 is raised
    // to 0.1. The max keeps a tiny project at one pixel or more per side.
    const double s = std::clamp(options.scale, 0.1, 1.0);
    const int W = std::max(1, int(std::lround(project->width * s)));
    const int H = std::max(1, int(std::lround(project->height * s)));

    ClipReaderRegistry &readers = ClipReaderRegistry::instance();
    const MediaPaths paths = mediaPathsAt(timeUs);
    // The files are opened before frames are requested from them. The requests carry the same
    // source times and sizes that clipLayer uses when it decodes later in this call.
    readers.ensureReaders(paths.video, paths.audio);
    readers.setReadAheadUs(options.readAheadUs);
    readers.prefetchVideoNv12(frameRequestsAt(timeUs, W, H));
    if (options.readAheadUs > 0) {
        // The clips that come within the read-ahead have their files opened and their first frame
        // decoded before the playback reaches them, so that a cut does not wait for a file to open.
        const QList<VideoFrameRequest> upcoming = upcomingFrameRequests(timeUs, options.readAheadUs, W, H);
        // A set, because several upcoming clips may be cut from the same file.
        QSet<QString> upcomingPaths;
        for (const VideoFrameRequest &request : upcoming)
            upcomingPaths.insert(request.path);
        readers.ensureReaders(upcomingPaths, {});
        readers.prefetchVideoNv12(upcoming);
    }

    // These are the values actually used after clamping and rounding, which can differ from what
    // the options asked for.
    if (width)
        *width = W;
    if (height)
        *height = H;
    if (scale)
        *scale = s;
    if (scene)
        *scene = buildSceneItems(timeUs, W, H, s, options);
    return true;
}

// Collects the files that must be open at t. Hidden tracks contribute nothing, neither picture nor
// sound.
FrameCompositor::MediaPaths FrameCompositor::mediaPathsAt(tovel::TimeUs t) const
{
    MediaPaths paths;
    if (!project)
        return paths;
    for (const tovel::Track &track : project->tracks) {
        if (track.hidden)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            if (!isActiveAt(clip, t))
                continue;
            // Checked before the clip's own path, because a matte is needed even for clips without
            // a media file, such as text and shapes.
            if (clip.mask.shape == tovel::MaskShape::Matte && !clip.mask.mattePath.isEmpty())
                paths.video.insert(clip.mask.mattePath);
            if (clip.path.isEmpty() || clip.type == tovel::ClipType::Shape)
                continue;
            if ((track.type == tovel::TrackType::Video || track.type == tovel::TrackType::Shape)
                && clip.type != tovel::ClipType::Text)
                paths.video.insert(clip.path);
            // A video clip is listed in both sets, as its file supplies picture and sound; an
            // image on a video track is listed for its picture only.
            if (track.type == tovel::TrackType::Audio
                || (track.type == tovel::TrackType::Video && clip.type == tovel::ClipType::Video))
                paths.audio.insert(clip.path);
        }
    }
    return paths;
}

QList<VideoFrameRequest> FrameCompositor::frameRequestsAt(tovel::TimeUs t, int width, int height) const
{
    QList<VideoFrameRequest> requests;
    if (!project)
        return requests;
    for (const tovel::Track &track : project->tracks) {
        if (track.hidden || track.type == tovel::TrackType::Audio)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            if (!isActiveAt(clip, t))
                continue;
            // The matte has its own time line, shifted against the clip's source by
            // matteSrcOffsetUs. At source time 5 s with an offset of 2 s, the matte frame at 3 s
            // is wanted; times before its start are held at 0.
            if (clip.mask.shape == tovel::MaskShape::Matte && !clip.mask.mattePath.isEmpty())
                requests.append({clip.mask.mattePath,
                                 std::max<tovel::TimeUs>(0, clipFrameSourceUsAt(clip, t) - clip.mask.matteSrcOffsetUs),
                                 width, height});
            if (clip.type == tovel::ClipType::Video && !clip.path.isEmpty())
                requests.append({clip.path, clipFrameSourceUsAt(clip, t), width, height});
        }
    }
    return requests;
}

// Asks for the first frame of each video clip starting after t and no later than t + withinUs. At
// t = 10 s with a read-ahead of 0.5 s, a clip starting at 10.3 s is included and one at 10.6 s is
// not; one starting at exactly 10 s is already active and belongs to frameRequestsAt.
QList<VideoFrameRequest> FrameCompositor::upcomingFrameRequests(tovel::TimeUs t, tovel::TimeUs withinUs, int width,
                                                                 int height) const
{
    QList<VideoFrameRequest> requests;
    if (!project)
        return requests;
    // Files already in use at t are left out, including those that serve as a matte.
    const QSet<QString> shown = mediaPathsAt(t).video;
    for (const tovel::Track &track : project->tracks) {
        if (track.hidden || track.type == tovel::TrackType::Audio)
            continue;
        for (const tovel::Clip &clip : track.clips) {
            if (clip.type != tovel::ClipType::Video || clip.path.isEmpty() || shown.contains(clip.path)
                || clip.timelineStartUs <= t || clip.timelineStartUs > t + withinUs)
                continue;
            requests.append({clip.path, clipFrameSourceUsAt(clip, clip.timelineStartUs), width, height});
        }
    }
    return requests;
}

// Needs a project: buildScene checks for it, this method does not.
GpuScene FrameCompositor::buildSceneItems(tovel::TimeUs t, int width, int height, double scale,
                                          const RenderOptions &options) const
{
    GpuScene scene;
    scene.canvasSize = QSize(width, height);
    const int frameRate = project->fps;

    const tovel::ProjectBackground &background = project->background;
    // Kind 1 fills the canvas with a blurred picture of a clip, other kinds with a plain colour,
    // black if the colour is not valid.
    if (background.kind != 1) {
        scene.background = background.color.isValid() ? background.color : QColor(Qt::black);
    } else {
        scene.background = Qt::black;
        scene.backgroundKind = 1;
        scene.blurStrength = background.blurStrength;
        // Searches from the bottom track upwards and stops at the first active video or image clip
        // that yields a picture; a clip that cannot be decoded is passed over. If none does, the
        // black set above remains.
        for (qsizetype i = project->tracks.size() - 1; i >= 0 && scene.backgroundImage.isNull(); --i) {
            const tovel::Track &track = project->tracks.at(i);
            if (track.hidden || track.type == tovel::TrackType::Audio)
                continue;
            for (const tovel::Clip &clip : track.clips) {
                if (!isActiveAt(clip, t)
                    || (clip.type != tovel::ClipType::Video && clip.type != tovel::ClipType::Image))
                    continue;
                // -1 sets no limit on echo frames, so the background does not follow
                // options.maxEchoFrames.
                scene.backgroundImage = clipImage(clip, t, width, height, frameRate, -1);
                if (!scene.backgroundImage.isNull())
                    break;
            }
        }
    }

    // The last track first, so that track 0 is drawn on top.
    for (qsizetype i = project->tracks.size() - 1; i >= 0; --i) {
        const tovel::Track &track = project->tracks.at(i);
        if (track.hidden || track.type == tovel::TrackType::Audio)
            continue;

        // Clips drawn as part of a transition are noted here, so that the loop below does not draw
        // them again on their own. If either clip of the transition is not found, nothing is noted
        // and the other is drawn as an ordinary clip.
        QSet<QString> inTransition;
        tovel::TimeUs start = 0;
        tovel::TimeUs end = 0;
        if (const tovel::Transition *transition = tovel::transitionAt(track, t, &start, &end)) {
            const tovel::Clip *outgoing = tovel::findClipInTrack(track, transition->fromClipId);
            const tovel::Clip *incoming = tovel::findClipInTrack(track, transition->toClipId);
            if (outgoing && incoming) {
                GpuScene::Item item;
                item.kind = 1;
                item.blendMode = 0;
                item.from = clipLayer(*outgoing, t, scale, width, height, options.maxEchoFrames);
                item.to = clipLayer(*incoming, t, scale, width, height, options.maxEchoFrames);
                item.progress = tovel::transitionProgress(t, start, end);
                // Counted from the start of the transition, not from that of either clip.
                item.timeUs = t - start;
                const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(transition->kind);
                if (package && package->pipeline.valid) {
                    item.transitionId = QStringLiteral("transition:") + transition->kind;
                    // This pointer aims at the pipeline inside the package but shares ownership of
                    // the whole package, so the pipeline lives as long as the scene item even if
                    // the catalogue lets the package go.
                    item.pipeline = std::shared_ptr<const EffectPipeline>(package, &package->pipeline);
                    item.params = TransitionCatalog::parameterValues(*transition, *package);
                    // Bounding comes before scaling, so that the package's limits are compared
                    // with values in project pixels rather than render pixels.
                    boundParameterValues(&item.params, package->parameters);
                    scalePixelParameters(&item.params, package->parameters, scale);
                }
                scene.items.append(item);
                inTransition.insert(outgoing->id);
                inTransition.insert(incoming->id);
            }
        }

        for (const tovel::Clip &clip : track.clips) {
            if (inTransition.contains(clip.id) || !isActiveAt(clip, t)
                || (!options.hiddenClipId.isEmpty() && clip.id == options.hiddenClipId))
                continue;
            if (clip.type == tovel::ClipType::Text
                && (animatesPerUnit(clip.textStyle.animIn) || animatesPerUnit(clip.textStyle.animOut))) {
                // The whole clip is split by one kind of unit: that of the entry animation if it
                // works per unit, otherwise that of the exit animation.
                const tovel::TextAnimUnit unit = animatesPerUnit(clip.textStyle.animIn) ? clip.textStyle.animIn.unit
                                                                                        : clip.textStyle.animOut.unit;
                scene.items.append(textUnitItems(clip, t, scale, unit));
                continue;
            }
            GpuScene::Item item;
            item.kind = 0;
            item.blendMode = int(clip.blendMode);
            item.layer = clipLayer(clip, t, scale, width, height, options.maxEchoFrames);
            // clipLayer leaves visible unset when there is nothing to draw, and such a layer is
            // dropped here.
            if (item.layer.visible)
                scene.items.append(item);
        }
    }
    return scene;
}

// Builds one clip's layer in render pixels. visible is set only at the very end, so each early
// return hands back a layer that does not count as drawable.
GpuLayer FrameCompositor::clipLayer(const tovel::Clip &clip, tovel::TimeUs t, double s, int width, int height,
                                    int maxEchoFrames) const
{
    GpuLayer layer;
    const tovel::TimeUs local = t - clip.timelineStartUs;
    const Placement place = placementAt(clip, local, project->width, project->height);
    const double w = s * place.width;
    const double h = s * place.height;
    // Boxes of half a render pixel or less are not drawn: one project pixel at scale 0.5 already
    // falls out.
    if (w <= 0.5 || h <= 0.5)
        return layer;
    QRectF rect(s * place.x, s * place.y, w, h);
    const int shapeW = std::max(1, int(std::lround(w)));
    const int shapeH = std::max(1, int(std::lround(h)));
    double opacity = clipOpacityAt(clip, t);

    switch (clip.type) {
    case tovel::ClipType::Text:
    case tovel::ClipType::Subtitle: {
        tovel::StyledTextImage text;
        tovel::TextAnimState anim;
        if (clip.type == tovel::ClipType::Text) {
            text = tovel::renderClipText(clip, rect, s, karaokeWordIndexAt(clip, t));
            anim = tovel::textClipAnimationState(clip, t, rect, s);
        } else {
            // Cue times count from the clip's start, so the lookup takes the local time. Between
            // cues, or on a cue of blanks, there is nothing to draw.
            const tovel::SubtitleCue *cue = tovel::subtitleCueAt(clip.subtitleCues, local);
            if (!cue || cue->text.trimmed().isEmpty())
                return layer;
            // The word lookup needs its three times on one clock: here all are local, while
            // karaokeWordIndexAt passes timeline times. -1 stands for no highlighted word.
            const int word = clip.textStyle.accent.rule == tovel::TextAccentRule::karaoke
                                 ? tovel::subtitleWordIndexAt(cue->text, cue->startUs, cue->endUs, local)
                                 : -1;
            text = tovel::renderStyledText(clip, cue->text, rect, s, word);
            if (text.image.isNull())
                return layer;
            anim = tovel::textCueAnimationState(clip, *cue, t, rect, s);
        }
        layer.image = text.image;
        layer.effects = clipEffectsAt(clip, local, s);
        // The rendered text has a rectangle of its own, which replaces the clip's box before the
        // animation moves it.
        rect = animatedRect(text.rect, anim);
        opacity *= anim.opacity;
        // Added after the clip's own effects, so the animation's blur works on their result.
        appendTextBlur(layer.effects, anim.blur);
        break;
    }
    case tovel::ClipType::Shape:
        layer.image = renderShapeImage(clip, shapeW, shapeH, s);
        layer.effects = clipEffectsAt(clip, local, s);
        break;
    default:
        if (clip.path.isEmpty())
            break;
        layer.effects = clipEffectsAt(clip, local, s);
        // FFmpeg filters take the picture in RGBA, not as planes.
        if (!findTimeEcho(clip.effects) && clip.type == tovel::ClipType::Video && !hasFilterEffect(layer.effects)) {
            // The planes of the video frame go straight to the layer, without a conversion to an
            // image. Time echo is kept out of this branch because its frames are blended as
            // images.
            const Nv12Frame frame =
                ClipReaderRegistry::instance().decodeVideoNv12(clip.path, clipFrameSourceUsAt(clip, t), width, height);
            // The planes are taken only if they are complete: a full-size luma plane plus half as
            // many bytes of chroma, which needs even sides. 1920 by 1080 takes 1920 * (1080 + 540)
            // = 3110400 bytes. The cast makes the product 64-bit on 64-bit systems.
            if (frame.width > 0 && frame.height > 0 && frame.width % 2 == 0 && frame.height % 2 == 0
                && frame.data.size() >= qsizetype(frame.width) * (frame.height + frame.height / 2)) {
                layer.nv12 = frame.data;
                layer.nv12Size = QSize(frame.width, frame.height);
                layer.nv12Range = frame.colorRange;
                layer.nv12Matrix = frame.colorMatrix;
            }
        }
        // The fallback for whatever did not give usable planes: images, time echo, FFmpeg filters,
        // or a frame that failed the test above.
        if (layer.nv12.isEmpty())
            layer.image = layerImage(clip, t, width, height, project->fps, maxEchoFrames);
        break;
    }
    // The prefix sets this graph apart from the one clipImage runs under the bare clip id when the
    // same clip also serves as background.
    applyFilterEffects(layer, clip, t, QStringLiteral("layer:") + clip.id);
    if (layer.nv12.isEmpty() && layer.image.isNull())
        return GpuLayer();

    layer.mask = clip.mask;
    // The feather is a length in canvas pixels, the mask is drawn in render pixels.
    layer.mask.feather *= s;
    if (clip.mask.shape == tovel::MaskShape::Matte && !clip.mask.mattePath.isEmpty()) {
        const QImage matte = ClipReaderRegistry::instance().decodeVideo(
            clip.mask.mattePath, std::max<tovel::TimeUs>(0, clipFrameSourceUsAt(clip, t) - clip.mask.matteSrcOffsetUs),
            width, height);
        // If the matte cannot be decoded, the layer is still drawn, with maskImage left as it was.
        if (!matte.isNull())
            layer.maskImage = matte;
    }
    layer.rect = rect;
    layer.rotation = place.rotation;
    layer.flipH = clip.flipH;
    layer.flipV = clip.flipV;
    layer.opacity = opacity;
    layer.timeUs = local;
    // Must follow applyFilterEffects, so that faces are looked up for the effects still left on
    // the layer; those already run got theirs there.
    layer.faces = clipFacesAt(clip, layer.effects, t);
    layer.visible = true;
    return layer;
}

// Makes one item per visible sprite, all with the clip's blend mode and in the order the text
// renderer returned them.
QList<GpuScene::Item> FrameCompositor::textUnitItems(const tovel::Clip &clip, tovel::TimeUs t, double s,
                                                     tovel::TextAnimUnit unit) const
{
    QList<GpuScene::Item> items;
    const tovel::TimeUs local = t - clip.timelineStartUs;
    const Placement place = placementAt(clip, local, project->width, project->height);
    const double w = s * place.width;
    const double h = s * place.height;
    if (w <= 0.5 || h <= 0.5)
        return items;
    const QRectF rect(s * place.x, s * place.y, w, h);
    const QString text = clip.textContent.isEmpty() ? clip.name : clip.textContent;
    const QList<tovel::TextUnitSprite> sprites =
        tovel::renderStyledTextUnits(clip, text, rect, s, unit, karaokeWordIndexAt(clip, t));
    if (sprites.isEmpty())
        return items;

    const double clipOpacity = clipOpacityAt(clip, t);
    const QList<tovel::EffectInstance> effects = clipEffectsAt(clip, local, s);
    // The animation of a unit depends on how many there are, so the highest count is found before
    // the first unit is animated.
    int unitCount = 0;
    for (const tovel::TextUnitSprite &sprite : sprites)
        unitCount = std::max(unitCount, sprite.unitCount);

    for (const tovel::TextUnitSprite &sprite : sprites) {
        if (sprite.image.isNull())
            continue;
        GpuLayer layer;
        layer.image = sprite.image;
        layer.effects = effects;
        layer.rect = sprite.rect;
        // Index -1 marks a sprite that belongs to no unit: it keeps its rectangle and follows only
        // the clip's own opacity.
        if (sprite.unitIndex == -1) {
            layer.opacity = clipOpacity;
        } else {
            const tovel::TextAnimState anim =
                tovel::textUnitAnimationState(clip, t, sprite.unitIndex, unitCount, rect, s);
            layer.rect = animatedRect(sprite.rect, anim);
            layer.opacity = anim.opacity * clipOpacity;
            // Changes this layer's copy of the list only; the shared effects stay the same for the
            // next sprite.
            appendTextBlur(layer.effects, anim.blur);
            // A unit that has not yet appeared, or has already gone, is skipped before any filter
            // runs for it.
            if (layer.opacity <= 0.001)
                continue;
        }
        // Every unit has a picture of its own size: their filter graphs are not kept.
        applyFilterEffects(layer, clip, t, QString());
        if (layer.image.isNull())
            continue;
        // Each unit turns about its own centre.
        layer.rotation = place.rotation;
        layer.flipH = clip.flipH;
        layer.flipV = clip.flipV;
        layer.timeUs = local;
        layer.faces = clipFacesAt(clip, layer.effects, t);
        layer.visible = true;

        GpuScene::Item item;
        item.kind = 0;
        item.blendMode = int(clip.blendMode);
        item.layer = layer;
        items.append(item);
    }
    return items;
}

// Multiplies the keyframed opacity by the two fades. With linear fades, 0.25 s into a 4 s clip
// with a 1 s fade-in and a keyed opacity of 0.8, the result is 0.25 * 1 * 0.8 = 0.2.
double FrameCompositor::clipOpacityAt(const tovel::Clip &clip, tovel::TimeUs t)
{
    const tovel::TimeUs local = t - clip.timelineStartUs;
    double o = 1.0;
    if (!clip.opacity.keyframes.isEmpty())
        o = std::clamp(tovel::evaluateKeyframeTrack(clip.opacity, local), 0.0, 1.0);
    if (clip.fadeInUs < 1 && clip.fadeOutUs < 1)
        return o;
    const tovel::TimeUs duration = std::max<tovel::TimeUs>(0, clip.timelineDurationUs);
    // Times outside the clip are held at its ends, so neither fade leaves the range 0 to 1.
    const tovel::TimeUs p = std::clamp<tovel::TimeUs>(local, 0, duration);
    const tovel::TimeUs rest = duration - p;
    // The test for a positive length comes first and keeps the division away from zero; outside
    // its fade each factor is 1.
    double in = clip.fadeInUs > 0 && p < clip.fadeInUs ? double(p) / double(clip.fadeInUs) : 1.0;
    double out = clip.fadeOutUs >= 1 && rest < clip.fadeOutUs ? double(rest) / double(clip.fadeOutUs) : 1.0;
    in = shapedFade(std::clamp(in, 0.0, 1.0), clip.fadeCurve);
    out = shapedFade(std::clamp(out, 0.0, 1.0), clip.fadeCurve);
    // Overlapping fades multiply: halfway through a 1 s clip with linear fades of 1 s each, 0.5 *
    // 0.5 leaves 0.25.
    return in * out * o;
}

// Treats the whole clip as one cue lasting from its start to its end on the timeline. Empty text
// content falls back to the clip's name, as in textUnitItems, so that the index refers to the
// words really drawn.
int FrameCompositor::karaokeWordIndexAt(const tovel::Clip &clip, tovel::TimeUs t)
{
    if (clip.textStyle.accent.rule != tovel::TextAccentRule::karaoke)
        return -1;
    const QString text = clip.textContent.isEmpty() ? clip.name : clip.textContent;
    return tovel::subtitleWordIndexAt(text, clip.timelineStartUs, clip.timelineStartUs + clip.timelineDurationUs, t);
}

// Returns the clip's frame before its other effects. Time echo is dealt with here because it needs
// several decoded frames, not just the current picture.
QImage FrameCompositor::layerImage(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH, int frameRate,
                                   int maxEchoFrames) const
{
    if (clip.path.isEmpty())
        return QImage();
    const tovel::EffectInstance *echo = findTimeEcho(clip.effects);
    if (!echo)
        return decodeClipFrame(clip, t, maxW, maxH);

    const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(kTimeEchoId);
    if (!package)
        return QImage();
    const tovel::TimeUs local = t - clip.timelineStartUs;
    // Keyframes are evaluated first, so that the bounds apply to the values of this moment.
    tovel::EffectInstance echoNow = evaluatedAt(*echo, local);
    boundParameterValues(&echoNow.parameters, package->parameters);
    const QVariantMap values = EffectCatalog::parameterValues(echoNow, *package);
    int frames = std::clamp(values.value(QStringLiteral("frames"), 4).toInt(), 1, 10);
    // A negative limit means none; a limit of 0 leaves just the current frame in the list.
    if (maxEchoFrames >= 0)
        frames = std::min(frames, maxEchoFrames);
    const double decay = std::clamp(values.value(QStringLiteral("decay"), 0.55).toDouble(), 0.0, 1.0);
    const int mode = timeEchoBlendMode(values.value(QStringLiteral("blendMode")).toString());
    // One project frame, rounded down: 33333 at 30 frames per second, and the same when the rate
    // is not positive.
    const tovel::TimeUs step = frameRate > 0 ? 1000000 / frameRate : 33333;

    QList<QImage> list;
    const QImage current = decodeClipFrame(clip, t, maxW, maxH);
    if (current.isNull())
        return QImage();
    // The current frame is always first and older ones follow. Without it there is no picture at
    // all, while a missing older frame is merely left out.
    list.append(current);
    for (int k = 1; k <= frames; ++k) {
        // With a step of 33333 and a local time of 80000, the echoes lie at 46667 and 13334; the
        // third would fall at -19999 and ends the loop.
        const tovel::TimeUs earlier = local - k * step;
        // Echoes never reach before the clip's start.
        if (earlier < 0)
            break;
        const QImage frame = decodeClipFrame(clip, clip.timelineStartUs + earlier, maxW, maxH);
        if (!frame.isNull())
            list.append(frame);
    }
    return blendTimeEchoFrames(list, decay, mode);
}

// Gives a finished picture with effects and mask already applied on the CPU, where clipLayer
// leaves the mask and the remaining effects to the GPU. A shape returns before either is applied.
QImage FrameCompositor::clipImage(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH, int frameRate,
                                  int maxEchoFrames) const
{
    if (clip.type == tovel::ClipType::Shape)
        return renderShapeImage(clip, maxW, maxH, 1.0);
    if (clip.path.isEmpty())
        return QImage();
    const tovel::TimeUs local = t - clip.timelineStartUs;
    const QList<tovel::EffectInstance> effects = clipEffectsAt(clip, local);
    QImage picture = layerImage(clip, t, maxW, maxH, frameRate, maxEchoFrames);
    if (picture.isNull())
        return picture;
    // The effects run before the mask, so the mask's edge is not altered by them. The mask is
    // drawn at the size of the resulting picture.
    if (!effects.isEmpty())
        picture = applyEffectChain(picture, effects, local, clipFacesAt(clip, effects, t), clip.id);
    if (clip.mask.shape != tovel::MaskShape::None)
        picture = applyClipMask(picture, clip.mask, picture.width(), picture.height());
    return picture;
}
