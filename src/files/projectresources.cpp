/*
 * Walks a project's tracks and clips to work out what a saved project depends on: the installed
 * add-ons behind its content, and the media files to list as references or embedded copies. Both
 * collectors read the project without changing it and return their lists in order of first use.
 * For add-ons, a catalog id, font family or transition kind is turned into a folder by a
 * caller-supplied lookup, the folder into its owning add-on, and the owner is merged into one
 * entry per id. For files, the path decides whether a source is embedded, and emoji images are
 * left out as sources.
 */
#include "files/projectresources.h"

#include "model/project.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>

namespace {

QString lookup(const std::function<QString(const QString &)> &function, const QString &key)
{
    // Calling an empty std::function throws, so a lookup that was not supplied yields an empty
    // folder, which ownerOfDir treats as having no owner.
    return function ? function(key) : QString();
}

// Emoji images are rendered from the emoji font on demand into this folder.
QString emojiImageDir()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return appData.isEmpty() ? QString() : QDir(appData).filePath(QStringLiteral("emoji"));
}

} // namespace

// Compares cleaned path text only, without touching the disk, so links are not resolved and letter
// case counts. The root itself does not count as under it.
bool isPathUnder(const QString &path, const QString &root)
{
    if (path.isEmpty() || root.isEmpty())
        return false;
    QString cleanRoot = QDir::cleanPath(root);
    // The closing slash keeps siblings apart: root "/data/emoji" matches "/data/emoji/a.png" but
    // not "/data/emoji-old/a.png". A root of "/" already ends in one.
    if (!cleanRoot.endsWith(QLatin1Char('/')))
        cleanRoot += QLatin1Char('/');
    return QDir::cleanPath(path).startsWith(cleanRoot);
}

// refs and indexById must be passed together on every call, since the index holds positions in
// refs; removing or reordering entries between calls would break it.
void addProjectAddonRef(const std::optional<InstalledAddon> &owner, const QString &kind,
                        QList<ProjectAddonRef> &refs, QHash<QString, int> &indexById)
{
    if (!owner)
        return;
    const auto known = indexById.constFind(owner->id);
    if (known != indexById.constEnd()) {
        ProjectAddonRef &ref = refs[known.value()];
        if (!kind.isEmpty() && !ref.kinds.contains(kind))
            ref.kinds.append(kind);
        return;
    }
    ProjectAddonRef ref;
    ref.id = owner->id;
    ref.version = owner->version;
    ref.name = owner->name;
    if (!kind.isEmpty()) {
        ref.kinds.append(kind);
    } else {
        // Without a kind, a new entry takes every kind the add-on provides, each once.
        for (const AddonProvides &provides : owner->provides) {
            if (!ref.kinds.contains(provides.kind))
                ref.kinds.append(provides.kind);
        }
    }
    // Inserted before the append, so the current size is the new entry's position: with two
    // entries present it stores 2.
    indexById.insert(owner->id, int(refs.size()));
    refs.append(ref);
}

QList<ProjectAddonRef> collectProjectAddons(const tovel::Project &project, const ProjectResourceLookups &lookups)
{
    QList<ProjectAddonRef> refs;
    QHash<QString, int> indexById;
    // Clips share effects, fonts and folders: ask the registry once per directory.
    QHash<QString, std::optional<InstalledAddon>> ownerByDir;
    const auto ownerOfDir = [&ownerByDir](const QString &dir) -> std::optional<InstalledAddon> {
        if (dir.isEmpty())
            return std::nullopt;
        // Folders without an owner are cached too, as nullopt, so they are not asked about again.
        auto known = ownerByDir.constFind(dir);
        if (known == ownerByDir.constEnd())
            known = ownerByDir.insert(dir, InstalledAddonRegistry::ownerOf(dir));
        return known.value();
    };
    bool usesEmoji = false;
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            for (const tovel::EffectInstance &effect : clip.effects)
                addProjectAddonRef(ownerOfDir(lookup(lookups.effectPackageDir, effect.catalogId)),
                                   QStringLiteral("effects"), refs, indexById);
            for (const tovel::EffectInstance &effect : clip.audioEffects)
                addProjectAddonRef(ownerOfDir(lookup(lookups.audioEffectPackageDir, effect.catalogId)),
                                   QStringLiteral("audio-effects"), refs, indexById);
            if (clip.type == tovel::ClipType::Text || clip.type == tovel::ClipType::Subtitle)
                addProjectAddonRef(ownerOfDir(lookup(lookups.fontFamilyDir, clip.textStyle.fontFamily)),
                                   QStringLiteral("fonts"), refs, indexById);
            // A clip's own path names no content kind, hence the empty one.
            addProjectAddonRef(ownerOfDir(clip.path), QString(), refs, indexById);
            if (!clip.emoji.isEmpty())
                usesEmoji = true;
        }
        for (const tovel::Transition &transition : track.transitions)
            addProjectAddonRef(ownerOfDir(lookup(lookups.transitionPackageDir, transition.kind)),
                               QStringLiteral("transitions"), refs, indexById);
    }
    // Clips don't name the emoji font, so one emoji clip is enough to record the owners of all
    // folders providing it.
    if (usesEmoji) {
        for (const QString &root : InstalledAddonRegistry::rootsProviding(QStringLiteral("emoji-font")))
            addProjectAddonRef(ownerOfDir(root), QStringLiteral("emoji-font"), refs, indexById);
    }
    return refs;
}

QList<ProjectMediaEntry> collectProjectResourceFiles(const tovel::Project &project, bool forShareable,
                                                     const ProjectResourceLookups &lookups)
{
    const QString emojiDir = emojiImageDir();
    const QString denoiseDir = lookups.denoiseCacheDir;
    QList<ProjectMediaEntry> entries;
    QSet<QString> listed;
    // Paths are compared as exact text and the first entry wins, so the order of the passes below
    // settles the role and embedding of a path used twice.
    auto append = [&](const QString &path, ProjectMediaRole role, bool embedded) {
        if (path.isEmpty() || listed.contains(path))
            return;
        listed.insert(path);
        ProjectMediaEntry entry;
        entry.originalPath = path;
        entry.role = role;
        entry.embedded = embedded;
        entries.append(entry);
    };
    auto isEmojiImage = [&](const QString &path) { return !emojiDir.isEmpty() && isPathUnder(path, emojiDir); };
    // A shareable project embeds every source; otherwise only files under the denoise cache are
    // embedded. An empty cache folder matches nothing.
    auto embedSource = [&](const QString &path) { return forShareable || isPathUnder(path, denoiseDir); };

    for (const QString &id : project.assetOrder) {
        const tovel::Asset *asset = tovel::findAssetConst(project, id);
        if (!asset || asset->path.isEmpty() || isEmojiImage(asset->path))
            continue;
        append(asset->path, ProjectMediaRole::Source, embedSource(asset->path));
    }
    for (const tovel::Track &track : project.tracks) {
        for (const tovel::Clip &clip : track.clips) {
            if (!clip.emoji.isEmpty() || isEmojiImage(clip.path))
                continue;
            append(clip.path, ProjectMediaRole::Source, embedSource(clip.path));
        }
    }
    // Files the program made for a clip exist on this machine only: they always travel along.
    for (const tovel::Track &track : project.tracks) {
        // Emoji clips are not skipped here, so their mattes and face tracks are still listed.
        for (const tovel::Clip &clip : track.clips) {
            append(clip.mask.mattePath, ProjectMediaRole::Matte, true);
            append(clip.faceTrackPath, ProjectMediaRole::FaceTrack, true);
        }
    }
    return entries;
}
