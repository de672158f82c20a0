/*
 * Applies edits to the project while the user is still dragging or typing, and gathers them into
 * one undo step. A gesture opens through beginPreviewDrag or with the first accepted
 * applyLiveChange, and m_preGestureProject then holds the state from before it. commitPreviewDrag
 * turns that state into an undo snapshot, while cancelPreviewDrag puts it back. The clip setters
 * mostly pass a function to applyLiveClipChange that returns whether it changed or accepted
 * anything. Inline text editing runs on the same gesture, so m_previewGestureActive decides how
 * its commit is stored.
 */
#include "controller/appcontroller.h"

#include "controller/clipaddress.h"
#include "controller/cliptiming.h"
#include "controller/effectinstances.h"
#include "controller/interfacetime.h"
#include "controller/keyframeproperties.h"
#include "controller/transitionupkeep.h"
#include "model/subtitlecues.h"
#include "model/timelineedits.h"

#include <algorithm>
#include <optional>

namespace {

// previewSetTextRect clamps to these limits: a requested size of 3 becomes 8 and 1000 becomes 800.
constexpr int kMinTextPixelSize = 8;
constexpr int kMaxTextPixelSize = 800;
// A clip's name shows the beginning of its text.
constexpr int kTextNameLength = 32;

QString gestureText(const QString &undoText)
{
    return undoText.isEmpty() ? QStringLiteral("Edit clip") : undoText;
}

// The playhead in the clip's own time, raised to its start.
tovel::TimeUs localAt(const tovel::Clip &clip, tovel::TimeUs playheadUs)
{
    // With a clip starting at 2,000,000, a playhead at 2,500,000 gives 500,000 and one at
    // 1,500,000 gives 0. There is no upper limit at the clip's end.
    return std::max<tovel::TimeUs>(playheadUs - clip.timelineStartUs, 0);
}

bool isTextKind(const tovel::Clip &clip)
{
    return clip.type == tovel::ClipType::Text || clip.type == tovel::ClipType::Subtitle;
}

} // namespace

// Opens the gesture before any change, so the changes that follow keep this undo text instead of
// bringing their own.
void AppController::beginPreviewDrag(const QString &undoText)
{
    // A second begin restarts the gesture from what the project is now.
    m_preGestureProject = m_project;
    m_previewGestureActive = true;
    m_gestureUndoText = gestureText(undoText);
}

void AppController::beginPreviewDrag()
{
    beginPreviewDrag(QString());
}

void AppController::commitPreviewDrag()
{
    // A commit without an open gesture does nothing, so calling it twice adds no second step.
    if (!m_previewGestureActive)
        return;
    // One step from the begin to now; a gesture that changed nothing (a click on a handle, a drag
    // that came back) is none.
    if (m_project == m_preGestureProject) {
        m_previewGestureActive = false;
        // Assigning an empty project releases the copy, which is needed only while a gesture is
        // open.
        m_preGestureProject = tovel::Project();
        return;
    }
    // Raised only around the push, so whatever the push reaches can tell the gesture's own commit
    // from another edit. The gesture still counts as active at that moment.
    m_committingGesture = true;
    pushUndoSnapshot(m_preGestureProject, gestureText(m_gestureUndoText));
    m_committingGesture = false;
    m_previewGestureActive = false;
    m_preGestureProject = tovel::Project();
    finishEdit();
}

// Goes back to the state at the begin without an undo step, then refreshes the interface and the
// picture.
void AppController::cancelPreviewDrag()
{
    if (!m_previewGestureActive)
        return;
    m_project = m_preGestureProject;
    m_previewGestureActive = false;
    m_preGestureProject = tovel::Project();
    livePreviewChanged();
}

void AppController::livePreviewChanged()
{
    // A running playback moves its own position; setting it here would pull it back to
    // m_playheadUs on each change of a drag.
    if (!m_playback.isPlaying())
        m_playback.setPlayheadUs(m_playheadUs);
    emit tracksChanged();
    m_playback.refreshFrame();
}

