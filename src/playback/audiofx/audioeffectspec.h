#pragma once

#include <QMap>
#include <QString>

namespace tovel {

// One resolved audio effect of a clip, as the clip's rack runs it.
struct AudioEffectSpec {
    QString processorId;           // registry id ("eq3", "echo", ...)
    int prerollMs = 0;             // audio the effect wants to see before the first audible sample
    QMap<QString, float> parameters; // pushed in key order
};

} // namespace tovel
