// Fuzzes the audio effect package reader as the catalogue uses it, and runs every package it
// accepts through an audio effect rack at the lowest, a common and the highest rate a project may
// have. The input is that of fuzzpackagefolder.h; a piece named "values" holds a JSON object of
// the parameter values the applied effect sets. Nothing outside the package may be read, and the
// rack must give finite samples for finite input.
#include "fuzzpackagefolder.h"
#include "fuzzworkdir.h"

#include "model/project.h"
#include "model/projectdocument.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace {

QVariantMap appliedValues(const QString &parent)
{
    QFile file(QDir(FuzzPackageFolder::packageDir(parent)).filePath(QStringLiteral("values")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

void runRack(const QList<tovel::AudioEffectSpec> &specs, int sampleRate)
{
    tovel::AudioEffectRack rack;
    if (!rack.configure(specs, sampleRate))
        __builtin_trap();
    constexpr int kFrames = 700;
    std::vector<float> samples(2 * kFrames);
    for (int block = 0; block < 3; ++block) {
        for (int i = 0; i < kFrames; ++i) {
            const double t = double(block * kFrames + i) / sampleRate;
            samples[2 * i] = float(0.8 * std::sin(2 * M_PI * 440 * t));
            samples[2 * i + 1] = (i % 64) < 32 ? 0.5f : -0.5f;
        }
        if (block == 0)
            rack.preroll(samples.data(), kFrames);
        rack.process(samples.data(), kFrames);
        for (const float sample : samples) {
            if (!std::isfinite(sample))
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzWorkDir::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString parent = FuzzWorkDir::instance().freshOutput(QStringLiteral("audio"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!FuzzPackageFolder::write(parent, input, {QStringLiteral("audio-effect.json")}))
        return 0;
    AudioEffectCatalog::reload({FuzzPackageFolder::packagesDir(parent)});
    const QList<AudioEffectPackage> packages = AudioEffectCatalog::effects();
    if (packages.size() > 1)
        __builtin_trap();
    if (packages.isEmpty())
        return 0;
    const AudioEffectPackage &package = packages.first();
    FuzzPackageFolder::checkNotOutside(package.id, "manifest");
    FuzzPackageFolder::checkInside(parent, package.thumbnailPath, "thumbnail");

    tovel::EffectInstance effect;
    effect.catalogId = package.id;
    effect.parameters = appliedValues(parent);
    const QList<tovel::AudioEffectSpec> specs = AudioEffectCatalog::resolveEffects({effect});
    if (specs.size() != 1)
        __builtin_trap();
    for (const int rate : {tovel::kMinSampleRate, 48000, tovel::kMaxSampleRate})
        runRack(specs, rate);
    return 0;
}
