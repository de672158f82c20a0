#include "controller/appcontroller.h"

#include "controller/interfacetime.h"
#include "model/speedcurve.h"

QSize AppController::speedCurveFrameSize() const
{
    return m_clipPreview.frameSize();
}

double AppController::speedCurveSourceDuration() const
{
    return usToSeconds(m_speedCurve.workingClip.srcOutUs - m_speedCurve.workingClip.srcInUs);
}

double AppController::speedCurveRetimedDuration() const
{
    return usToSeconds(m_clipPreview.duration());
}

double AppController::speedCurvePosition() const
{
    return usToSeconds(m_clipPreview.position());
}

double AppController::speedCurveSourcePosition() const
{
    const tovel::Clip &clip = m_speedCurve.workingClip;
    const tovel::TimeUs span = clip.srcOutUs - clip.srcInUs;
    if (span < 1)
        return 0.0;
    return double(tovel::mapSpeedCurveTime(clip.speedCurve, m_clipPreview.position(), span)) / double(span);
}

bool AppController::speedCurvePlaying() const
{
    return m_clipPreview.isPlaying();
}

QString AppController::speedCurveClipName() const
{
    return m_speedCurve.workingClip.name;
}

QString AppController::speedCurveClipPath() const
{
    return m_speedCurve.workingClip.path;
}

QString AppController::speedCurveFilmstripPath() const
{
    return m_speedCurve.workingClip.filmstripPath;
}
