/*
 * Applies an effect template to a clip, waiting first for a beat analysis or a subject cutout
 * where the template needs one. applyEffectTemplate either applies it at once or notes clip and
 * template in m_pendingEffectTemplate and sees to what is lacking. resumePendingEffectTemplate
 * repeats the checks later, and resumeEffectTemplateWithMatte continues with a finished matte.
 * There is one pending slot, so a newer request replaces an older one. applyEffectTemplateSteps
 * makes the whole change as a single undo step.
 */
#include "controller/appcontroller.h"

#include "compositor/effectcatalog.h"
#include "compositor/effecttemplatecatalog.h"
#include "controller/clipaddress.h"
#include "controller/effectinstances.h"
#include "controller/interfacetime.h"
#include "controller/templaterecipe.h"
#include "model/keyframetrack.h"

namespace {

// Syncs whose pulses come from a beat analysis.
bool syncNeedsBeats(const QString &sync)
{
    // Any other sync, "clip" included, goes ahead without an analysis.
    return sync == QLatin1String("onset") || sync == QLatin1String("beat") || sync == QLatin1String("bar");
}

// The shape alone is not enough: a matte mask without a file counts as none.
bool carriesMatte(const tovel::Clip &clip)
{
    return clip.mask.shape == tovel::MaskShape::Matte && !clip.mask.mattePath.isEmpty();
}

// The template can go on the clip without a cut-out first.
bool needsNoCutout(const EffectTemplate &tpl, const tovel::Clip &clip)
{
    // A template with tracks needs a matte even when it does not ask for segmentation, because its
    // tracks dress separate parts of the picture. A clip that already has a matte passes either
    // way.
    return (!tpl.requiresSegmentation && tpl.tracks.isEmpty()) || carriesMatte(clip);
}

} // namespace

void AppController::applyEffectTemplate(int trackIndex, int clipIndex, const QString &templateId)
{
    const EffectTemplate *tpl = EffectTemplateCatalog::find(templateId);
    if (!tpl || trackIndex < 0)
        return;
    // A part of an earlier application stands for its source clip.
    if (const tovel::Clip *named = clipAtAddress(m_project, trackIndex, clipIndex);
        named && isTemplatePartName(named->name)) {
        const tovel::Clip part = *named;
        bool found = false;
        // Takes the first match in track order. If the source clip is gone, the indices stay as
        // they were and the template goes on the part itself.
        for (int t = 0; t < m_project.tracks.size() && !found; ++t) {
            const QList<tovel::Clip> &clips = m_project.tracks.at(t).clips;
            for (int c = 0; c < clips.size(); ++c) {
                // The parts cover the same segment as their source, so the name test is what tells
                // the source from its siblings.
                if (sameClipSegment(clips.at(c), part) && !isTemplatePartName(clips.at(c).name)) {
                    trackIndex = t;
                    clipIndex = c;
                    found = true;
                    break;
                }
            }
        }
    }
    // Looked up again because the search above may have changed the indices.
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    const tovel::Clip &clip = *found;

    if (syncNeedsBeats(tpl->sync) && !beatAnalysisCovers(clip, tpl->sync)) {
        // Stored before the analysis is started, so that the request is in place when the result
        // arrives. If one is already running, no second is started; the resume step checks whether
        // its range fits.
        storePendingEffectTemplate(clip, templateId);
        if (!m_beat.running)
            analyzeBeats(usToSeconds(clip.timelineStartUs), usToSeconds(clip.timelineDurationUs));
        return;
    }
    if (needsNoCutout(*tpl, clip)) {
        // Drops an earlier request that is still waiting, which could otherwise be applied on top
        // of this one later.
        m_pendingEffectTemplate.clear();
        applyEffectTemplateSteps(trackIndex, clipIndex, *tpl, QString(), 0);
        return;
    }
    // Checked only now, so a clip that already has a matte can take the template without the model
    // being installed.
    if (!m_ai.cutout->isModelInstalled()) {
        setLastMessage(QStringLiteral("This effect needs a subject cutout \u2014 open Extras to install it"), true);
        return;
    }
    storePendingEffectTemplate(clip, templateId);
    if (!m_segment.busy)
        beginTemplateSegmentation(trackIndex, clipIndex);
}

