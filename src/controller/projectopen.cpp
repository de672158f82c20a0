/*
 * Opens a project file and replaces the open project with its contents. The manifest is read at
 * once; embedded media are unpacked on a pool thread, and both routes meet in finishProjectLoad,
 * which decides whether the result may still be applied. Applying a document swaps in the new
 * model, repairs its media paths, then resets playback, undo and selection before announcing the
 * change. A load generation ties background results to the open that started them, and the path
 * map from unpacking is consumed by the next document applied. Missing catalog items, add-ons and
 * media are reported without stopping the open.
 */
#include "controller/appcontroller.h"

#include "compositor/effectcatalog.h"
#include "compositor/transitioncatalog.h"
#include "controller/joblink.h"
#include "controller/mediaproblems.h"
#include "controller/projectmediafolders.h"
#include "files/installedaddonregistry.h"
#include "files/projectcontainer.h"
#include "graphics/emojicatalog.h"
#include "graphics/stickercatalog.h"
#include "media/clipreaderregistry.h"
#include "model/projectdocument.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Drawn by the compositor itself when no package of that id is installed, so never missing.
const QString kBuiltInTransition = QStringLiteral("crossfade");

} // namespace

// Failures up to the manifest check return before the generation is raised, so a bad location or
// unreadable file does not cancel an earlier open that is still unpacking.
void AppController::loadProject(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (path.isEmpty()) {
        setLastMessage(QStringLiteral("That project location isn\u2019t valid"), true);
        return;
    }
    QString error;
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    if (!info) {
        setLastMessage(error, true);
        return;
    }
    // The id comes from the file and names the folder written into: only a safe id does.
    const QString mediaFolder = projectMediaFolder(info->id);
    // An id that gives no folder is refused only when there is something to unpack; without
    // embedded media nothing is written, so the project still opens.
    if (info->embeddedBytes > 0 && mediaFolder.isEmpty()) {
        setLastMessage(QStringLiteral("unsafe project id in project: %1").arg(info->id), true);
        return;
    }

    ProjectLoadRequest request;
    request.path = path;
    request.manifest = *info;
    // Raising the number makes any earlier load stale: if A starts as 1 and B as 2, A's result
    // arrives with 1, no longer matches and is dropped.
    request.generation = ++m_loadGeneration;
    request.changesAtStart = m_unsavedChangeCount;
    // With nothing to unpack, the load finishes within this call, with an empty path map, so the
    // saved media paths stay as they are.
    if (info->embeddedBytes <= 0) {
        finishProjectLoad(request, {}, QString(), true);
        return;
    }
    setLastMessage(QStringLiteral("Unpacking project media\u2026"));
    // The worker uses only its own copies of the request and folder, because the open project can
    // be edited while it runs. The result is posted through the link rather than applied here.
    QThreadPool::globalInstance()->start([this, link = m_jobLink, request, mediaFolder] {
        QHash<QString, QString> pathMap;
        QString loadError;
        const bool ok = ProjectContainer::load(request.path, mediaFolder, {}, &pathMap, &loadError);
        link->post([this, request, pathMap, loadError, ok] { finishProjectLoad(request, pathMap, loadError, ok); });
    });
}