// Forgets the gesture but leaves m_project as it now is, unlike cancelPreviewDrag. Nothing is
// pushed for undo, and an inline text edit ends with it.
void AppController::dropPreviewGesture()
{
    m_previewGestureActive = false;
    m_preGestureProject = tovel::Project();
    if (m_inlineTextEditing)
        endTextEdit();
}

bool AppController::applyLiveChange(const QString &implicitUndoText,
                                    const std::function<bool(tovel::Project &)> &change)
{
    // The base of a gesture this change opens; a copy shares the project's storage until the
    // change writes, so it costs next to nothing while a gesture is open.
    std::optional<tovel::Project> before;
    if (!m_previewGestureActive)
        before = m_project;
    // A refused change is rolled back only if it would have opened the gesture. Inside an open
    // gesture before is empty, so a change function must return false only when it has altered
    // nothing.
    if (!change(m_project)) {
        if (before)
            m_project = std::move(*before);
        return false;
    }
    // Only the opening change sets the undo text: a gesture that starts with a move and goes on
    // with a resize is recorded as "Move clip".
    if (before) {
        m_preGestureProject = std::move(*before);
        m_previewGestureActive = true;
        m_gestureUndoText = implicitUndoText;
    }
    livePreviewChanged();
    return true;
}

bool AppController::applyLiveClipChange(int trackIndex, int clipIndex, const QString &implicitUndoText,
                                        const QString &blockedReason,
                                        const std::function<bool(tovel::Clip &)> &change)
{
    // A location out of range ends quietly, without the blocked message. The check also covers the
    // unchecked dereference in the function below.
    if (!clipAtAddress(m_project, trackIndex, clipIndex))
        return false;
    const bool accepted = applyLiveChange(implicitUndoText, [&](tovel::Project &p) {
        return change(*mutableClipAtAddress(p, trackIndex, clipIndex));
    });
    // The setters that pass an empty reason stay silent when refused.
    if (!accepted && !blockedReason.isEmpty())
        emit transformBlocked(blockedReason);
    return accepted;
}

void AppController::previewSetClipPosition(int trackIndex, int clipIndex, double xPixels, double yPixels)
{
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Move clip"), tr("Turn on Auto keyframes to move this"),
                        [&](tovel::Clip &clip) {
                            const tovel::TimeUs local = localAt(clip, m_playheadUs);
                            // Both writes run before their results are combined. Joined directly
                            // with ||, an accepted x would skip the write of y, and the clip would
                            // follow the pointer along one axis only.
                            const bool x = writeAutoKeyValue(clip.x, local, xPixels, m_autoKeyEnabled, false);
                            const bool y = writeAutoKeyValue(clip.y, local, yPixels, m_autoKeyEnabled, false);
                            return x || y;
                        });
}

void AppController::previewSetClipRect(int trackIndex, int clipIndex, double xPixels, double yPixels,
                                       double widthPixels, double heightPixels)
{
    applyLiveClipChange(
        trackIndex, clipIndex, QStringLiteral("Transform clip"), tr("Turn on Auto keyframes to change this"),
        [&](tovel::Clip &clip) {
            const tovel::TimeUs local = localAt(clip, m_playheadUs);
            const bool x = writeAutoKeyValue(clip.x, local, xPixels, m_autoKeyEnabled, false);
            const bool y = writeAutoKeyValue(clip.y, local, yPixels, m_autoKeyEnabled, false);
            // A handle dragged past the opposite edge can give zero or a negative size; the clip
            // keeps at least one pixel. As with the position, all four writes run before the
            // results are combined.
            const bool w = writeAutoKeyValue(clip.width, local, std::max(widthPixels, 1.0), m_autoKeyEnabled, false);
            const bool h = writeAutoKeyValue(clip.height, local, std::max(heightPixels, 1.0), m_autoKeyEnabled, false);
            return x || y || w || h;
        });
}

