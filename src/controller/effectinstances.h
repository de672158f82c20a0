#pragma once

#include "compositor/effectpackage.h"
#include "model/project.h"
#include "playback/audiofx/audioeffectpackage.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Effect instances as the clip commands make them from catalogue packages, and the values they store.

// What an instance made from the package runs by: "gpu" for a shader pipeline, the FFmpeg filter of
// an FFmpeg package, empty for an effect the compositor draws itself.
QString effectEngineName(const EffectPackage &package);

// A new video effect: the package's engine name and id, its fixed values, then every declared
// parameter from the overrides when they name it, else its default (a switch as a bool), over a
// fixed value of the same key. No keyframes.
tovel::EffectInstance newEffectInstance(const EffectPackage &package, const QVariantMap &overrides = {});

// A new audio effect: named by the package's display name, every default stored as a double.
tovel::EffectInstance newAudioEffectInstance(const AudioEffectPackage &package);

// The value a video effect stores for a parameter set to value: a bool (value above 0.5) when the
// effect's package declares key as a switch, else the number. Not clamped to the parameter's range.
QVariant effectParamValue(const tovel::EffectInstance &effect, const QString &key, double value);

// The value the inspector shows for a declared parameter: the instance's own when it holds one,
// else the default (a switch as a bool).
QVariant shownParamValue(const tovel::EffectInstance &effect, const PackageParameter &parameter);
