/*
 * Gives the interface its export choices and runs one export at a time on a pool thread. Both
 * shortcuts, default and preset, end in exportWithSettings(), which checks the target, stops
 * playback, resets the m_export state and hands a project copy to the worker. The worker itself
 * reads just the cancel flag; progress and the result come back as calls posted through the job
 * link, the last being finishExport(), which clears busy.
 */
#include "controller/appcontroller.h"

#include "controller/joblink.h"
#include "controller/mediaproblems.h"
#include "playback/exportpipeline.h"
#include "playback/exportsettings.h"

#include <QThreadPool>

QVariantList AppController::exportPresets() const
{
    QVariantList rows;
    for (const tovel::ExportPreset &preset : tovel::exportPresets())
        rows.append(QVariantMap{{QStringLiteral("id"), preset.id}, {QStringLiteral("label"), preset.label}});
    return rows;
}

QVariantList AppController::exportScaleOptions() const
{
    return tovel::exportScaleOptions(m_project.width, m_project.height);
}

QVariantList AppController::exportVideoCodecs() const
{
    return tovel::exportVideoCodecOptions();
}

QVariantList AppController::exportAudioCodecs() const
{
    return tovel::exportAudioCodecOptions();
}

QVariantMap AppController::exportDefaultSettings() const
{
    return tovel::exportSettingsToMap(tovel::defaultExportSettings());
}

QString AppController::exportPreferredContainer(const QString &videoCodecId, const QString &audioCodecId) const
{
    return tovel::preferredContainer(videoCodecId, audioCodecId);
}

QStringList AppController::exportSaveFilters(const QString &container) const
{
    return tovel::exportSaveFilters(container);
}

QString AppController::exportDefaultSuffix(const QString &container) const
{
    return tovel::containerFileSuffix(container);
}

void AppController::exportProject(const QUrl &outputUrl)
{
    exportWithSettings(outputUrl, exportDefaultSettings());
}

void AppController::exportWithPreset(const QUrl &outputUrl, const QString &presetId)
{
    QVariantMap settings = exportDefaultSettings();
    // An unknown preset id leaves the defaults as they are and the export still runs; a known one
    // replaces only the height and the video bitrate.
    if (const tovel::ExportPreset *preset = tovel::findExportPreset(presetId)) {
        settings.insert(QStringLiteral("targetHeight"), preset->targetHeight);
        settings.insert(QStringLiteral("videoBitrateKbps"), preset->videoBitrateKbps);
    }
    exportWithSettings(outputUrl, settings);
}

void AppController::exportWithSettings(const QUrl &outputUrl, const QVariantMap &settings)
{
    // toLocalFile() gives an empty string for a URL that is not a local file, so such a target
    // ends here.
    const QString path = outputUrl.toLocalFile();
    if (path.isEmpty()) {
        setLastMessage(QStringLiteral("That save location isn\u2019t valid"), true);
        emit exportFinished(false);
        return;
    }
    if (m_export.busy) {
        setLastMessage(QStringLiteral("Export already in progress"), true);
        return;
    }
    const tovel::ExportSettings exportSettings = tovel::exportSettingsFromMap(settings);
    if (m_playing) {
        m_playing = false;
        m_playback.pause();
        emit playingChanged();
        syncHiddenClip();
    }
    m_export.progress = 0.0;
    // A cancelled run leaves the flag at 1. Without this reset the next export would see a stop
    // request at its first progress report.
    m_export.cancel.store(0);
    emit exportProgressChanged();
    // Set before the job is queued, so a second start is refused and a cancel is accepted even
    // while the job still waits for a pool thread.
    m_export.busy = true;
    emit exportInProgressChanged();
    setLastMessage(QStringLiteral("Exporting..."));

    // Edits made while the export runs do not reach it.
    const tovel::Project project = tovel::detachedProjectCopy(m_project);
    QThreadPool::globalInstance()->start([this, link = m_jobLink, project, exportSettings, path] {
        QString error;
        const bool ok = tovel::exportProjectVideo(project, exportSettings, path, &error, [this, &link](double fraction) {
            // Cancelling is noticed here, when progress is reported, so the export runs on until
            // its next report.
            if (link->stopRequested(m_export.cancel))
                return false;
            link->post([this, fraction] {
                m_export.progress = fraction;
                emit exportProgressChanged();
            });
            return true;
        });
        link->post([this, ok, error] { finishExport(ok, error); });
    });
}

QString AppController::missingMediaWarning() const
{
    // The project's files were read when it opened or was imported into: answers remembered per
    // version of each file, opened again only where a file changed since.
    return exportMediaWarning(findMediaProblems(projectMediaUses(m_project), false));
}

void AppController::cancelExport()
{
    if (m_export.busy)
        m_export.cancel.store(1);
}

void AppController::finishExport(bool ok, const QString &error)
{
    m_export.busy = false;
    // A failed or cancelled run drops back to 0 instead of staying at its last fraction, say 0.6.
    m_export.progress = ok ? 1.0 : 0.0;
    emit exportProgressChanged();
    emit exportInProgressChanged();
    // A cancel the user asked for is no failure.
    setLastMessage(ok ? QStringLiteral("Export complete") : error, !ok && m_export.cancel.load() == 0);
    emit exportFinished(ok);
}
