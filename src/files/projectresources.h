#pragma once

#include "files/installedaddonregistry.h"
#include "files/projectcontainerformat.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tovel {
struct Project;
}

// What the content catalogues of higher layers know about a project's effects, fonts and
// transitions, handed in as plain values by the caller (the editor controller) so that this layer
// does not reach up to them. Each lookup gives the directory of the package or font pack with that
// id or name, or an empty string when the catalogue has none; an empty function knows nothing.
struct ProjectResourceLookups {
    std::function<QString(const QString &effectId)> effectPackageDir;
    std::function<QString(const QString &audioEffectId)> audioEffectPackageDir;
    std::function<QString(const QString &fontFamily)> fontFamilyDir;
    std::function<QString(const QString &transitionKind)> transitionPackageDir;
    // Results of the noise removal, which exist on this machine only (always embedded).
    QString denoiseCacheDir;
};

// The installed add-ons the project uses and for which content kinds, in order of first use.
QList<ProjectAddonRef> collectProjectAddons(const tovel::Project &project, const ProjectResourceLookups &lookups);

// Every media file the project refers to, once each: assets, then clip sources in timeline order,
// then mattes and face tracks clip by clip. A shareable copy embeds them all; an ordinary save only
// noise-removal results, mattes and face tracks. Emoji images are left out: they are made again
// from the emoji font wherever the project opens.
QList<ProjectMediaEntry> collectProjectResourceFiles(const tovel::Project &project, bool forShareable,
                                                     const ProjectResourceLookups &lookups);

// Adds a reference to the owning add-on, or the kind to the reference already there.
void addProjectAddonRef(const std::optional<InstalledAddon> &owner, const QString &kind,
                        QList<ProjectAddonRef> &refs, QHash<QString, int> &indexById);

// Whether path lies below root (a path equal to root does not); false when either is empty.
bool isPathUnder(const QString &path, const QString &root);
