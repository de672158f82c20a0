#include "playback/audiofx/audioeffectcatalog.h"

#include "files/resourcesearchpaths.h"
#include "model/project.h"

#include <QSet>

#include <mutex>
#include <utility>

namespace {

struct Snapshot {
    QList<AudioEffectPackage> packages;
};

// The published list. The mutex is held only to swap it or to take a reference to it: a build is
// made outside it and never changed afterwards, and readers keep the one they took.
std::mutex g_mutex;
std::shared_ptr<const Snapshot> g_snapshot;

std::shared_ptr<const Snapshot> published()
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_snapshot;
}

std::shared_ptr<const Snapshot> current()
{
    std::shared_ptr<const Snapshot> snapshot = published();
    if (!snapshot) {
        AudioEffectCatalog::reload();
        snapshot = published();
    }
    return snapshot;
}

std::shared_ptr<const AudioEffectPackage> findIn(const std::shared_ptr<const Snapshot> &snapshot, const QString &id)
{
    for (const AudioEffectPackage &package : snapshot->packages) {
        if (package.id == id)
            return std::shared_ptr<const AudioEffectPackage>(snapshot, &package);
    }
    return nullptr;
}

} // namespace

void AudioEffectCatalog::reload(const QStringList &dirs)
{
    const QStringList roots = dirs.isEmpty()
        ? resourceSearchPaths(QStringLiteral("TOVEL_AUDIO_EFFECTS_DIR"), QStringLiteral("audio-effects"),
                              QStringLiteral("audio-effects"))
        : dirs;
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->packages = loadAudioEffectPackages(roots);
    std::shared_ptr<const Snapshot> previous;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        previous = std::exchange(g_snapshot, std::move(snapshot));
    }
    // The old build is released outside the lock (if this was its last reference).
}

QList<AudioEffectPackage> AudioEffectCatalog::effects()
{
    return current()->packages;
}

std::shared_ptr<const AudioEffectPackage> AudioEffectCatalog::find(const QString &id)
{
    return findIn(current(), id);
}

QList<EffectCategory> AudioEffectCatalog::categories()
{
    const std::shared_ptr<const Snapshot> snapshot = current();
    QList<EffectCategory> categories;
    QSet<QString> seen;
    for (const AudioEffectPackage &package : snapshot->packages) {
        if (seen.contains(package.category))
            continue;
        seen.insert(package.category);
        categories.append(EffectCategory{package.category, categoryLabel(package.category)});
    }
    return categories;
}

QString AudioEffectCatalog::categoryLabel(const QString &id)
{
    if (id == QLatin1String("voice"))
        return QStringLiteral("Voice");
    if (id == QLatin1String("transmission"))
        return QStringLiteral("Transmission");
    if (id == QLatin1String("texture"))
        return QStringLiteral("Texture");
    if (id == QLatin1String("space"))
        return QStringLiteral("Space");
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

QList<tovel::AudioEffectSpec> AudioEffectCatalog::resolveEffects(const QList<tovel::EffectInstance> &effects)
{
    // One list for the whole clip, even if a reload publishes another meanwhile.
    const std::shared_ptr<const Snapshot> snapshot = current();
    QList<tovel::AudioEffectSpec> specs;
    for (const tovel::EffectInstance &effect : effects) {
        const std::shared_ptr<const AudioEffectPackage> package = findIn(snapshot, effect.catalogId);
        if (!package)
            continue;
        tovel::AudioEffectSpec spec;
        spec.processorId = package->processor;
        spec.prerollMs = package->prerollMs;
        const QVariantMap values = parameterValues(effect, *package);
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            spec.parameters.insert(it.key(), static_cast<float>(it.value().toDouble()));
        specs.append(spec);
    }
    return specs;
}
