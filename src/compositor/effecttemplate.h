#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// A beat pulse of one effect parameter: the parameter rests at rest and jumps to peak on a beat,
// falling back over decayMs.
struct EffectTemplatePulse {
    QString param;
    double rest = 0.0;
    double peak = 1.0;
    int decayMs = 100;
    bool enabled = false;
};

// A beat pulse of the clip's speed.
struct EffectTemplateSpeedPulse {
    double rest = 1.0;
    double peak = 0.4;
    int decayMs = 600;
    bool enabled = false;
};

// One effect of a template, with its parameter values.
struct EffectTemplateLayer {
    // An id of the video effect catalogue.
    QString effectId;
    QVariantMap params;
    EffectTemplatePulse pulse;
};

// Copies of the clip layered under it; the lists may differ in length from count.
struct EffectTemplateClones {
    int count = 0;
    QList<double> opacity;
    QList<double> scale;
};

// A role-tagged list of layers ("background", "foreground", "clone", ...).
struct EffectTemplateTrack {
    QString role;
    QList<EffectTemplateLayer> layers;
    double opacity = 1.0;
    EffectTemplateSpeedPulse speedPulse;
};

// A ready-made combination of video effects for one clip, read from "template.json".
struct EffectTemplate {
    QString id;
    QString displayName;
    // A category slug.
    QString category;
    int order = 0;
    // When pulses fire: "onset", "beat", "clip" or any other text, passed on unchanged.
    QString sync;
    bool requiresSegmentation = false;
    QList<EffectTemplateLayer> layers;
    QList<EffectTemplateTrack> tracks;
    EffectTemplateClones clones;
    EffectTemplateSpeedPulse speedPulse;
    // Absolute path of the package directory.
    QString dir;
    // Absolute path of "thumbnail.png", empty when there is none.
    QString thumbnail;
};
