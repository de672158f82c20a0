#pragma once

#include "compositor/effectcategory.h"
#include "playback/audiofx/audioeffectpackage.h"
#include "playback/audiofx/audioeffectspec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace tovel {
struct EffectInstance;
}

// The process-wide list of installed audio effect packages, built on first use from the audio effect
// search paths and rebuilt after add-ons change. Every build is made off to the side and published
// whole, so that the mixing threads, which resolve clip effects through it, never see a half-built
// list and keep the one they started with.
class AudioEffectCatalog {
public:
    AudioEffectCatalog() = delete;

    // Rebuilds from dirs, or from the audio effect search paths when dirs is empty.
    static void reload(const QStringList &dirs = QStringList());

    // The packages, sorted by order and then id (an implicitly shared copy: cheap, safe to keep).
    static QList<AudioEffectPackage> effects();
    // The package with exactly that id, or null. It stays valid for as long as the pointer is held,
    // whatever reloads happen meanwhile.
    static std::shared_ptr<const AudioEffectPackage> find(const QString &id);
    // Every category of the packages, in list order, with its label.
    static QList<EffectCategory> categories();
    static QString categoryLabel(const QString &id);

    // The value of each declared parameter: the effect's own, else the package's default. Values of
    // names the package does not declare are left out.
    static QVariantMap parameterValues(const tovel::EffectInstance &instance, const AudioEffectPackage &package);
    // The clip's effects that have a package, in order, as the rack runs them: each declared
    // parameter's value brought into its range, a value that is no finite number taking the default.
    static QList<tovel::AudioEffectSpec> resolveEffects(const QList<tovel::EffectInstance> &effects);
    // Changes whenever a new list is published; read without a lock, so that a mixing thread can
    // keep what it resolved until then.
    static quint64 generation();
};
