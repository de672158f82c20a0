// Readers, commands and upkeep steps whose behaviour is still to be built. Each gives the value the
// interface starts with (empty lists and maps, zero, false) or does nothing, so the interface
// surface is complete. When a feature is built, its definitions move from here into the source
// file of that feature.
#include "controller/appcontroller.h"

QVariantList AppController::selectedClipEffects() const
{
    return {};
}

QVariantList AppController::selectedClipAudioEffects() const
{
    return {};
}

// The sub-maps of the clip data map: each feature that owns the record builds its map here.
QVariantMap AppController::textStyleMap(const tovel::TextStyle &)
{
    return {};
}

QVariantMap AppController::shapeStyleMap(const tovel::ShapeStyle &)
{
    return {};
}

QVariantMap AppController::effectMap(const tovel::EffectInstance &, int, tovel::TimeUs)
{
    return {};
}

QVariantMap AppController::audioEffectMap(const tovel::EffectInstance &)
{
    return {};
}