// Keeps ids and not indices or pointers, so the request survives edits made while it waits.
void AppController::storePendingEffectTemplate(const tovel::Clip &clip, const QString &templateId)
{
    m_pendingEffectTemplate.clipId = clip.id;
    m_pendingEffectTemplate.templateId = templateId;
    m_pendingEffectTemplate.hasValue = true;
}

tovel::ClipLocation AppController::pendingEffectTemplateLocation() const
{
    if (!m_pendingEffectTemplate.usable())
        return {-1, -1};
    return locateClip(m_pendingEffectTemplate.clipId);
}

// Tells whether the stored analysis can serve this clip: the audio fingerprint must be unchanged
// and the analysed range must contain the clip.
bool AppController::beatAnalysisCovers(const tovel::Clip &clip, const QString &sync) const
{
    if (sync == QLatin1String("clip"))
        return true;
    if (m_beat.analysis.isEmpty() || audioFingerprint() != m_beat.fingerprint)
        return false;
    // The comparison allows a millisecond at each end for rounding. With a range of 2 to 5
    // seconds, a clip from 1.9995 to 5.0005 is covered and one that ends at 5.002 is not.
    const double rangeStart = m_beat.analysis.value(QStringLiteral("rangeStart")).toDouble();
    const double rangeDuration = m_beat.analysis.value(QStringLiteral("rangeDuration")).toDouble();
    const double start = usToSeconds(clip.timelineStartUs);
    const double end = usToSeconds(clip.timelineStartUs + clip.timelineDurationUs);
    // An analysed range without onsets or beats covers the clip too: the template then applies
    // without pulses instead of waiting for events that the music does not have.
    return !(rangeStart - 0.001 > start) && !(end > rangeStart + rangeDuration + 0.001);
}

// Goes straight to openSegmentationSession, so it checks the address and the clip type itself,
// without a message. The session is opened before the signal, so whoever opens the window finds it
// set up.
void AppController::beginTemplateSegmentation(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->type != tovel::ClipType::Video)
        return;
    const double start = usToSeconds(clip->timelineStartUs);
    const double duration = usToSeconds(clip->timelineDurationUs);
    openSegmentationSession(trackIndex, clipIndex, start, true);
    emit openSegmentationWindowRequested(trackIndex, clipIndex, start, duration);
}

// Runs the checks again from the start, since the clip, the audio or the template may have changed
// during the wait. The request stays pending while a step is still missing.
void AppController::resumePendingEffectTemplate()
{
    if (!m_pendingEffectTemplate.usable())
        return;
    const EffectTemplate *tpl = EffectTemplateCatalog::find(m_pendingEffectTemplate.templateId);
    const tovel::ClipLocation at = pendingEffectTemplateLocation();
    if (!tpl || at.first < 0) {
        // Its clip or its template is gone: nothing is left to wait for.
        m_pendingEffectTemplate.clear();
        return;
    }
    const tovel::Clip &clip = m_project.tracks.at(at.first).clips.at(at.second);
    if (syncNeedsBeats(tpl->sync) && !beatAnalysisCovers(clip, tpl->sync)) {
        // The analysis that came in was of another range (one already running when the template was
        // asked for, or the clip moved since): analyse the clip where it is now.
        if (!m_beat.running)
            analyzeBeats(usToSeconds(clip.timelineStartUs), usToSeconds(clip.timelineDurationUs));
        return;
    }
    if (needsNoCutout(*tpl, clip)) {
        // Cleared before applying, so the edit that follows finds no request left to resume.
        m_pendingEffectTemplate.clear();
        applyEffectTemplateSteps(at.first, at.second, *tpl, QString(), 0);
        return;
    }
    // A cut-out window already open for it keeps its clicks.
    const bool sessionOpen = m_segmentSession.active && m_segmentSession.forTemplate
        && m_segmentSession.clipId == m_pendingEffectTemplate.clipId;
    if (m_ai.cutout->isModelInstalled() && !m_segment.busy && !sessionOpen)
        beginTemplateSegmentation(at.first, at.second);
}

// Uses up the pending request whether or not it succeeds. On false the matte was not used and the
// caller must remove the file.
bool AppController::resumeEffectTemplateWithMatte(const QString &mattePath, tovel::TimeUs matteSrcOffsetUs)
{
    if (!m_pendingEffectTemplate.usable())
        return false;
    const EffectTemplate *tpl = EffectTemplateCatalog::find(m_pendingEffectTemplate.templateId);
    // Read before the clear, which would wipe the clip id that it depends on.
    const tovel::ClipLocation at = pendingEffectTemplateLocation();
    m_pendingEffectTemplate.clear();
    if (!tpl || at.first < 0)
        return false;
    applyEffectTemplateSteps(at.first, at.second, *tpl, mattePath, matteSrcOffsetUs);
    return true;
}

