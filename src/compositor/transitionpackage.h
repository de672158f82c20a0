#pragma once

#include "compositor/effectpipeline.h"
#include "compositor/packageparameter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One installed transition package, read from a directory holding "transition.json". Its pipeline
// may read source picture 0 (the outgoing clip) and 1 (the incoming clip).
struct TransitionPackage {
    // The value a transition's kind names.
    QString id;
    QString displayName;
    // A category slug.
    QString category;
    QList<PackageParameter> parameters;
    // baseDir is the package directory and error the package's load error.
    EffectPipeline pipeline;
    // Values always added to the parameter map.
    QVariantMap fixedParams;
    // How the two clips' sounds are mixed: "crossfade", "dip" or "hold".
    QString audioCurve;
    // Empty when the strip file is missing.
    QString previewStripPath;
    // Frames side by side in the strip; 0 without a strip.
    int previewFrames = 0;
    int order = 0;
};

// The directories searched for transition packages, in order of precedence.
QStringList transitionSearchPaths();

// Reads one package directory. On failure the pipeline's error and *error (when not null) hold the
// message and the record is returned as far as it was read.
TransitionPackage parseTransitionPackage(const QString &packageDir, QString *error);

// Reads every package directory below the given folders, in order: the first package of an id wins,
// bad packages are skipped with a warning. Sorted by order, then id.
QList<TransitionPackage> loadTransitionPackages(const QStringList &dirs);
