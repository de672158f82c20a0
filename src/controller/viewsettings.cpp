/*
 * Setters for the editor's view and editing switches. Each returns early when the value is already
 * set, so a change signal always means a real change and a binding that writes back what it just
 * read cannot loop. Auto-key, guide visibility and guide type are also written to the settings
 * store; the others change only the controller's members.
 */
#include "controller/appcontroller.h"

#include "controller/settingskeys.h"
#include "files/settingsstore.h"

void AppController::setSnapEnabled(bool value)
{
    if (value == m_snapEnabled)
        return;
    m_snapEnabled = value;
    emit snapEnabledChanged();
}

void AppController::setRippleEnabled(bool value)
{
    if (value == m_rippleEnabled)
        return;
    m_rippleEnabled = value;
    emit rippleEnabledChanged();
}

void AppController::setAutoKeyEnabled(bool value)
{
    if (value == m_autoKeyEnabled)
        return;
    m_autoKeyEnabled = value;
    SettingsStore::setValue(settingskeys::autoKeyEnabled, value);
    emit autoKeyEnabledChanged();
}

void AppController::setGuidesEnabled(bool value)
{
    if (value == m_guidesEnabled)
        return;
    m_guidesEnabled = value;
    SettingsStore::setValue(settingskeys::guidesEnabled, value);
    emit guidesChanged();
}

void AppController::setGuideType(const QString &value)
{
    // Any text is kept; the interface draws "thirds", "crosshair" and "safe".
    QString type = value.trimmed();
    // Blank text falls back before the comparison below, so clearing the type while "thirds" is
    // set neither writes nor signals.
    if (type.isEmpty())
        type = QStringLiteral("thirds");
    if (type == m_guideType)
        return;
    m_guideType = type;
    SettingsStore::setValue(settingskeys::guideType, type);
    emit guidesChanged();
}

void AppController::setCanvasCropMode(bool value)
{
    if (value == m_canvasCropMode)
        return;
    m_canvasCropMode = value;
    emit canvasCropModeChanged();
}

void AppController::setBeatGridVisible(bool value)
{
    if (value == m_beat.gridVisible)
        return;
    m_beat.gridVisible = value;
    // Runs after the flag is stored and before the signal, so directly connected slots find the
    // marks already rebuilt.
    rebuildSnapMarks();
    emit beatAnalysisChanged();
}

void AppController::setOnsetsVisible(bool value)
{
    if (value == m_beat.onsetsVisible)
        return;
    m_beat.onsetsVisible = value;
    // Same order as for the beat grid: flag, marks, then the signal both share.
    rebuildSnapMarks();
    emit beatAnalysisChanged();
}

void AppController::setSubtitleEditing(bool value)
{
    if (value == m_subtitleEditing)
        return;
    m_subtitleEditing = value;
    emit subtitleEditingChanged();
}

void AppController::setDraggingAssetIndex(int index)
{
    if (index == m_draggingAssetIndex)
        return;
    m_draggingAssetIndex = index;
    emit draggingAssetIndexChanged();
}