// The stale check comes before the error check, so a load that was overtaken shows neither its
// result nor its error.
void AppController::finishProjectLoad(const ProjectLoadRequest &request, const QHash<QString, QString> &pathMap,
                                      const QString &error, bool ok)
{
    if (request.generation != m_loadGeneration)
        return; // a later open took over
    if (!ok) {
        setLastMessage(error, true);
        return;
    }
    if (m_unsavedChangeCount != request.changesAtStart) {
        // The project stayed editable while the media unpacked; replacing it now would throw away
        // what was done meanwhile without asking. Opening again goes through the unsaved-changes
        // question first.
        setLastMessage(QStringLiteral("\u201c%1\u201d wasn\u2019t opened because the current project changed while it "
                                      "was unpacking \u2014 open it again to switch")
                           .arg(QFileInfo(request.path).fileName()),
                       true);
        return;
    }
    // Must be set before the document is applied, since applyProjectDocument uses the map and then
    // empties it. The code further down therefore reads the pathMap parameter, not the member.
    m_mediaPathMap = pathMap;
    // A container's document is always an object, so applying it cannot fail.
    applyProjectDocument(request.manifest.document);

    // The project now refers to unpacked files, so the set holds the unpacked paths, or the saved
    // path where the map has no entry. buildProjectDocument looks paths up here to keep such media
    // embedded on the next save.
    m_embeddedMediaPaths.clear();
    for (const ProjectMediaEntry &entry : request.manifest.media) {
        if (entry.embedded && entry.role == ProjectMediaRole::Source)
            m_embeddedMediaPaths.insert(pathMap.value(entry.originalPath, entry.originalPath));
    }
    if (m_currentProjectPath != request.path) {
        m_currentProjectPath = request.path;
        emit currentProjectPathChanged();
    }
    addRecentProject(request.path);
    deleteAutosaveFile();
    // An opened project brings its own canvas, so shouldConfigureProjectForAsset must no longer
    // offer to take one from an asset.
    if (!m_projectLayoutChosen) {
        m_projectLayoutChosen = true;
        emit projectLayoutChosenChanged();
    }
    setLastMessage(QStringLiteral("Project loaded"));
    // Whatever it holds that this version does not know was left out while reading.
    const int version = tovel::projectDocumentVersion(request.manifest.document);
    if (version > tovel::kProjectDocumentVersion) {
        setLastMessage(QStringLiteral("\u201c%1\u201d was saved by a newer version of Tovel (project version %2): "
                                      "what this version does not know is not shown, and saving over the file "
                                      "leaves it out")
                           .arg(QFileInfo(request.path).fileName())
                           .arg(version));
    }
    reportMissingAddons(request.manifest.addons);
    reportChangedMedia(request.generation);
}

// Checks the media files on a pool thread, working from a list of uses taken beforehand, because
// m_project may change meanwhile. The answer is shown only if generation and project id both still
// match: the first rules out a later open, the second a project replaced in some other way.
void AppController::reportChangedMedia(int generation)
{
    const QList<MediaUse> uses = projectMediaUses(m_project);
    if (uses.isEmpty())
        return;
    QThreadPool::globalInstance()->start([this, link = m_jobLink, uses, generation, id = m_project.id] {
        const QList<MediaProblem> problems = findMediaProblems(uses, true);
        if (problems.isEmpty())
            return;
        link->post([this, problems, generation, id] {
            if (generation == m_loadGeneration && id == m_project.id)
                setLastMessage(openedMediaMessage(problems), true);
        });
    });
}

// Fails only when the bytes do not hold a JSON object; the open project is then left untouched.
// The path map is emptied even so, or it would be applied to the next, unrelated document. error
// may be null.
bool AppController::applyProjectJson(const QByteArray &json, QString *error)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) {
        m_mediaPathMap.clear();
        if (error)
            *error = QStringLiteral("Invalid project file");
        return false;
    }
    applyProjectDocument(document.object());
    return true;
}

