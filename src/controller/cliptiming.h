#pragma once

#include "model/project.h"
#include "model/timeus.h"

// The timing arithmetic that the trims, the clip setters and the live speed gesture share. Media
// clips (video and audio) play a source range through their speed; still clips (images, text,
// subtitles, shapes) have no source of their own and last at most kMaxStillClipUs.

namespace cliptiming {

// Lengths set by editing commands.
constexpr tovel::TimeUs kMinClipUs = 100000;
constexpr tovel::TimeUs kMaxStillClipUs = 300000000;
// The constant speeds the setters allow.
constexpr double kMinSpeed = 0.25;
constexpr double kMaxSpeed = 4.0;

// Sums and differences that saturate instead of wrapping.
tovel::TimeUs addUs(tovel::TimeUs a, tovel::TimeUs b);
tovel::TimeUs subUs(tovel::TimeUs a, tovel::TimeUs b);

bool isMediaClip(const tovel::Clip &clip);
bool hasActiveSpeedCurve(const tovel::Clip &clip);
// The clip's constant speed as the timing arithmetic reads it: 1 when it is not above 0, and within
// the range the setters store, so that a speed no command can set (a damaged document's 1e308)
// cannot take a length out of range.
double speedFactor(const tovel::Clip &clip);
// A speed the setters store: within [kMinSpeed, kMaxSpeed], NaN the slowest.
double clampedSpeed(double speed);

// The longest timeline length the clip's source allows from where it stands: the source left after
// the in point (before the out point when reversed) at the clip's speed; kMaxStillClipUs for stills.
tovel::TimeUs longestLengthUs(const tovel::Clip &clip, tovel::TimeUs availableSourceUs);

// After a change of speed: the source range is refitted to the clip's length at the new speed, and
// the clip becomes shorter only when the source runs out. Ignores the speed curve; the out point
// moves for a reversed clip too.
void refitSourceToSpeed(tovel::Clip &clip, tovel::TimeUs availableSourceUs);

} // namespace cliptiming
