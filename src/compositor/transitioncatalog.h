#pragma once

#include "compositor/effectcategory.h"
#include "compositor/transitionpackage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace tovel {
struct Transition;
}

// One build of the transition catalogue; never changed once published.
struct TransitionCatalogSnapshot {
    // Sorted by order, then id.
    QList<TransitionPackage> packages;
    // Package id to its position in packages.
    QHash<QString, int> index;
    // Exactly the categories that occur, in the order of their first package.
    QList<EffectCategory> categories;
};

// The process-wide list of installed transition packages, built on first use from the transition
// search paths and rebuilt after add-ons change. Builds are published whole as shared, immutable
// snapshots: the compositor, audio and export threads keep the packages they found across reloads.
class TransitionCatalog {
public:
    TransitionCatalog() = delete;

    // The current build, loading it first if needed.
    static std::shared_ptr<const TransitionCatalogSnapshot> snapshot();
    // The packages of the current build (an implicitly shared copy).
    static QList<TransitionPackage> transitions();
    static QList<EffectCategory> categories();
    // The package with that id, or null; it stays valid for as long as the pointer is held.
    static std::shared_ptr<const TransitionPackage> find(const QString &id);
    // Rebuilds now from dirs, or from the transition search paths when dirs is empty.
    static void reload(const QStringList &dirs = QStringList());

    // The package's fixed values and parameter defaults, overridden by the transition's own values.
    static QVariantMap parameterValues(const tovel::Transition &transition, const TransitionPackage &package);
};
