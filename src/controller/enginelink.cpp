/*
 * Holds the playback state and turns changes to it into picture requests, which are merely
 * counted: while playing, a moved playhead or a newly hidden clip asks for none, and pausing asks
 * for one.
 */
#include "controller/enginelink.h"

#include <algorithm>

EngineLink::EngineLink(QObject *parent)
    : QObject(parent)
{
}

void EngineLink::setProject(const tovel::Project *project)
{
    m_project = project;
    requestComposite();
}

void EngineLink::setPlayheadUs(tovel::TimeUs us)
{
    m_playheadUs = std::max<tovel::TimeUs>(us, 0);
    if (!m_playing)
        requestComposite();
}

void EngineLink::setHiddenClipId(const QString &clipId)
{
    if (clipId == m_hiddenClipId)
        return;
    m_hiddenClipId = clipId;
    if (!m_playing)
        requestComposite();
}

void EngineLink::play()
{
    if (m_playing)
        return;
    m_playing = true;
    emit playingChanged();
}

void EngineLink::pause()
{
    if (!m_playing)
        return;
    // Cleared before the signals go out, so a slot that sets the playhead gets its still picture.
    m_playing = false;
    emit playingChanged();
    emit playheadUsChanged(qulonglong(m_playheadUs));
    requestComposite();
}

void EngineLink::refreshFrame()
{
    requestComposite();
}

void EngineLink::requestComposite()
{
    ++m_compositeRequests;
}
