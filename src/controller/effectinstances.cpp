/*
 * Builds effect instances from catalogue packages and settles whether a parameter value is stored
 * as a number or a switch. New video effects and the inspector share defaultValue, so a parameter
 * missing from an instance shows what a new one would start with.
 */
#include "controller/effectinstances.h"

#include "compositor/effectcatalog.h"

#include <memory>

namespace {

// A switch is on only above 0.5: 1.0 gives true, 0.5 gives false. effectParamValue uses the same
// threshold.
QVariant defaultValue(const PackageParameter &parameter)
{
    if (parameter.isBoolean)
        return parameter.defaultValue > 0.5;
    return parameter.defaultValue;
}

} // namespace

QString effectEngineName(const EffectPackage &package)
{
    // Tested first, so the gpu flag wins over compositorOnly.
    if (package.gpu)
        return QStringLiteral("gpu");
    return package.compositorOnly ? QString() : package.filterName;
}

tovel::EffectInstance newEffectInstance(const EffectPackage &package, const QVariantMap &overrides)
{
    tovel::EffectInstance effect;
    effect.name = effectEngineName(package);
    effect.catalogId = package.id;
    effect.parameters = package.fixedParams;
    for (const PackageParameter &parameter : package.parameters)
        effect.parameters.insert(parameter.identifier, overrides.value(parameter.identifier, defaultValue(parameter)));
    return effect;
}

tovel::EffectInstance newAudioEffectInstance(const AudioEffectPackage &package)
{
    tovel::EffectInstance effect;
    effect.name = package.displayName;
    effect.catalogId = package.id;
    for (const PackageParameter &parameter : package.parameters)
        effect.parameters.insert(parameter.identifier, parameter.defaultValue);
    return effect;
}

QVariant effectParamValue(const tovel::EffectInstance &effect, const QString &key, double value)
{
    if (const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(effect.catalogId)) {
        for (const PackageParameter &parameter : package->parameters) {
            if (parameter.identifier == key)
                return parameter.isBoolean ? QVariant(value > 0.5) : QVariant(value);
        }
    }
    // Reached when the package is not in the catalogue or does not declare the key.
    return value;
}

QVariant shownParamValue(const tovel::EffectInstance &effect, const PackageParameter &parameter)
{
    const QVariant stored = effect.parameters.value(parameter.identifier);
    // Tests presence, not truth: a stored false or 0 is shown as it is.
    return stored.isValid() ? stored : defaultValue(parameter);
}
