#include "playback/audiofx/audioeffectcatalog.h"

#include "compositor/publishedcatalog.h"
#include "files/resourcesearchpaths.h"
#include "model/project.h"

#include <algorithm>
#include <limits>

namespace {

struct Snapshot {
    // Sorted by order, then id.
    QList<AudioEffectPackage> packages;
    // Package id to its position in packages.
    QHash<QString, int> index;
    QList<EffectCategory> categories;
};

using Catalogue = PublishedCatalog<Snapshot>;
Catalogue catalogue;

std::shared_ptr<const Snapshot> build(const QStringList &dirs)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->packages = loadAudioEffectPackages(
        dirs.isEmpty() ? resourceSearchPaths(QStringLiteral("TOVEL_AUDIO_EFFECTS_DIR"), QStringLiteral("audio-effects"),
                                             QStringLiteral("audio-effects"))
                       : dirs);
    snapshot->index = Catalogue::indexById(snapshot->packages);
    snapshot->categories = packageCategories(snapshot->packages, AudioEffectCatalog::categoryLabel);
    return snapshot;
}

std::shared_ptr<const Snapshot> current()
{
    return catalogue.current([] { return build(QStringList()); });
}

} // namespace

void AudioEffectCatalog::reload(const QStringList &dirs)
{
    catalogue.rebuild([&dirs] { return build(dirs); });
}

QList<AudioEffectPackage> AudioEffectCatalog::effects()
{
    return current()->packages;
}

std::shared_ptr<const AudioEffectPackage> AudioEffectCatalog::find(const QString &id)
{
    return Catalogue::find(current(), id);
}

QList<EffectCategory> AudioEffectCatalog::categories()
{
    return current()->categories;
}

QString AudioEffectCatalog::categoryLabel(const QString &id)
{
    // Every category, the built-in "voice", "transmission", "texture" and "space" too, is shown as its
    // id capitalised.
    if (id.isEmpty())
        return QStringLiteral("Other");
    return id.at(0).toUpper() + id.mid(1);
}

QVariantMap AudioEffectCatalog::parameterValues(const tovel::EffectInstance &instance, const AudioEffectPackage &package)
{
    QVariantMap values;
    for (const PackageParameter &parameter : package.parameters) {
        const auto it = instance.parameters.constFind(parameter.identifier);
        values.insert(parameter.identifier,
                      it != instance.parameters.constEnd() ? *it : QVariant(parameter.defaultValue));
    }
    return values;
}

quint64 AudioEffectCatalog::generation()
{
    return catalogue.generation();
}

QList<tovel::AudioEffectSpec> AudioEffectCatalog::resolveEffects(const QList<tovel::EffectInstance> &effects)
{
    // One list for the whole clip, even if a reload publishes another meanwhile.
    const std::shared_ptr<const Snapshot> snapshot = current();
    QList<tovel::AudioEffectSpec> specs;
    for (const tovel::EffectInstance &effect : effects) {
        const std::shared_ptr<const AudioEffectPackage> package = Catalogue::find(snapshot, effect.catalogId);
        if (!package)
            continue;
        tovel::AudioEffectSpec spec;
        spec.processorId = package->processor;
        spec.prerollMs = package->prerollMs;
        // Every value of a project passes here on its way to a processor, whether it is played,
        // mixed down or exported: each is brought into its parameter's range (what the document
        // holds stays as it is). A package may declare ends beyond a float's.
        for (const PackageParameter &parameter : package->parameters) {
            const double value = boundedParameterNumber(parameter, effect.parameters.value(parameter.identifier));
            spec.parameters.insert(parameter.identifier,
                                   static_cast<float>(std::clamp(value, double(std::numeric_limits<float>::lowest()),
                                                                 double(std::numeric_limits<float>::max()))));
        }
        specs.append(spec);
    }
    return specs;
}
