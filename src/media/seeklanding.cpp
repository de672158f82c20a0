/*
 * Plans the moves of one request: begin() picks the first, and each rejected landing goes through
 * stepBack() until one is accepted or the stream's start is reached.
 */
#include "media/seeklanding.h"

using tovel::TimeUs;

void SeekLanding::begin(TimeUs t, bool atStart, bool still)
{
    m_t = t;
    m_target = t;
    m_backoff = kFirstBackoffUs;
    if (atStart && still)
        m_move = Move::Stay;
    else if (still || t <= 0)
        m_move = Move::Rewind;
    else
        m_move = Move::Seek;
}

bool SeekLanding::land(TimeUs frameUs, bool timed)
{
    if (m_move != Move::Seek)
        return true;
    // A landing whose time cannot be told is taken for a late one.
    if (timed && frameUs <= m_t + kSlackUs)
        return true;
    stepBack();
    return false;
}

bool SeekLanding::retryAfterEmptyLanding()
{
    if (m_move != Move::Seek)
        return false;
    stepBack();
    return true;
}

// Steps count from the wanted time, not the last target: 5 s is tried at 5, 4, 3 and 1 s, then by
// Rewind.
void SeekLanding::stepBack()
{
    m_target = m_t - m_backoff;
    m_backoff *= 2;
    if (m_target <= 0)
        m_move = Move::Rewind;
}
