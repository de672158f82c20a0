#pragma once

#include "model/timeus.h"

// The seek-and-land step of one picture request: where the demuxer is sent for a time, and whether
// the first clean frame decoded after it lets the frame for that time be found by decoding on.
// Demuxers land differently: most on the key frame at or before the time, MPEG-TS by decode time on
// a packet that need not be a key frame (HEVC in it may flag only its first), image files not at
// all once read. A landing after the time, or one that gives no clean frame before the end of the
// file, is tried again further back, and at last from the stream's very start, a landing always
// taken (a time before the first frame gets the first frame).
class SeekLanding {
public:
    enum class Move {
        Stay,   // a picture whose demuxer is at its start already: decode from there
        Seek,   // seek to target()
        Rewind, // back to the stream's first packet
    };

    // A request for t. atStart: the demuxer has read nothing since it was opened or rewound; still:
    // a single picture, which is never sought.
    void begin(tovel::TimeUs t, bool atStart, bool still);
    Move move() const { return m_move; }
    tovel::TimeUs target() const { return m_target; }
    // The first clean frame after the move, at frameUs (timed: it carries a time). True when it is at
    // or before the time wanted, or the move started from the start; otherwise the next move is planned.
    bool land(tovel::TimeUs frameUs, bool timed);
    // No clean frame came before the end of the file: true when another move is planned, false when
    // the start was reached and nothing more can be tried.
    bool retryAfterEmptyLanding();

    static constexpr tovel::TimeUs kFirstBackoffUs = 1'000'000;
    // A frame counts from this little before its time (see ClipDecoder::kFrameStartSlackUs).
    static constexpr tovel::TimeUs kSlackUs = 1000;

private:
    void stepBack();

    tovel::TimeUs m_t = 0;
    tovel::TimeUs m_target = 0;
    tovel::TimeUs m_backoff = kFirstBackoffUs;
    Move m_move = Move::Seek;
};