// Leaves x and y alone, unlike previewSetClipRect, which writes the place and the size together.
void AppController::previewSetClipSize(int trackIndex, int clipIndex, double widthPixels, double heightPixels)
{
    applyLiveClipChange(
        trackIndex, clipIndex, QStringLiteral("Resize clip"), tr("Turn on Auto keyframes to resize this"),
        [&](tovel::Clip &clip) {
            const tovel::TimeUs local = localAt(clip, m_playheadUs);
            const bool w = writeAutoKeyValue(clip.width, local, std::max(widthPixels, 1.0), m_autoKeyEnabled, false);
            const bool h = writeAutoKeyValue(clip.height, local, std::max(heightPixels, 1.0), m_autoKeyEnabled, false);
            return w || h;
        });
}

void AppController::previewSetClipRotation(int trackIndex, int clipIndex, double degrees)
{
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Rotate clip"),
                        tr("Turn on Auto keyframes to rotate this"), [&](tovel::Clip &clip) {
                            return writeAutoKeyValue(clip.rotation, localAt(clip, m_playheadUs), degrees,
                                                     m_autoKeyEnabled, false);
                        });
}

void AppController::previewSetTextRect(int trackIndex, int clipIndex, double xPixels, double yPixels,
                                       double widthPixels, double heightPixels, int pixelSize)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    // Text and subtitles both pass here, while the content setters further down take only one type
    // each.
    if (!found || !isTextKind(*found))
        return;
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Resize text"), QString(), [&](tovel::Clip &clip) {
        const tovel::TimeUs local = localAt(clip, m_playheadUs);
        const bool x = writeAutoKeyValue(clip.x, local, xPixels, m_autoKeyEnabled, false);
        const bool y = writeAutoKeyValue(clip.y, local, yPixels, m_autoKeyEnabled, false);
        const bool w = writeAutoKeyValue(clip.width, local, std::max(widthPixels, 1.0), m_autoKeyEnabled, false);
        const bool h = writeAutoKeyValue(clip.height, local, std::max(heightPixels, 1.0), m_autoKeyEnabled, false);
        const int size = std::clamp(pixelSize, kMinTextPixelSize, kMaxTextPixelSize);
        // A new pixel size counts as a change by itself, so the resize is accepted even when all
        // four key values are refused.
        const bool resized = size != clip.textStyle.pixelSize;
        clip.textStyle.pixelSize = size;
        return resized || x || y || w || h;
    });
}

void AppController::previewSetClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                           double value)
{
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Edit keyframe"),
                        tr("Turn on Auto keyframes to edit this"), [&](tovel::Clip &clip) {
                            // The time comes from the caller and not from the playhead, so a
                            // keyframe can be edited away from the current frame.
                            return writeAutoKeyProperty(clip, prop, clipLocalUsFromStart(clip, atSeconds), value,
                                                        m_autoKeyEnabled, false);
                        });
}

void AppController::previewMoveClipKeyframe(int trackIndex, int clipIndex, const QString &prop, double fromSeconds,
                                            double toSeconds, double value)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    // A property without a keyframe track ends here, which lets the function below dereference the
    // track unchecked.
    if (!found || !keyframeTrackFor(*found, prop))
        return;
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Move keyframe"), QString(), [&](tovel::Clip &clip) {
        tovel::KeyframeTrack &track = *keyframeTrackFor(clip, prop, false);
        // When no keyframe lies within the tolerance nothing is removed, and the value is still
        // written at the new time.
        if (const std::optional<tovel::TimeUs> from =
                nearestKeyframeTime(track, clipLocalUsFromStart(clip, fromSeconds), kKeyframeToleranceUs))
            track.keyframes.remove(*from);
        // Must come after the removal: if the keyframe changes only its value, both times are
        // equal and the other order would delete what was just written.
        tovel::setKeyframe(track.keyframes, clipLocalUsFromStart(clip, toSeconds), value);
        return true;
    });
}

