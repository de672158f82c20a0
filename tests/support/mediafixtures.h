#pragma once

#include <QString>

// Short media files made on demand from FFmpeg's test sources with the `ffmpeg` command, cached in
// the build folder (made once, then reused by every test). Nothing is downloaded. Every maker returns
// the file's path, or an empty string with the reason in *error.
namespace tovel::test {

struct VideoFixture {
    int width = 320;
    int height = 180;
    QString frameRate = QStringLiteral("25"); // any FFmpeg rate ("30000/1001")
    double seconds = 2.0;
    QString codec = QStringLiteral("h264");   // "h264" (libx264 with B-frames), "hevc" (libx265), "mpeg4",
                                                // "vp9", "prores", "gif" (in a "gif" container)
    QString container = QStringLiteral("mp4"); // "mp4", "mkv", "ts", "webm", "mov", "avi", "gif"
    int gopFrames = 0;                          // key frame interval; 0: one second
    int bFrames = -1;                           // B-frames between references (h264 and mpeg4); -1: the
                                                // default, 2 for h264, none for mpeg4
    int rotation = 0;                           // the "rotate" tag (90, 180, 270; mp4 and mov). FFmpeg 5.1
                                                // reads it back as a counter-clockwise display matrix: a
                                                // tag of 90 is shown turned 270 degrees clockwise
    double startSeconds = 0.0;                  // first timestamp of the file
    QString colorRange = QStringLiteral("tv");  // "tv" (limited) or "pc" (full)
    bool withAudio = false;                     // adds a stereo track of the same length (AAC; Opus in webm)
    QString audioSignal = QStringLiteral("sine"); // "sine" (440 Hz, 1/8 full scale) or "clicks" (a 10 ms
                                                // 1 kHz click at half scale every half second, the first
                                                // at 0)
    double audioDelaySeconds = 0.0;             // the sound's first sample this long after the first frame
    bool unevenFrameTimes = false;              // frames 0-4 every 0.1 s, 5-9 every 0.5 s (from 0.5 s), then
                                                // every 0.1 s again (from 3 s); frameRate sets the source's
    bool counter = true;                        // the frame counter stripe (see framecounter.h)
    bool subtitles = false;                     // adds a subtitle track with two cues (0.2-0.8 s "Hello",
                                                // 1.0-1.5 s "World"): SubRip in mkv, mov_text in mp4/mov
};

struct AudioFixture {
    QString signal = QStringLiteral("sine"); // "sine", "silence", "clicks", "chirp"
    double frequency = 440.0;                // sine frequency; the clicks' tone; the chirp's start
    double endFrequency = 4000.0;            // chirp: the frequency at the end of its linear sweep
    double amplitude = 0.5;                  // peak, full scale 1
    double seconds = 2.0;
    int sampleRate = 48000;
    int channels = 2;                        // 1, 2 or 6 (5.1)
    double bpm = 120.0;                      // clicks: one 10 ms click per beat, the first at 0
    QString format = QStringLiteral("wav");  // "wav" (16-bit), "wavf32", "m4a" (AAC), "flac", "mp3",
                                             // "ac3", "ts" (AAC in MPEG-TS), "webm" (Opus in WebM), "opus"
                                             // (Opus in Ogg); seconds <= 0 gives an audio stream without
                                             // samples
    double startSeconds = 0.0;               // first timestamp of the file (mp3 and ts)
    bool coverArt = false;                   // attaches a 64 x 64 PNG cover picture (mp3, m4a, flac)
};

QString makeVideo(const VideoFixture &fixture, QString *error = nullptr);
QString makeAudio(const AudioFixture &fixture, QString *error = nullptr);
// One file holding the bytes of the given files one after another, with the given suffix: MPEG-TS
// and MP3 files joined so play as one stream whose format changes where the second part begins.
QString makeJoined(const QStringList &parts, const QString &suffix, QString *error = nullptr);
// A single test-pattern picture; format "png" or "jpg".
QString makeImage(int width, int height, const QString &format = QStringLiteral("png"),
                  QString *error = nullptr);

// A JPEG photo as cameras store it: the test pattern at width × height in its stored orientation,
// with an EXIF orientation tag (1 to 8; 6 is shown turned 90 degrees clockwise, 3 turned 180, 8
// turned 270).
QString makeOrientedJpeg(int width, int height, int orientation, QString *error = nullptr);

// A large picture that stays small on disk, as the photos of cameras are large: a blue field
// (#3080c0) with a red square (#e02020) over its second quarter across and down (from a quarter to
// half of each side); format "png" or "jpg".
QString makeLargePicture(int width, int height, const QString &format, QString *error = nullptr);

// A JPEG of a few hundred kilobytes whose frame header claims width × height: the header of a real
// test-pattern picture with its size written over, as damaged or crafted files do. Readers take the
// size from the header; past Qt's allocation limit, no reader can read it.
QString makeOversizedJpeg(int width, int height, QString *error = nullptr);

// One second of H.264 video at 25 fps, 160 × 90, of one plain colour (an FFmpeg colour name).
QString makeSolidVideo(const QString &colour, QString *error = nullptr);

// Runs `ffmpeg` with the given arguments (after "-hide_banner -loglevel error -nostdin -y").
bool runFfmpeg(const QStringList &arguments, QString *error = nullptr);

// Makes `path` (unless it is there already) with `ffmpeg` and the given arguments, the output last.
// Test processes run side by side: each writes under a private temporary name that is moved into
// place in one step, so a file found under `path` is always whole. Empty on failure.
QString makeWithFfmpeg(const QString &path, const QStringList &arguments, QString *error = nullptr);

// The folder the fixtures are cached in.
QString fixtureDirectory();

} // namespace tovel::test
