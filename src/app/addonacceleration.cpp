// The choice of AI acceleration: which ONNX Runtime variant the AI tools prefer.
#include "app/addonmanager.h"

#include "ai/ortruntime.h"

#include <QVariantMap>

namespace {

QString accelerationLabel(const QString &variant)
{
    if (variant == QLatin1String("cuda"))
        return AddonManager::tr("NVIDIA graphics (faster)");
    if (variant == QLatin1String("webgpu"))
        return AddonManager::tr("Graphics card (faster)");
    return variant.toUpper();
}

QVariantMap accelerationOption(const QString &value, const QString &label)
{
    return QVariantMap{{QStringLiteral("value"), value},
                       {QStringLiteral("label"), label},
                       {QStringLiteral("available"), true}};
}

} // namespace

bool AddonManager::runtimeAvailable() const
{
    return OrtRuntime::isAvailable();
}

QVariantList AddonManager::accelerationOptions() const
{
    // Every row but "auto" comes from the variants found on disk, so all are available.
    QVariantList options{accelerationOption(QStringLiteral("auto"), tr("Automatic (recommended)")),
                         accelerationOption(QStringLiteral("cpu"), tr("This computer"))};
    for (const QString &variant : OrtRuntime::availableVariants()) {
        if (variant != QLatin1String("cpu"))
            options.append(accelerationOption(variant, accelerationLabel(variant)));
    }
    return options;
}

QString AddonManager::acceleration() const
{
    return OrtRuntime::preferredVariant();
}

void AddonManager::setAcceleration(const QString &variant)
{
    if (variant == OrtRuntime::preferredVariant())
        return;
    OrtRuntime::setPreferredVariant(variant);
    const QString chosen = variant.trimmed().toLower();
    const QString loaded = OrtRuntime::loadedVariant();
    if (!loaded.isEmpty() && loaded != chosen && chosen != QLatin1String("auto")) {
        // Only another runtime build needs a new process; a provider add-on's variant does not.
        for (const OrtRuntime::InstalledRuntime &runtime : OrtRuntime::installedRuntimes()) {
            if (runtime.variant == chosen) {
                m_restartRequired = true;
                break;
            }
        }
    }
    emit kindChanged(QStringLiteral("onnxruntime"));
}

void AddonManager::noteRuntimeAddonChanged()
{
    if (!OrtRuntime::loadedVariant().isEmpty())
        m_restartRequired = true;
}