void AppController::previewSetKeyframeTangents(int trackIndex, int clipIndex, const QString &prop, double atSeconds,
                                               double inDx, double inDy, double outDx, double outDy, bool corner)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    // Snaps to an existing keyframe near the given time; without a clip or a keyframe there,
    // nothing is changed or announced.
    const std::optional<tovel::TimeUs> at = clip ? keyframeNear(*clip, prop, atSeconds) : std::nullopt;
    if (!at)
        return;
    ::setKeyframeTangents(keyframeAt(*mutableClipAtAddress(m_project, trackIndex, clipIndex), prop, *at), inDx, inDy,
                          outDx, outDy, corner);
    // The curve editor redraws from the maps; the picture follows with the gesture's next change.
    emit tracksChanged();
    emit selectedClipDataChanged();
    emit projectMutated();
}

void AppController::previewSetClipFade(int trackIndex, int clipIndex, double fadeInSeconds, double fadeOutSeconds)
{
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Adjust fade"), QString(), [&](tovel::Clip &clip) {
        // The fade-in has priority; together they never exceed the clip.
        const tovel::TimeUs length = std::max<tovel::TimeUs>(clip.timelineDurationUs, 0);
        clip.fadeInUs = std::clamp<tovel::TimeUs>(secondsToUs(fadeInSeconds), 0, length);
        // In a 10 second clip, a fade-in of 7 seconds and a fade-out of 5 become 7 and 3.
        clip.fadeOutUs = std::clamp<tovel::TimeUs>(secondsToUs(fadeOutSeconds), 0, length - clip.fadeInUs);
        return true;
    });
}

void AppController::previewSetClipSpeed(int trackIndex, int clipIndex, double speed)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found || !cliptiming::isMediaClip(*found))
        return;
    // Read before the change, while found still points into the project's current lists; the write
    // inside can detach them.
    const tovel::TimeUs available = tovel::clipSourceDurationUs(m_project, *found);
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Speed changed"), QString(), [&](tovel::Clip &clip) {
        // The speed is set first because the refit works from the clip it is given, with the
        // source length measured above.
        clip.speed = cliptiming::clampedSpeed(speed);
        cliptiming::refitSourceToSpeed(clip, available);
        return true;
    });
}

void AppController::previewSetClipTextContent(int trackIndex, int clipIndex, const QString &text)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found || found->type != tovel::ClipType::Text)
        return;
    const QString name = text.left(kTextNameLength);
    // Setting the same text again opens no gesture and refreshes nothing. The name is compared
    // too, so a clip with matching text but another name is still updated.
    if (found->textContent == text && found->name == name)
        return;
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Edit text"), QString(), [&](tovel::Clip &clip) {
        clip.textContent = text;
        clip.name = name;
        return true;
    });
}

void AppController::previewSetClipMask(int trackIndex, int clipIndex, const QVariantMap &mask)
{
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Mask changed"), QString(), [&](tovel::Clip &clip) {
        // Accepted even if the map changes nothing; commitPreviewDrag compares the projects and
        // drops a gesture that ends where it began.
        applyMaskEdit(clip.mask, mask);
        return true;
    });
}

void AppController::previewSetSubtitleCues(int trackIndex, int clipIndex, const QVariantList &cues)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found || found->type != tovel::ClipType::Subtitle)
        return;
    const QList<tovel::SubtitleCue> next = subtitleCuesFromList(cues);
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Adjust subtitle timing"), QString(),
                        [&](tovel::Clip &clip) {
                            clip.subtitleCues = next;
                            // The name is derived from the cues, so both must be replaced
                            // together.
                            clip.name = tovel::subtitleClipName(next);
                            return true;
                        });
}

void AppController::previewSetEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                          double value)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    // The index is checked here because the function below uses it unchecked. An empty key would
    // otherwise be stored as a parameter of its own.
    if (!found || effectIndex < 0 || effectIndex >= found->effects.size() || key.isEmpty())
        return;
    // A switch of the effect's package is stored as a switch.
    const QVariant stored = effectParamValue(found->effects.at(effectIndex), key, value);
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Edit effect"), QString(), [&](tovel::Clip &clip) {
        clip.effects[effectIndex].parameters.insert(key, stored);
        return true;
    });
}

