/*
 * Computes how animated text looks at one moment: opacity, offset, scale and blur gathered in a
 * TextAnimState. The clip and cue entry points reduce their times to a start and a duration for
 * the whole-block calculation; the per-unit one also delays each unit by its stagger position.
 * Both turn time into a progress ratio, which one shared function eases and folds into the state,
 * entrance first and then exit. Nothing is kept between calls, so frames can be asked for in any
 * order.
 */
#include "graphics/textanimation.h"

#include "graphics/styledtextlayout.h"
#include "model/jsonfields.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace tovel {
namespace {

QEasingCurve::Type easingType(TextAnimEase ease)
{
    switch (ease) {
    case TextAnimEase::linear:
        return QEasingCurve::Linear;
    case TextAnimEase::easeOut:
        return QEasingCurve::OutCubic;
    case TextAnimEase::easeInOut:
        return QEasingCurve::InOutQuad;
    case TextAnimEase::back:
        return QEasingCurve::OutBack;
    }
    return QEasingCurve::OutCubic;
}

// The positive duration required here is what lets ratio() divide without a zero check.
bool animates(const TextAnimation &animation)
{
    return animation.kind != TextAnimKind::none && animation.durationUs > 0;
}

double ratio(TimeUs numerator, TimeUs denominator)
{
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

// A unit's delay, saturated at the document's time range: staggers come from shared projects, and
// an unbounded product would overflow the time sums it goes into.
TimeUs staggerDelay(double position, TimeUs staggerUs)
{
    // Clamping happens on the double, before the cast, because converting an out-of-range double
    // to an integer is undefined.
    const double limit = static_cast<double>(json::kMaxDocumentTimeUs);
    return static_cast<TimeUs>(std::clamp(position * static_cast<double>(staggerUs), -limit, limit));
}

} // namespace

// Folds one animation into `state`, multiplying or adding so that an entrance and an exit can
// overlap. Progress 1 is the resting text in both directions: an entrance counts up to it, an exit
// counts down from it. `d` mirrors the movement: with a height of 200 and an eased value of 0.25,
// slideUp enters 52.5 below its place and leaves 52.5 above it.
void applyTextAnimation(const TextAnimation &animation, double progress, bool entering, const QRectF &rect,
                        double scale, TextAnimState &state)
{
    if (animation.kind == TextAnimKind::none)
        return;
    const double clamped = std::clamp(progress, 0.0, 1.0);
    // The back ease passes 1 before it settles, so `e` can exceed 1 and `u` turn negative; slides
    // then overshoot their resting place.
    const double e = QEasingCurve(easingType(animation.ease)).valueForProgress(clamped);
    const double u = 1 - e;
    const double d = entering ? 1 : -1;
    const double w = 0.35 * rect.width();
    const double h = 0.35 * rect.height();

    switch (animation.kind) {
    case TextAnimKind::none:
    case TextAnimKind::wave:
        break;
    case TextAnimKind::fade:
        state.opacity *= e;
        break;
    case TextAnimKind::slideUp:
        state.offsetY += u * d * h;
        state.opacity *= e;
        break;
    case TextAnimKind::slideDown:
        state.offsetY -= u * d * h;
        state.opacity *= e;
        break;
    case TextAnimKind::slideLeft:
        state.offsetX += u * d * w;
        state.opacity *= e;
        break;
    case TextAnimKind::slideRight:
        state.offsetX -= u * d * w;
        state.opacity *= e;
        break;
    case TextAnimKind::pop:
        state.scale *= 0.6 + 0.4 * e;
        state.opacity *= std::clamp(e, 0.0, 1.0);
        break;
    case TextAnimKind::blur:
        // The stronger blur wins when entrance and exit overlap, and a negative `u` cannot lower a
        // blur already set.
        state.blur = std::max(state.blur, u * 24 * scale);
        state.opacity *= std::clamp(e, 0.0, 1.0);
        break;
    case TextAnimKind::typewriter:
        // Tests the raw progress: the clamped one is never negative, so a unit whose delay has not
        // passed would already show.
        state.opacity *= progress >= 0 ? 1.0 : 0.0;
        break;
    case TextAnimKind::rise:
        state.offsetY += u * d * h;
        state.scale *= 0.9 + 0.1 * e;
        state.opacity *= e;
        break;
    case TextAnimKind::bounce: {
        const double b = QEasingCurve(QEasingCurve::OutBounce).valueForProgress(clamped);
        state.offsetY += (1 - b) * d * h;
        state.opacity *= std::clamp(4 * progress, 0.0, 1.0);
        break;
    }
    }
}

void textWaveOffset(TimeUs elapsedUs, int unitIndex, const QRectF &rect, double scale, TextAnimState &state)
{
    // A rectangle 200 high at scale 1 swings by 24; one 400 high would give 48 and is held to 36.
    const double amplitude = std::min(0.12 * rect.height(), 36 * scale);
    state.offsetY += amplitude * std::sin(elapsedUs / 1000000.0 * 6.911503837897546 + unitIndex * 0.6);
}

double textStaggerPosition(int unitIndex, int unitCount, TextAnimOrder order)
{
    if (unitCount < 2)
        return 0;
    switch (order) {
    case TextAnimOrder::forward:
        return unitIndex;
    case TextAnimOrder::backward:
        return unitCount - 1 - unitIndex;
    case TextAnimOrder::centerOut:
        // Distance from the middle: five units give 2, 1, 0, 1, 2, and four give 1.5, 0.5, 0.5,
        // 1.5.
        return std::abs(unitIndex - (unitCount - 1) * 0.5);
    case TextAnimOrder::random:
        return stableUnitHash(unitIndex) / 65535.0 * (unitCount - 1);
    }
    return unitIndex;
}

TextAnimState textAnimationState(const TextStyle &style, TimeUs timeUs, TimeUs startUs, TimeUs durationUs,
                                 const QRectF &rect, double scale)
{
    TextAnimState state;
    const TimeUs elapsed = timeUs - startUs;
    // A wave runs for as long as the text is shown, and the block's exit animation is not applied
    // with it.
    if (style.animIn.kind == TextAnimKind::wave) {
        textWaveOffset(elapsed, 0, rect, scale, state);
        return state;
    }
    if (animates(style.animIn))
        applyTextAnimation(style.animIn, ratio(elapsed, style.animIn.durationUs), true, rect, scale, state);
    if (animates(style.animOut))
        applyTextAnimation(style.animOut, ratio(durationUs - elapsed, style.animOut.durationUs), false, rect, scale,
                           state);
    state.opacity = std::clamp(state.opacity, 0.0, 1.0);
    return state;
}

TextAnimState textClipAnimationState(const Clip &clip, TimeUs timeUs, const QRectF &rect, double scale)
{
    return textAnimationState(clip.textStyle, timeUs, clip.timelineStartUs, clip.timelineDurationUs, rect, scale);
}

TextAnimState textCueAnimationState(const Clip &clip, const SubtitleCue &cue, TimeUs timeUs, const QRectF &rect,
                                    double scale)
{
    // Cue times count from the clip's start, so they are shifted onto the timeline first.
    return textAnimationState(clip.textStyle, timeUs, clip.timelineStartUs + cue.startUs, cue.endUs - cue.startUs,
                              rect, scale);
}

TextAnimState textUnitAnimationState(const Clip &clip, TimeUs timeUs, int unitIndex, int unitCount,
                                     const QRectF &rect, double scale)
{
    const TextStyle &style = clip.textStyle;
    const TimeUs start = clip.timelineStartUs;
    const TimeUs end = start + clip.timelineDurationUs;
    TextAnimState state;

    if (style.animIn.kind == TextAnimKind::wave) {
        textWaveOffset(timeUs - start, unitIndex, rect, scale, state);
    } else if (animates(style.animIn)) {
        const TimeUs delay =
            staggerDelay(textStaggerPosition(unitIndex, unitCount, style.animIn.order), style.animIn.staggerUs);
        applyTextAnimation(style.animIn, ratio(timeUs - delay - start, style.animIn.durationUs), true, rect, scale,
                           state);
    }

    if (style.animOut.kind != TextAnimKind::wave && animates(style.animOut)) {
        const double p = textStaggerPosition(unitIndex, unitCount, style.animOut.order);
        double last = 0;
        if (unitCount > 1)
            last = style.animOut.order == TextAnimOrder::centerOut ? (unitCount - 1) * 0.5 : unitCount - 1;
        // Counting back from the last position makes units leave in the order's sequence, with the
        // last one finishing at the clip's end. Four forward units staggered by 0.1 s finish 0.3,
        // 0.2, 0.1 and 0 s before it.
        const TimeUs delay = staggerDelay(last - p, style.animOut.staggerUs);
        applyTextAnimation(style.animOut, ratio(end - delay - timeUs, style.animOut.durationUs), false, rect, scale,
                           state);
    }
    // Some kinds multiply by an unclamped eased value, so opacity is brought into range only after
    // both animations.
    state.opacity = std::clamp(state.opacity, 0.0, 1.0);
    return state;
}

} // namespace tovel
