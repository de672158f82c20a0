// Fuzzes the effect and transition package readers as the catalogues use them: the manifest (as
// "effect.json" and as "transition.json") and the files it names are written into a package folder
// and read through the loaders. Whatever a package names, nothing outside the package may be read:
// every file path an accepted package keeps lies inside it, and no shader text comes from outside.
// Input form: fuzzpackagefolder.h.
#include "fuzzpackagefolder.h"
#include "fuzzworkdir.h"

#include "compositor/effectpackage.h"
#include "compositor/transitionpackage.h"

namespace {

void checkPipeline(const QString &parent, const EffectPipeline &pipeline)
{
    if (!pipeline.valid || pipeline.passes.isEmpty())
        __builtin_trap();
    for (const EffectPipeline::Texture &texture : pipeline.textures)
        FuzzPackageFolder::checkInside(parent, texture.path, "texture");
    for (const EffectPipeline::Pass &pass : pipeline.passes) {
        FuzzPackageFolder::checkNotOutside(pass.fragmentSource, "shader");
        if (pass.fragmentSource.isEmpty())
            __builtin_trap();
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
    const QString parent = FuzzWorkDir::instance().freshOutput(QStringLiteral("effects"));
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!FuzzPackageFolder::write(parent, input, {QStringLiteral("effect.json"), QStringLiteral("transition.json")}))
        return 0;
    const QStringList dirs{FuzzPackageFolder::packagesDir(parent)};

    const QList<EffectPackage> effects = loadEffectPackages(dirs);
    if (effects.size() > 1)
        __builtin_trap();
    for (const EffectPackage &effect : effects) {
        FuzzPackageFolder::checkNotOutside(effect.id, "effect manifest");
        FuzzPackageFolder::checkInside(parent, effect.thumbnailPath, "thumbnail");
        if (effect.gpu)
            checkPipeline(parent, effect.pipeline);
    }

    const QList<TransitionPackage> transitions = loadTransitionPackages(dirs);
    if (transitions.size() > 1)
        __builtin_trap();
    for (const TransitionPackage &transition : transitions) {
        FuzzPackageFolder::checkNotOutside(transition.id, "transition manifest");
        FuzzPackageFolder::checkInside(parent, transition.previewStripPath, "preview strip");
        if (transition.previewStripPath.isEmpty() ? transition.previewFrames != 0 : transition.previewFrames < 1)
            __builtin_trap();
        checkPipeline(parent, transition.pipeline);
    }
    return 0;
}