void AppController::previewSetAudioEffectParam(int trackIndex, int clipIndex, int effectIndex, const QString &key,
                                               double value)
{
    const tovel::Clip *found = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!found || effectIndex < 0 || effectIndex >= found->audioEffects.size() || key.isEmpty())
        return;
    applyLiveClipChange(trackIndex, clipIndex, QStringLiteral("Edit audio effect"), QString(), [&](tovel::Clip &clip) {
        // Stored as the plain number, without the conversion that previewSetEffectParam applies.
        clip.audioEffects[effectIndex].parameters.insert(key, value);
        return true;
    });
}

void AppController::previewSetTransitionParam(int trackIndex, const QString &transitionId, const QString &key,
                                              double value)
{
    if (trackIndex < 0 || trackIndex >= m_project.tracks.size() || key.isEmpty())
        return;
    // Found by id at each call, so a transition whose place in the list has shifted since the last
    // change is still the one edited.
    const int index = transitionIndexById(m_project.tracks.at(trackIndex), transitionId);
    if (index < 0)
        return;
    const QVariant stored = transitionParamValue(m_project.tracks.at(trackIndex).transitions.at(index).kind, key, value);
    // A transition belongs to a track and not to a clip, so this goes straight to applyLiveChange
    // after its own range checks.
    applyLiveChange(QStringLiteral("Edit transition"), [&](tovel::Project &p) {
        p.tracks[trackIndex].transitions[index].parameters.insert(key, stored);
        return true;
    });
}

void AppController::beginTextEdit(int trackIndex, int clipIndex)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->type != tovel::ClipType::Text)
        return;
    // Copied so that hiding the clip does not depend on the pointer after the gesture has begun.
    const QString id = clip->id;
    // Opened before the first key press, so the undo step starts from the text as it was. A
    // gesture already open keeps its earlier base and its undo text.
    if (!m_previewGestureActive)
        beginPreviewDrag(QStringLiteral("Edit text"));
    // The canvas editor shows the clip while the picture leaves it out.
    m_playback.setHiddenClipId(id);
    if (!m_inlineTextEditing) {
        m_inlineTextEditing = true;
        emit inlineTextEditingChanged();
    }
}

void AppController::commitTextEdit(int trackIndex, int clipIndex, const QString &text)
{
    const tovel::Clip *clip = clipAtAddress(m_project, trackIndex, clipIndex);
    if (!clip || clip->type != tovel::ClipType::Text)
        return;
    // previewSetClipTextContent keeps outer spaces while the user types; they are cut only on
    // commit.
    const QString content = text.trimmed();
    const QString name = content.left(kTextNameLength);
    // Written straight into the project, since commitPreviewDrag compares, pushes and announces
    // the result. If the trimmed text equals the text at the begin, no step is made.
    if (m_previewGestureActive) {
        tovel::Clip &edited = *mutableClipAtAddress(m_project, trackIndex, clipIndex);
        edited.textContent = content;
        edited.name = name;
        commitPreviewDrag();
        return;
    }
    if (clip->textContent == content && clip->name == name)
        return;
    // Without a gesture there is no earlier state to commit, so the change is made as an ordinary
    // edit.
    editProject(QStringLiteral("Text updated"), [&](tovel::Project &p) {
        tovel::Clip &edited = *mutableClipAtAddress(p, trackIndex, clipIndex);
        edited.textContent = content;
        edited.name = name;
        return true;
    });
}

// Neither commits nor cancels the gesture. The signal goes out only if the flag was set, but the
// hidden clip is synced in either case.
void AppController::endTextEdit()
{
    if (m_inlineTextEditing) {
        m_inlineTextEditing = false;
        emit inlineTextEditingChanged();
    }
    syncHiddenClip();
}
