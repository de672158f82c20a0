#pragma once

#include "compositor/packageparameter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One installed audio effect package: a directory whose "audio-effect.json" names a built-in
// processor id and the effect's user-facing parameters.
struct AudioEffectPackage {
    QString id;
    QString displayName;           // the id when the manifest gives none
    QString category;              // a category slug; "space" when the manifest gives none
    int order = 0;
    QString processor;             // a registered processor id
    int prerollMs = 0;             // 0 .. tovel::kMaxPrerollMs
    QList<PackageParameter> parameters;
    QString packageDir;            // absolute
    QString icon;                  // as written
    QString thumbnailPath;         // empty when nothing exists there
};

// Reads one package directory's manifest. On failure nothing, with the reason in *error (when not
// null).
std::optional<AudioEffectPackage> parseAudioEffectPackage(const QString &packageDir, QString *error);

// Reads every package directory below the given folders, in order: bad packages are skipped with a
// warning, and of two packages with one id the first found stays. Sorted by order, then id.
QList<AudioEffectPackage> loadAudioEffectPackages(const QStringList &dirs);