void AppController::applyProjectDocument(const QJsonObject &document)
{
    // Before any picture or sound of this project is asked for: what was decoded of files deleted or
    // replaced since, and the old files themselves kept open, would show and sound where the
    // message says the file is gone or changed.
    forgetChangedMedia();
    m_project = tovel::projectFromJson(document, nullptr);
    // An empty result means there is nothing to remap, and the stored path stays.
    for (tovel::Asset &asset : m_project.assets) {
        const QString moved = StickerCatalog::remapBuiltinPath(asset.path);
        if (!moved.isEmpty())
            asset.path = moved;
    }
    // Emptied right after use, so that a later document is not rewritten with this project's
    // paths.
    applyMediaPathMap();
    m_mediaPathMap.clear();
    for (tovel::Track &track : m_project.tracks) {
        for (tovel::Clip &clip : track.clips) {
            // Emoji clips take their picture from the catalog by the emoji itself, whatever path
            // was saved. One image serves as media, thumbnail and filmstrip; if the catalog has
            // none, the saved paths remain.
            if (clip.emoji.isEmpty())
                continue;
            const QString image = EmojiCatalog::imagePath(clip.emoji);
            if (!image.isEmpty()) {
                clip.path = image;
                clip.thumbnailPath = image;
                clip.filmstripPath = image;
            }
        }
    }
    m_dropsAwaitingProbe.clear();
    // Comes after the path repairs and before fillMissingFilmstripPaths, which asks m_assets for
    // media by an index into the new project.
    if (m_assets)
        m_assets->setProject(&m_project);
    reportMissingCatalogItems();

    if (m_playing) {
        m_playing = false;
        m_playback.pause();
        emit playingChanged();
        syncHiddenClip();
    }
    m_snapEnabled = document.value(QLatin1String("snapEnabled")).toBool(true);
    m_rippleEnabled = document.value(QLatin1String("rippleEnabled")).toBool(false);

    // Documents without playheadUs give the position in seconds, scaled here: 2.5 becomes 2500000.
    // A missing or non-numeric value reads as 0.
    const double stored = document.contains(QLatin1String("playheadUs"))
                              ? document.value(QLatin1String("playheadUs")).toDouble()
                              : document.value(QLatin1String("playheadSeconds")).toDouble(0.0) * 1000000.0;
    // NaN and values beyond the 64-bit range read as 0 and the duration.
    tovel::TimeUs playhead = 0;
    // The bound lies just under the largest 64-bit value, about 9.223e18, because converting a
    // double outside the range is undefined. NaN fails both comparisons and negative values fail
    // the second, so the playhead stays 0.
    if (stored >= 9.2e18)
        playhead = std::numeric_limits<tovel::TimeUs>::max();
    else if (stored > 0)
        playhead = tovel::TimeUs(stored);
    // Limits the position to the project's end: 12 s stored in a 10 s project gives 10000000. The
    // inner maximum keeps the limit from going below zero.
    playhead = std::min(playhead, std::max<tovel::TimeUs>(tovel::projectDurationUs(m_project), 0));
    if (playhead < 1)
        playhead = 0;
    if (playhead != m_playheadUs) {
        m_playheadUs = playhead;
        m_playback.setPlayheadUs(playhead);
        emit playheadSecondsChanged();
        if (!m_playing)
            syncHiddenClip();
    }

    fillMissingFilmstripPaths();
    snapshotToEngine();

    // The undo steps belong to the replaced project and must not be run against the new one.
    m_undoStack.clear();
    dropPreviewGesture();
    clearSelection();
    // After the stack was cleared, whose index change marked the project dirty.
    setDirty(false);

    // Comes last, so that whoever reacts finds the model, playhead, selection and dirty state
    // already settled.
    announceProjectReplaced();
}

// Drops what was decoded from files whose version on disk differs from the one remembered; data of
// unchanged files is kept, which makes reopening the same project cheaper.
void AppController::forgetChangedMedia()
{
    ClipReaderRegistry::instance().reopenChangedFiles();
    m_filmstripTiles.forgetChangedSources();
    m_waveformBlocks.forgetChangedSources();
    QStringList changed;
    // Paths are collected first and removed afterwards, since removing entries during the walk
    // would invalidate the iterator. It also lets a slot of waveformReady touch these tables
    // without disturbing the loop.
    for (auto it = m_waveforms.denseVersions.cbegin(); it != m_waveforms.denseVersions.cend(); ++it) {
        if (MediaFileVersion::of(it.key()) != it.value())
            changed.append(it.key());
    }
    for (const QString &path : std::as_const(changed)) {
        m_waveforms.dense.remove(path);
        m_waveforms.denseVersions.remove(path);
        emit waveformReady(path);
    }
}

// Rewrites paths as saved in the file to the places they were unpacked to; paths not in the map
// stay. Thumbnail and filmstrip paths of moved media are cleared because they were stored for the
// old location, and fillMissingFilmstripPaths later fills the clips' filmstrips again.
void AppController::applyMediaPathMap()
{
    if (m_mediaPathMap.isEmpty())
        return;
    for (tovel::Asset &asset : m_project.assets) {
        const auto moved = m_mediaPathMap.constFind(asset.path);
        if (moved == m_mediaPathMap.constEnd())
            continue;
        asset.path = moved.value();
        asset.thumbnailPath.clear();
        asset.filmstripPath.clear();
    }
    for (tovel::Track &track : m_project.tracks) {
        for (tovel::Clip &clip : track.clips) {
            // Done before the clip's own path is looked up, because the loop skips on when that
            // path has not moved: a linked clip with an embedded matte still needs its matte path
            // changed.
            clip.mask.mattePath = m_mediaPathMap.value(clip.mask.mattePath, clip.mask.mattePath);
            clip.faceTrackPath = m_mediaPathMap.value(clip.faceTrackPath, clip.faceTrackPath);
            const auto moved = m_mediaPathMap.constFind(clip.path);
            if (moved == m_mediaPathMap.constEnd())
                continue;
            clip.path = moved.value();
            clip.thumbnailPath.clear();
            clip.filmstripPath.clear();
        }
    }
}

