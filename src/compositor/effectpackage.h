#pragma once

#include "compositor/effectpipeline.h"
#include "compositor/packageparameter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One installed video effect package, read from a directory holding "effect.json".
struct EffectPackage {
    QString id;
    QString displayName;
    // A category slug.
    QString category;
    QList<PackageParameter> parameters;
    // Backend "compositor": the frame compositor implements the effect itself.
    bool compositorOnly = false;
    // Backend "libav": an FFmpeg filter name, or a filter description with {{name}} placeholders.
    QString filterName;
    QString graphTemplate;
    // Values always added to the effect's parameter map.
    QVariantMap fixedParams;
    // Backend "gpu": a shader pipeline.
    bool gpu = false;
    // The effect needs face landmarks.
    bool requiresFace = false;
    // The GPU description; baseDir is the package directory and error the package's load error.
    EffectPipeline pipeline;
    int order = 0;
    // Empty when the thumbnail file is missing.
    QString thumbnailPath;
};

// The directories searched for effect packages, in order of precedence.
QStringList effectSearchPaths();

// Reads one package directory. On failure the pipeline's error and *error (when not null) hold the
// message and the record is returned as far as it was read; on success both are empty.
EffectPackage parseEffectPackage(const QString &packageDir, QString *error);

// Reads every package directory below the given folders, in order: the first package of an id wins,
// bad packages are skipped with a warning. Sorted by order, then id.
QList<EffectPackage> loadEffectPackages(const QStringList &dirs);
