#include "controller/appcontroller.h"

#include "controller/editorviews.h"
#include "controller/joblink.h"
#include "controller/settingskeys.h"
#include "controller/staletemporaries.h"
#include "files/settingsstore.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kUndoLimit = 50;
constexpr int kAutosaveIntervalMs = 15000;

} // namespace

AppController::AppController(AssetLibraryBase *assets, QObject *parent)
    : QObject(parent)
    , m_assets(assets)
    , m_session([this](CommitKind kind, bool stackMoved) { commitChange(kind, stackMoved); },
                [this] { emit undoStackChanged(); })
    , m_jobLink(std::make_shared<JobLink>(this))
    , m_ai(processAiEngines())
{
    // Before anything writes the settings: a lock a killed session left without its owner would
    // hold the first write for half a minute. Qt's file dialogs write settings of their own as
    // they close.
    removeOwnerlessSettingsLock(QSettings().fileName());
    removeOwnerlessSettingsLock(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName());
    // The default project is already a new one (one empty video track, a fresh id, created now);
    // it starts with the author of the last metadata edit.
    m_project.author = SettingsStore::value(settingskeys::authorName).toString();

    if (m_assets)
        m_assets->setProject(&m_project);
    // The player's pictures go to the shell's "clippreview" image slot.
    m_clipPreview.setFrameSink([this](const QImage &image) {
        if (m_views)
            m_views->setClipPreviewFrame(image);
    });

    // The engine's frames are shown only by the preview, which gives its size once laid out.
    m_playback.setFramesAwaitPreviewSize(true);
    makeConnections();
    loadShortcuts();

    m_guidesEnabled = SettingsStore::value(settingskeys::guidesEnabled, false).toBool();
    m_guideType = SettingsStore::value(settingskeys::guideType, QStringLiteral("thirds")).toString();
    m_autoKeyEnabled = SettingsStore::value(settingskeys::autoKeyEnabled, false).toBool();

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setInterval(kAutosaveIntervalMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, &AppController::autosaveTick);
    m_autosaveTimer->start();
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppController::autosaveTick);

    probeRecovery();
    adoptFinishedSaves();
    sweepUnpackedMedia();
    sweepStaleTemporaries();
}

AppController::~AppController()
{
    // What a held settings lock kept back gets a last chance, without waiting; the recent list's
    // entries that still wait have records, for the next start.
    SettingsStore::writeKeptBack();
    // Tasks still running post nothing more and read no flag of ours from here on.
    m_jobLink->detach();
    // Destroying the stack's commands must not reach a half-destroyed controller.
    m_session.detach();
    if (m_trimCursorSide != 0) {
        QGuiApplication::restoreOverrideCursor();
        m_trimCursorSide = 0;
    }
}

void AppController::makeConnections()
{
    // Relayed once per commit, which announces both.
    const auto relaySelectedClipData = [this] {
        relayOnce(kRelaySelectedClipData, &AppController::selectedClipDataChanged);
    };
    const auto relayEditCapabilities = [this] {
        relayOnce(kRelayEditCapabilities, &AppController::editCapabilitiesChanged);
    };
    connect(this, &AppController::selectionChanged, this, relaySelectedClipData);
    connect(this, &AppController::selectionChanged, this, relayEditCapabilities);
    connect(this, &AppController::tracksChanged, this, relayEditCapabilities);
    connect(this, &AppController::tracksChanged, this, relaySelectedClipData);
    if (m_assets) {
        connect(m_assets, &AssetLibraryBase::assetMetadataChanged, this, &AppController::editCapabilitiesChanged);
        // New library entries are saved with the project, but are no timeline edit to undo.
        connect(m_assets, &AssetLibraryBase::projectAssetsEdited, this, [this] { setDirty(true); });
        // The picture reads the media library too: the engine's snapshot follows its changes.
        connect(m_assets, &AssetLibraryBase::assetMetadataChanged, this, &AppController::snapshotToEngine);
        connect(m_assets, &AssetLibraryBase::projectAssetsEdited, this, &AppController::snapshotToEngine);
        connect(m_assets, &AssetLibraryBase::assetMetadataChanged, this, &AppController::placeDropsAwaitingProbe);
        connect(m_assets, &QAbstractItemModel::rowsRemoved, this, &AppController::placeDropsAwaitingProbe);
    }
    connect(&m_filmstripTiles, &FilmstripTileCache::tileReady, this, &AppController::filmstripTileReady);
    connect(&m_waveformBlocks, &WaveformBlockCache::rangeReady, this, &AppController::waveformRangeReady);
    m_undoStack.setUndoLimit(kUndoLimit);
    connect(&m_clipPreview, &ClipPreviewPlayer::frameChanged, this, [this] {
        ++m_speedCurve.revision;
        emit speedCurveFrameChanged();
    });
    connect(&m_clipPreview, &ClipPreviewPlayer::frameSizeChanged, this, &AppController::speedCurveFrameChanged);
    connect(&m_clipPreview, &ClipPreviewPlayer::positionChanged, this, &AppController::speedCurvePositionChanged);
    connect(&m_clipPreview, &ClipPreviewPlayer::playingChanged, this, &AppController::speedCurvePlayingChanged);
    connect(&m_clipPreview, &ClipPreviewPlayer::durationChanged, this, &AppController::speedCurveChanged);
    snapshotToEngine();
    connect(&m_playback, &PlaybackEngine::playheadUsChanged, this, &AppController::onPlaybackPlayhead);
    connect(&m_playback, &PlaybackEngine::playingChanged, this, &AppController::onPlaybackStopped);
    connect(this, &AppController::tracksChanged, this, &AppController::onTracksChanged);
    connect(this, &AppController::selectionChanged, this, &AppController::onSelectionChanged);
}

void AppController::setViews(EditorViews *views)
{
    m_views = views;
    if (!m_views)
        return;
    m_views->setModelProject(&m_project);
    m_views->setClipListTrack(std::max(m_selection.track, 0));
}

void AppController::setAiEngines(const AiEngines &engines)
{
    m_ai = withProcessAiEngines(engines);
}

QAbstractItemModel *AppController::timelineModel() const
{
    return m_views ? m_views->timelineModel() : nullptr;
}

QAbstractItemModel *AppController::clipListModel() const
{
    return m_views ? m_views->clipListModel() : nullptr;
}

void AppController::onTracksChanged()
{
    // A commit reset the models already.
    if (m_views && !m_committing)
        m_views->refreshModels();
    snapshotToEngine();
    emit selectedTransitionDataChanged();
}

void AppController::snapshotToEngine()
{
    m_playback.setProject(std::make_shared<const tovel::Project>(m_project));
}

void AppController::onSelectionChanged()
{
    if (m_views)
        m_views->setClipListTrack(std::max(m_selection.track, 0));
}
