/*
 * Fills the struct of lookups with functions that ask the catalogues, plus one fixed folder path.
 */
#include "controller/catalogresourcelookups.h"

#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"
#include "graphics/fontcatalog.h"
#include "media/denoisecache.h"
#include "playback/audiofx/audioeffectcatalog.h"

ProjectResourceLookups catalogResourceLookups()
{
    ProjectResourceLookups lookups;
    // The functions capture nothing and search the catalogue when they are called, so the answer
    // is that of the catalogue at that moment. An id it does not know gives an empty string rather
    // than an error.
    lookups.effectPackageDir = [](const QString &id) {
        const std::shared_ptr<const EffectPackage> package = EffectCatalog::find(id);
        return package ? package->pipeline.baseDir : QString();
    };
    lookups.audioEffectPackageDir = [](const QString &id) {
        const std::shared_ptr<const AudioEffectPackage> package = AudioEffectCatalog::find(id);
        return package ? package->packageDir : QString();
    };
    lookups.fontFamilyDir = [](const QString &family) {
        const FontCatalogFamily *found = FontCatalog::family(family);
        return found ? found->dir : QString();
    };
    lookups.transitionPackageDir = [](const QString &kind) {
        const std::shared_ptr<const TransitionPackage> package = TransitionCatalog::find(kind);
        return package ? package->pipeline.baseDir : QString();
    };
    // Unlike the functions, this path is read once, when the lookups are made.
    lookups.denoiseCacheDir = denoiseCacheDir();
    return lookups;
}
