#pragma once

#include <QMap>
#include <QString>

namespace tovel {

// The longest preroll an effect may ask for; longer ones are cut to it, negative ones read as none.
inline constexpr int kMaxPrerollMs = 10000;

// One resolved audio effect of a clip, as the clip's rack runs it.
struct AudioEffectSpec {
    QString processorId;           // registry id ("eq3", "echo", ...)
    int prerollMs = 0;             // audio the effect wants to see before the first audible sample
    QMap<QString, float> parameters; // pushed in key order
};

} // namespace tovel