// An empty mattePath means that the matte the clip already carries, if any, is used. A new matte
// takes precedence over the clip's own.
void AppController::applyEffectTemplateSteps(int trackIndex, int clipIndex, const EffectTemplate &tpl,
                                             const QString &mattePath, tovel::TimeUs matteSrcOffsetUs)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found)
        return;
    // Copied before the clip is hidden and masked below, so the parts are made from its original
    // opacity and size. It also stays valid while tracks are inserted.
    const tovel::Clip source = *found;
    const tovel::Project before = m_project;

    tovel::ClipMask mask;
    if (!mattePath.isEmpty()) {
        mask.shape = tovel::MaskShape::Matte;
        mask.mattePath = mattePath;
        mask.matteSrcOffsetUs = matteSrcOffsetUs;
    } else if (carriesMatte(source)) {
        mask = source.mask;
    }
    const bool needsSplit = tpl.requiresSegmentation || !tpl.tracks.isEmpty();
    const bool haveMatte = mask.shape == tovel::MaskShape::Matte && !mask.mattePath.isEmpty();
    // Pulse times are worked out once for the clip's place on the timeline and shared by all the
    // recipes.
    const TemplateTiming timing{tpl.sync, templatePulseTimes(tpl.sync, m_beat.result, source.timelineStartUs,
                                                             source.timelineDurationUs)};
    const EffectTemplateTrack *foregroundRecipe = findTemplateTrack(tpl, QStringLiteral("foreground"));
    const EffectTemplateTrack *backgroundRecipe = findTemplateTrack(tpl, QStringLiteral("background"));
    const EffectTemplateTrack *cloneRecipe = findTemplateTrack(tpl, QStringLiteral("clone"));

    tovel::ClipLocation target{trackIndex, clipIndex};
    if (needsSplit && haveMatte) {
        // A clip without size keyframes fills the project frame, so the project's size is the base
        // for scaling clones.
        const double width0 = source.width.keyframes.isEmpty() ? double(m_project.width)
                                                               : tovel::evaluateKeyframeTrack(source.width, 0);
        const double height0 = source.height.keyframes.isEmpty() ? double(m_project.height)
                                                                 : tovel::evaluateKeyframeTrack(source.height, 0);
        // Clones beyond the end of the opacity list get 0.25: a list of just 0.5 with three clones
        // gives 0.5, 0.25 and 0.25.
        const auto cloneOpacity = [&](int k) {
            return k < tpl.clones.opacity.size() ? tpl.clones.opacity.at(k) : 0.25;
        };
        const auto dressClone = [&](tovel::Clip &clone, int k) {
            // Scales from the source's size at time 0: a width of 1920 at scale 1.2 becomes 2304.
            // Clones beyond the end of the list keep their size.
            if (k < tpl.clones.scale.size()) {
                tovel::setKeyframe(clone.width.keyframes, 0, width0 * tpl.clones.scale.at(k));
                tovel::setKeyframe(clone.height.keyframes, 0, height0 * tpl.clones.scale.at(k));
            }
            if (cloneRecipe) {
                applyTemplateTrack(clone, *cloneRecipe, timing);
            } else if (k == tpl.clones.count - 1) {
                // Without a clone recipe only the last clone gets a motion trail, and none does
                // when the catalogue lacks that effect.
                if (const std::shared_ptr<const EffectPackage> trail =
                        EffectCatalog::find(QStringLiteral("motion_trail")))
                    clone.effects.append(newEffectInstance(*trail));
            }
        };

        {
            // The reference is confined to this block because the track insertions below can
            // invalidate it.
            tovel::Clip &clip = m_project.tracks[trackIndex].clips[clipIndex];
            clip.mask = mask;
            // The source stays, hidden under its parts.
            tovel::setKeyframe(clip.opacity.keyframes, 0, 0.0);
        }
        // An empty opacity track is the default, fully visible.
        const double opacity0 =
            source.opacity.keyframes.isEmpty() ? 1.0 : tovel::evaluateKeyframeTrack(source.opacity, 0);
        const TemplateParts parts = findTemplateParts(m_project, source);
        // Parts from an earlier application are reused only if the source was already hidden and
        // both parts and the exact number of clones are there. A template with three clones on a
        // clip that has two therefore builds new tracks.
        if (opacity0 < 0.05 && parts.foreground.first >= 0 && parts.background.first >= 0
            && parts.clones.size() == tpl.clones.count) {
            // This branch inserts no tracks, so the references it hands out stay valid.
            const auto partAt = [&](tovel::ClipLocation at) -> tovel::Clip & {
                return m_project.tracks[at.first].clips[at.second];
            };
            tovel::Clip &foreground = partAt(parts.foreground);
            tovel::Clip &background = partAt(parts.background);
            // The reset comes before masks and recipes, so that they are laid over the reset part.
            resetTemplatePart(foreground, 1.0);
            resetTemplatePart(background, 1.0);
            foreground.mask = mask;
            foreground.mask.invert = false;
            // Both parts use the same matte file; the background shows the inverse of it.
            background.mask = mask;
            background.mask.invert = true;
            target = parts.foreground;
            if (backgroundRecipe)
                applyTemplateTrack(background, *backgroundRecipe, timing);
            if (foregroundRecipe)
                applyTemplateTrack(foreground, *foregroundRecipe, timing);
            for (int k = 0; k < parts.clones.size(); ++k) {
                tovel::Clip &clone = partAt(parts.clones.at(k));
                resetTemplatePart(clone, cloneOpacity(k));
                clone.mask = mask;
                clone.mask.invert = false;
                dressClone(clone, k);
            }
        } else {
            const int foregroundTrack = tovel::insertTrackAt(m_project, trackIndex, tovel::ClipType::Video);
            m_project.tracks[foregroundTrack].clips.append(
                makeTemplateClone(source, mask, false, QStringLiteral(" (fg)")));
            const int backgroundTrack = tovel::insertTrackAt(m_project, foregroundTrack + 1, tovel::ClipType::Video);
            m_project.tracks[backgroundTrack].clips.append(
                makeTemplateClone(source, mask, true, QStringLiteral(" (bg)")));
            // Stays right to the end, because the clone tracks are inserted after this one.
            target = {foregroundTrack, 0};
            // The background recipe must be applied before the clones are added: each clone track
            // goes in ahead of the background and shifts its index.
            if (backgroundRecipe)
                applyTemplateTrack(m_project.tracks[backgroundTrack].clips.last(), *backgroundRecipe, timing);
            if (foregroundRecipe)
                applyTemplateTrack(m_project.tracks[foregroundTrack].clips.last(), *foregroundRecipe, timing);
            // Clones go between foreground and background. For a source on track 2 with two
            // clones, the foreground ends on 2, the clones on 3 and 4, the background on 5 and the
            // hidden source on 6.
            int n = foregroundTrack + 1;
            for (int k = 0; k < tpl.clones.count; ++k) {
                n = tovel::insertTrackAt(m_project, n, tovel::ClipType::Video);
                tovel::Clip clone = makeTemplateClone(source, mask, false, QStringLiteral(" (clone)"));
                // Set before dressing, so that a clone recipe works on a clip that already has its
                // base opacity.
                tovel::setKeyframe(clone.opacity.keyframes, 0, cloneOpacity(k));
                dressClone(clone, k);
                // Appended only when fully dressed, since the list stores a copy.
                m_project.tracks[n].clips.append(clone);
                ++n;
            }
        }
    } else {
        // Nothing is split here, so the clip itself is changed. A template without tracks brings
        // its layers and speed pulse; one with tracks but no matte contributes only its foreground
        // recipe.
        tovel::Clip &clip = m_project.tracks[trackIndex].clips[clipIndex];
        if (tpl.tracks.isEmpty()) {
            applyTemplateLayers(clip, tpl.layers, timing);
            applyTemplateSpeedPulse(clip, tpl.speedPulse, timing);
        } else if (foregroundRecipe) {
            applyTemplateTrack(clip, *foregroundRecipe, timing);
        }
    }

    // Set before the edit is finished, so that the commit works with the new selection. The parts
    // may have shifted the track the caller named, and target points at the foreground in the
    // final layout.
    m_selection.track = target.first;
    m_selection.clip = target.second;
    m_selection.pairs = {target};
    // The snapshot was taken before the first change, so one undo takes back masks, new tracks and
    // effects together.
    pushUndoSnapshot(before, QStringLiteral("Apply effect template"));
    finishEdit();
}
