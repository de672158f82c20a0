#pragma once

#include <QString>

// A category of the effect or transition browser: a slug id and the label shown for it.
struct EffectCategory {
    QString id;
    QString label;

    friend bool operator==(const EffectCategory &, const EffectCategory &) = default;
};