void AppController::fillMissingFilmstripPaths()
{
    if (!m_assets)
        return;
    for (tovel::Track &track : m_project.tracks) {
        for (tovel::Clip &clip : track.clips) {
            // Clips without an asset have nothing to look up, and a negative index means that the
            // asset is not in the project; both keep their empty path.
            if (!clip.filmstripPath.isEmpty() || clip.assetId.isEmpty())
                continue;
            const int index = int(tovel::assetIndexOf(m_project, clip.assetId));
            if (index < 0)
                continue;
            m_assets->ensureMedia(index);
            const QString filmstrip = m_assets->filmstripAt(index);
            // Without a filmstrip the clip's thumbnail path stands in, which may itself be empty
            // after a remap.
            clip.filmstripPath = filmstrip.isEmpty() ? clip.thumbnailPath : filmstrip;
        }
    }
}

// Collects ids in sets, so an effect used on twenty clips is named once. An id missing both as
// effect and as transition counts twice.
void AppController::reportMissingCatalogItems()
{
    QSet<QString> effects;
    QSet<QString> transitions;
    for (const tovel::Track &track : std::as_const(m_project.tracks)) {
        for (const tovel::Clip &clip : track.clips) {
            for (const tovel::EffectInstance &effect : clip.effects) {
                if (!effect.catalogId.isEmpty() && !effects.contains(effect.catalogId)
                    && !EffectCatalog::find(effect.catalogId))
                    effects.insert(effect.catalogId);
            }
        }
        for (const tovel::Transition &transition : track.transitions) {
            if (!transition.kind.isEmpty() && transition.kind != kBuiltInTransition
                && !transitions.contains(transition.kind) && !TransitionCatalog::find(transition.kind))
                transitions.insert(transition.kind);
        }
    }
    const qsizetype count = effects.size() + transitions.size();
    if (count == 0)
        return;
    QStringList names = effects.values();
    names.append(transitions.values());
    // Set order is arbitrary; sorting gives the same message each time. Missing d, b, a and c
    // yields a count of 4 and the text "a, b, c, …".
    std::sort(names.begin(), names.end());
    const QString shown = names.mid(0, 3).join(QStringLiteral(", "));
    if (count == 1) {
        setLastMessage(QStringLiteral("This project uses \"%1\", which isn\u2019t installed \u2014 it won\u2019t show. "
                                      "Open Extras to install it.")
                           .arg(shown));
        return;
    }
    // The two-argument arg fills %2 and %3 in one pass, so a percent sequence inside an id is not
    // taken for a placeholder.
    setLastMessage(QStringLiteral("This project uses %1 effects or transitions that aren\u2019t installed (%2%3) "
                                  "\u2014 they won\u2019t show. Open Extras to install them.")
                       .arg(count)
                       .arg(shown, names.size() > 3 ? QStringLiteral(", \u2026") : QString()));
}

// Goes by the add-on list in the manifest, not by what the tracks use, and sends one signal with
// all missing entries. An add-on without a name is listed under its id.
void AppController::reportMissingAddons(const QList<ProjectAddonRef> &refs)
{
    QVariantList rows;
    for (const ProjectAddonRef &ref : refs) {
        if (InstalledAddonRegistry::find(ref.id))
            continue;
        rows.append(QVariantMap{
            {QStringLiteral("id"), ref.id},
            {QStringLiteral("name"), ref.name.isEmpty() ? ref.id : ref.name},
            {QStringLiteral("version"), ref.version},
            {QStringLiteral("kinds"), ref.kinds},
        });
    }
    if (!rows.isEmpty())
        emit missingAddons(rows);
}
