/*
 * Makes the video, audio and picture files of the tests with the ffmpeg program and keeps them in
 * the fixture directory, where later calls and other test processes find them again. Most makers
 * put their parameters into a key, whose hash becomes part of the file name; a file that is
 * already there under that name is returned as it is. So a change to what a maker writes needs a
 * change to its key, or the old files stay in use. An empty string means failure, with the reason
 * in error when the caller passed one.
 */
#include "support/mediafixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <cstdio>

namespace tovel::test {
namespace {

const char *const kCounterFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Gives a layout of as many channels for 1, 2 and 6; any other count falls to stereo.
QString channelLayout(int channels)
{
    switch (channels) {
    case 1: return QStringLiteral("mono");
    case 6: return QStringLiteral("5.1");
    default: return QStringLiteral("stereo");
    }
}

// Makes `finalPath` through a private temporary name, so that test processes running side by side
// never see a half-written fixture; the last one to finish simply replaces an identical file, in
// one step (rename(2)), so that a process about to open it never finds it gone.
QString produce(const QString &finalPath, const QStringList &inputArgs, const QStringList &outputArgs,
                QString *error)
{
    // The size of a missing file is 0, so this one test covers both a missing and an empty file,
    // and either is made anew.
    if (QFileInfo(finalPath).size() > 0)
        return finalPath;
    QDir().mkpath(QFileInfo(finalPath).absolutePath());
    const QString suffix = QFileInfo(finalPath).suffix();
    // The real suffix is repeated at the end because ffmpeg picks the container from the file
    // ending: "a.mp4" is written as "a.mp4.1b2c3d4e.part.mp4", with eight random hex digits in the
    // middle.
    const QString temp = finalPath + QStringLiteral(".") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) +
                         QStringLiteral(".part.") + suffix;
    QStringList args = inputArgs;
    // The output file name has to be the last argument, after the options that apply to it.
    args << outputArgs << temp;
    if (!runFfmpeg(args, error)) {
        // A failed run may leave a partial file behind.
        QFile::remove(temp);
        return {};
    }
    // A failed rename counts as an error only when no filled file stands at the final path; one
    // that another process put there serves as well.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(finalPath).constData()) != 0
        && QFileInfo(finalPath).size() <= 0) {
        QFile::remove(temp);
        if (error)
            *error = QStringLiteral("cannot move fixture into place: %1").arg(finalPath);
        return {};
    }
    // After a rename the temporary name is gone and this does nothing; it cleans up when the
    // rename failed but another process's file is used.
    QFile::remove(temp);
    return finalPath;
}

// Takes ffmpeg's way of writing a rate: "30000/1001" gives about 29.97 and "25" gives 25. A
// denominator that is zero or unreadable gives 25.
double framesPerSecond(const QString &rate)
{
    const QStringList parts = rate.split(QLatin1Char('/'));
    const double num = parts.value(0).toDouble();
    const double den = parts.size() > 1 ? parts.value(1).toDouble() : 1.0;
    return den > 0 ? num / den : 25.0;
}

// The stem is for people who look into the folder, the first 12 hex digits of the hash tell
// parameter sets apart: "solid-red" with the suffix "mp4" becomes "solid-red-", the digits and
// ".mp4".
QString keyed(const QString &stem, const QString &key, const QString &suffix)
{
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QDir(fixtureDirectory()).filePath(stem + QStringLiteral("-") + QString::fromLatin1(hash) +
                                             QStringLiteral(".") + suffix);
}

// The SubRip source of the subtitle track of video fixtures.
QString subtitleSource(QString *error)
{
    // This name is fixed and not hashed, so other cues need another name, or the existing file is
    // returned with the old text.
    const QString path = QDir(fixtureDirectory()).filePath(QStringLiteral("cues-1.srt"));
    if (QFileInfo(path).size() > 0)
        return path;
    QDir().mkpath(fixtureDirectory());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    file.write("1\n00:00:00,200 --> 00:00:00,800\nHello\n\n2\n00:00:01,000 --> 00:00:01,500\nWorld\n");
    // QSaveFile puts the file in place in one step on commit. When that fails, a filled file from
    // another process is accepted, as in produce.
    if (!file.commit() && QFileInfo(path).size() <= 0) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return path;
}

} // namespace

QString fixtureDirectory()
{
    return QStringLiteral(TOVEL_FIXTURE_DIR);
}

// The arguments must stop short of the output file name, which produce adds at the end.
QString makeWithFfmpeg(const QString &path, const QStringList &arguments, QString *error)
{
    return produce(path, arguments, {}, error);
}

bool runFfmpeg(const QStringList &arguments, QString *error)
{
    QProcess ffmpeg;
    // With -nostdin ffmpeg does not read the test's input, with -y it does not ask before
    // overwriting, and the log level keeps the error output down to the messages quoted below.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                     QStringLiteral("-nostdin"), QStringLiteral("-y")};
    args << arguments;
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Also the way a machine without ffmpeg on its path shows itself.
    if (!ffmpeg.waitForStarted(10000)) {
        if (error)
            *error = QStringLiteral("cannot start ffmpeg");
        return false;
    }
    ffmpeg.waitForFinished(600000);
    // The exit code has a meaning only after a normal exit, so a crash is tested for first.
    if (ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("ffmpeg failed: %1 (%2)")
                         .arg(QString::fromLocal8Bit(ffmpeg.readAllStandardError()).trimmed(),
                              args.join(QLatin1Char(' ')));
        return false;
    }
    return true;
}

// Grows two argument lists side by side: "in" holds the filter graph and the input files, "out"
// the options of the output, which must follow the inputs on the command line. Picture and sound
// both come from the one filter graph, and produce runs the result unless the file exists.
QString makeVideo(const VideoFixture &fixture, QString *error)
{
    // The parameters in this first part are in every key. The options after it add to the key only
    // when they differ from their default, so that fixtures without them keep their names: bFrames
    // at -1 adds nothing, at 2 it adds "|bf2".
    QString key = QStringLiteral("v3|%1x%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
                      .arg(fixture.width).arg(fixture.height).arg(fixture.frameRate).arg(fixture.seconds)
                      .arg(fixture.codec, fixture.container).arg(fixture.gopFrames).arg(fixture.rotation)
                      .arg(fixture.startSeconds).arg(fixture.colorRange).arg(fixture.withAudio).arg(fixture.counter);
    if (fixture.subtitles)
        key += QStringLiteral("|subtitles");
    if (fixture.rotation != 0)
        key += QStringLiteral("|remuxed");
    if (fixture.bFrames >= 0)
        key += QStringLiteral("|bf%1").arg(fixture.bFrames);
    // The signal and the delay are left out for a video without sound, where they change nothing;
    // such fixtures share one file.
    if (fixture.withAudio && fixture.audioSignal != QLatin1String("sine"))
        key += QStringLiteral("|") + fixture.audioSignal;
    if (fixture.withAudio && fixture.audioDelaySeconds != 0.0)
        key += QStringLiteral("|delay%1").arg(fixture.audioDelaySeconds);
    if (fixture.unevenFrameTimes)
        key += QStringLiteral("|uneven");
    const QString path = keyed(QStringLiteral("video-%1x%2-%3").arg(fixture.width).arg(fixture.height).arg(fixture.codec),
                               key, fixture.container);

    const QString size = QStringLiteral("%1x%2").arg(fixture.width).arg(fixture.height);
    const QString duration = QString::number(fixture.seconds);
    // The stripe: 16 cells across the top eighth of the picture, white for a set bit of the frame
    // number (bit 0 on the left), black otherwise; readable at any decode size.
    const int stripeHeight = qMax(8, (fixture.height / 8) & ~1);
    QString graph = QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3,format=yuv420p")
                        .arg(size, fixture.frameRate, duration);
    if (fixture.counter) {
        // Within geq, N is the frame number and floor(X*16/W) the cell, so a cell is white when
        // its bit of N is set: frame 5 lights cells 0 and 2. The count starts again at 0 after
        // 65536 frames. The stripe's height is kept even for the halved chroma of yuv420p: a
        // height of 90 gives 11, rounded down to 10, and small pictures get 8. The backslashes
        // keep the commas inside the expression from ending the filter.
        graph = QStringLiteral("%1[bg];color=c=black:size=%2x%3:rate=%4:duration=%5,format=yuv420p,"
                               "geq=lum='255*mod(floor(N/pow(2\\,floor(X*16/W)))\\,2)':cb=128:cr=128[code];"
                               "[bg][code]overlay=0:0:shortest=1")
                    .arg(graph).arg(fixture.width).arg(stripeHeight).arg(fixture.frameRate, duration);
        // The drawn number is an extra: without the font file the fixture still carries the
        // stripe, which is what readFrameCounter reads.
        if (QFileInfo::exists(QString::fromLatin1(kCounterFont)))
            graph += QStringLiteral(",drawtext=fontfile=%1:text='%{frame_num}':fontsize=%2:fontcolor=white:"
                                    "box=1:boxcolor=black:x=(w-tw)/2:y=(h-th)/2")
                         .arg(QString::fromLatin1(kCounterFont)).arg(qMax(12, fixture.height / 5));
    }
    // Comes after the counter, so the stripe keeps counting frames whatever their times. Frame 4
    // is shown at 0.4 s, frame 5 at 0.5 s, frame 9 at 2.5 s and frame 10 at 3 s.
    if (fixture.unevenFrameTimes) {
        // Frames 0 to 4 every tenth of a second, 5 to 9 every half second, then every tenth again.
        graph += QStringLiteral(",setpts=if(lt(N\\,5)\\,N*0.1\\,if(lt(N\\,10)\\,0.5+(N-5)*0.5\\,3+(N-10)*0.1))/TB");
    }
    // Names the end of the picture chain for -map. A sound chain, when there is one, follows after
    // a semicolon and ends in [a].
    graph += QStringLiteral("[v]");

    QStringList out;
    // Otherwise ffmpeg may repeat or drop frames to even out the rate, which would undo the uneven
    // times.
    if (fixture.unevenFrameTimes)
        out << QStringLiteral("-fps_mode") << QStringLiteral("passthrough");
    // A delay moves the sound's timestamps, not its samples: the stream itself starts later.
    const QString delayed = fixture.audioDelaySeconds != 0.0
                                ? QStringLiteral(",asetpts=PTS+%1/TB").arg(fixture.audioDelaySeconds)
                                : QString();
    // Bursts of a 1 kHz tone, 10 ms long, at 0, 0.5, 1.0 s and so on: the first lt() is 1 during
    // the first hundredth of every half second and 0 for the rest.
    if (fixture.withAudio && fixture.audioSignal == QLatin1String("clicks")) {
        graph += QStringLiteral(";aevalsrc=exprs=0.5*lt(mod(t\\,0.5)\\,0.01)*sin(2*PI*1000*t):c=stereo:s=48000:d=%1%2[a]")
                     .arg(duration, delayed);
    } else if (fixture.withAudio && fixture.audioSignal == QLatin1String("sine")) {
        graph += QStringLiteral(";sine=frequency=440:sample_rate=48000:duration=%1,aformat=channel_layouts=stereo%2[a]")
                     .arg(duration, delayed);
    } else if (fixture.withAudio) {
        // Reached only with sound switched on; a silent fixture may name any signal.
        if (error)
            *error = QStringLiteral("unknown fixture audio signal %1").arg(fixture.audioSignal);
        return {};
    }
    QStringList in{QStringLiteral("-filter_complex"), graph};
    out << QStringLiteral("-map") << QStringLiteral("[v]");
    if (fixture.withAudio)
        out << QStringLiteral("-map") << QStringLiteral("[a]");
    // The picture and the sound come from the graph and not from input files, so the cues are
    // input 0 and "0:s" finds them. MP4 and MOV carry text subtitles as mov_text, while Matroska
    // takes SubRip.
    if (fixture.subtitles) {
        const QString cues = subtitleSource(error);
        if (cues.isEmpty())
            return {};
        in << QStringLiteral("-i") << cues;
        const bool matroska = fixture.container == QLatin1String("mkv") || fixture.container == QLatin1String("webm");
        out << QStringLiteral("-map") << QStringLiteral("0:s") << QStringLiteral("-c:s")
            << (matroska ? QStringLiteral("srt") : QStringLiteral("mov_text"));
    }

    // Without a length of its own a fixture gets about one key frame a second: "30000/1001" rounds
    // to 30. The lower bound of 1 covers rates below half a frame a second and unreadable ones.
    const int gop = fixture.gopFrames > 0 ? fixture.gopFrames : qMax(1, qRound(framesPerSecond(fixture.frameRate)));
    if (fixture.codec == QLatin1String("h264")) {
        // The number of B-frames is passed in any case, 2 when the fixture leaves it open, so it
        // does not depend on the preset.
        out << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
            << QStringLiteral("veryfast") << QStringLiteral("-bf")
            << QString::number(fixture.bFrames >= 0 ? fixture.bFrames : 2) << QStringLiteral("-pix_fmt")
            << QStringLiteral("yuv420p");
    } else if (fixture.codec == QLatin1String("gif")) {
        out << QStringLiteral("-c:v") << QStringLiteral("gif");
    } else if (fixture.codec == QLatin1String("hevc")) {
        // x265 writes its own log, which ffmpeg's -loglevel does not quiet, hence the separate
        // parameter.
        out << QStringLiteral("-c:v") << QStringLiteral("libx265") << QStringLiteral("-preset")
            << QStringLiteral("ultrafast") << QStringLiteral("-x265-params") << QStringLiteral("log-level=error")
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    } else if (fixture.codec == QLatin1String("mpeg4")) {
        // A fixed quantiser instead of a bit rate. The B-frame option is left out when the fixture
        // does not set it, and the encoder's own default then holds.
        out << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("3");
        if (fixture.bFrames >= 0)
            out << QStringLiteral("-bf") << QString::number(fixture.bFrames);
    } else if (fixture.codec == QLatin1String("vp9")) {
        // A bit rate of 0 makes -crf a pure quality setting; with another rate it would work under
        // a bit-rate limit. The deadline and cpu-used settings trade compression for speed.
        out << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-deadline")
            << QStringLiteral("realtime") << QStringLiteral("-cpu-used") << QStringLiteral("8")
            << QStringLiteral("-b:v") << QStringLiteral("0") << QStringLiteral("-crf") << QStringLiteral("32");
    } else if (fixture.codec == QLatin1String("prores")) {
        // The one codec of this list that is given ten-bit 4:2:2 samples.
        out << QStringLiteral("-c:v") << QStringLiteral("prores_ks") << QStringLiteral("-pix_fmt")
            << QStringLiteral("yuv422p10le");
    } else {
        if (error)
            *error = QStringLiteral("unknown fixture codec %1").arg(fixture.codec);
        return {};
    }
    out << QStringLiteral("-g") << QString::number(gop);
    out << QStringLiteral("-color_range") << fixture.colorRange;
    if (fixture.withAudio) {
        // WebM does not take AAC, so its sound is Opus.
        const bool webm = fixture.container == QLatin1String("webm");
        out << QStringLiteral("-c:a") << (webm ? QStringLiteral("libopus") : QStringLiteral("aac"));
    }
    if (fixture.rotation != 0) {
        // FFmpeg 5.1 drops the tag from streams it encodes: encode unrotated, then remux with it.
        VideoFixture plain = fixture;
        // With a rotation of 0 the inner call does not come back here, so the recursion is one
        // level deep. The upright file is a fixture of its own, shared by every rotation of the
        // same parameters.
        plain.rotation = 0;
        const QString base = makeVideo(plain, error);
        if (base.isEmpty())
            return {};
        // "-map 0" with "-c copy" carries over the sound and subtitle streams as well, without
        // encoding anything again.
        return produce(path, {QStringLiteral("-i"), base},
                       {QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"), QStringLiteral("copy"),
                        QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=%1").arg(fixture.rotation)},
                       error);
    }
    // Moves the timestamps of the whole output, picture and sound together, unlike the audio delay
    // above, which moves the sound against the picture.
    if (fixture.startSeconds != 0.0)
        out << QStringLiteral("-output_ts_offset") << QString::number(fixture.startSeconds);
    if (fixture.container == QLatin1String("ts"))
        out << QStringLiteral("-f") << QStringLiteral("mpegts");
    return produce(path, in, out, error);
}

// Describes the sound as a formula of the time t for ffmpeg's aevalsrc, the same one for every
// channel, then adds the optional cover and the codec of the asked format.
QString makeAudio(const AudioFixture &fixture, QString *error)
{
    QString key = QStringLiteral("a1|%1|%2|%3|%4|%5|%6|%7|%8")
                      .arg(fixture.signal).arg(fixture.frequency).arg(fixture.amplitude).arg(fixture.seconds)
                      .arg(fixture.sampleRate).arg(fixture.channels).arg(fixture.bpm).arg(fixture.format);
    if (fixture.coverArt)
        key += QStringLiteral("|cover");
    if (fixture.startSeconds != 0.0)
        key += QStringLiteral("|start%1").arg(fixture.startSeconds);
    // The end frequency matters to a chirp alone; other signals that differ in nothing else share
    // one file.
    if (fixture.signal == QLatin1String("chirp"))
        key += QStringLiteral("|to%1").arg(fixture.endFrequency);
    // "wavf32" is a name of these fixtures and not a file ending. Both WAV kinds end in ".wav" and
    // are told apart by the format inside the key.
    QString suffix = fixture.format;
    if (fixture.format == QLatin1String("wavf32"))
        suffix = QStringLiteral("wav");
    const QString path = keyed(QStringLiteral("audio-%1-%2ch").arg(fixture.signal).arg(fixture.channels), key, suffix);

    QString expr;
    // Ten digits, because QString::number keeps six by default and would turn 1234.5678 into
    // 1234.57.
    const QString amp = QString::number(fixture.amplitude, 'g', 10);
    const QString freq = QString::number(fixture.frequency, 'g', 10);
    if (fixture.signal == QLatin1String("sine")) {
        expr = QStringLiteral("%1*sin(2*PI*%2*t)").arg(amp, freq);
    } else if (fixture.signal == QLatin1String("silence")) {
        expr = QStringLiteral("0");
    } else if (fixture.signal == QLatin1String("clicks")) {
        // The time between two clicks: 120 beats a minute give 0.5 s, with a 10 ms burst at the
        // start of each. Twelve digits keep the beats from drifting when the division does not
        // come out even.
        const QString beat = QString::number(60.0 / fixture.bpm, 'g', 12);
        expr = QStringLiteral("%1*lt(mod(t\\,%2)\\,0.01)*sin(2*PI*%3*t)").arg(amp, beat, freq);
    } else if (fixture.signal == QLatin1String("chirp")) {
        // The phase of a linear sweep: f0 t + (f1 - f0) t^2 / (2 T).
        const double rise = (fixture.endFrequency - fixture.frequency) / (2.0 * std::max(fixture.seconds, 1e-3));
        const QString sweep = QString::number(rise, 'g', 12);
        expr = QStringLiteral("%1*sin(2*PI*(%2*t+%3*t*t))").arg(amp, freq, sweep);
    } else {
        if (error)
            *error = QStringLiteral("unknown fixture signal %1").arg(fixture.signal);
        return {};
    }
    // aevalsrc takes one expression per channel, separated by "|".
    QStringList channels;
    for (int c = 0; c < fixture.channels; ++c)
        channels << expr;
    // A length of zero or less asks for a file without samples: the source still runs for one
    // second, and "-frames:a 0" keeps its sound out of the file.
    const bool empty = fixture.seconds <= 0.0;
    const QString source = QStringLiteral("aevalsrc=exprs=%1:c=%2:s=%3:d=%4")
                               .arg(channels.join(QLatin1Char('|')), channelLayout(fixture.channels))
                               .arg(fixture.sampleRate).arg(empty ? 1.0 : fixture.seconds);
    QStringList in{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source};
    QStringList out;
    if (empty)
        out << QStringLiteral("-frames:a") << QStringLiteral("0");
    // The generated sound is input 0 and the cover input 1. The attached_pic mark makes players
    // take the picture for a cover and not for a video track.
    if (fixture.coverArt) {
        const QString cover = makeImage(64, 64, QStringLiteral("png"), error);
        if (cover.isEmpty())
            return {};
        in << QStringLiteral("-i") << cover;
        out << QStringLiteral("-map") << QStringLiteral("0:a") << QStringLiteral("-map") << QStringLiteral("1:v")
            << QStringLiteral("-c:v") << QStringLiteral("png") << QStringLiteral("-disposition:v")
            << QStringLiteral("attached_pic");
        if (fixture.format == QLatin1String("mp3"))
            out << QStringLiteral("-id3v2_version") << QStringLiteral("3");
    }
    // For most formats the codec is enough, since the container follows from the file ending. The
    // lossy ones get a fixed bit rate.
    if (fixture.format == QLatin1String("wav"))
        out << QStringLiteral("-c:a") << QStringLiteral("pcm_s16le");
    else if (fixture.format == QLatin1String("wavf32"))
        out << QStringLiteral("-c:a") << QStringLiteral("pcm_f32le");
    else if (fixture.format == QLatin1String("m4a"))
        out << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k");
    else if (fixture.format == QLatin1String("flac"))
        out << QStringLiteral("-c:a") << QStringLiteral("flac");
    else if (fixture.format == QLatin1String("mp3"))
        out << QStringLiteral("-c:a") << QStringLiteral("libmp3lame") << QStringLiteral("-b:a") << QStringLiteral("192k");
    else if (fixture.format == QLatin1String("ac3"))
        out << QStringLiteral("-c:a") << QStringLiteral("ac3") << QStringLiteral("-b:a") << QStringLiteral("192k");
    else if (fixture.format == QLatin1String("webm") || fixture.format == QLatin1String("opus"))
        out << QStringLiteral("-c:a") << QStringLiteral("libopus") << QStringLiteral("-b:a") << QStringLiteral("128k");
    else if (fixture.format == QLatin1String("ts"))
        out << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("192k")
            << QStringLiteral("-f") << QStringLiteral("mpegts");
    else {
        if (error)
            *error = QStringLiteral("unknown fixture audio format %1").arg(fixture.format);
        return {};
    }
    if (fixture.startSeconds != 0.0)
        out << QStringLiteral("-output_ts_offset") << QString::number(fixture.startSeconds);
    return produce(path, in, out, error);
}

// Puts the bytes of the parts one after the other without looking into them, in the order given.
// The key is made of the parts' paths, so the same files in another order, or parts with other
// names, give another file. All parts are held in memory together.
QString makeJoined(const QStringList &parts, const QString &suffix, QString *error)
{
    const QString path = keyed(QStringLiteral("joined"), QStringLiteral("j1|") + parts.join(QLatin1Char('|')), suffix);
    if (QFileInfo(path).size() > 0)
        return path;
    QByteArray bytes;
    for (const QString &part : parts) {
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(part);
            return {};
        }
        bytes += file.readAll();
    }
    QDir().mkpath(fixtureDirectory());
    QSaveFile file(path);
    // The tests run from left to right: nothing is committed after a failed open or a short write,
    // and QSaveFile then leaves the final path untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        (!file.commit() && QFileInfo(path).size() <= 0)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return path;
}

QString makeImage(int width, int height, const QString &format, QString *error)
{
    // testsrc2 makes even sizes only: odd ones are scaled to the exact size asked for.
    const bool odd = (width | height) & 1;
    // The mark for exact sizes is added for odd sizes alone, so even ones keep the plain key.
    const QString path = keyed(QStringLiteral("image-%1x%2").arg(width).arg(height),
                               QStringLiteral("i1|%1|%2|%3%4").arg(width).arg(height).arg(format,
                                   odd ? QStringLiteral("|exact") : QString()), format);
    // An odd side is rounded up here and scaled back below: 65x48 is generated as 66x48.
    QStringList in{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(width + (width & 1)).arg(height + (height & 1))};
    QStringList out{QStringLiteral("-frames:v"), QStringLiteral("1")};
    if (odd)
        out << QStringLiteral("-vf") << QStringLiteral("scale=%1:%2").arg(width).arg(height);
    if (format == QLatin1String("jpg"))
        out << QStringLiteral("-q:v") << QStringLiteral("2");
    return produce(path, in, out, error);
}

// Writes a small file that claims a large size: the compressed data stays that of a 640x480
// picture, and only the size in the frame header is replaced. The header has two bytes for each
// side, so 65535 is the most it can hold.
QString makeOversizedJpeg(int width, int height, QString *error)
{
    const QString path = keyed(QStringLiteral("oversized-%1x%2").arg(width).arg(height),
                               QStringLiteral("o1|%1|%2").arg(width).arg(height), QStringLiteral("jpg"));
    if (QFileInfo(path).size() > 0)
        return path;
    const QString source = makeImage(640, 480, QStringLiteral("jpg"), error);
    QFile in(source);
    if (source.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        // Keeps the message makeImage may have left, which says more than this one.
        if (error && error->isEmpty())
            *error = QStringLiteral("cannot read %1").arg(source);
        return {};
    }
    QByteArray bytes = in.readAll();
    // The first start-of-frame segment (baseline, extended or progressive): FF Cn, length, precision,
    // then height and width, each two bytes, most significant first.
    qsizetype at = -1;
    // Starts behind the two bytes of the start-of-image marker. The bound leaves room for the
    // whole header up to the width, so the writes below stay inside the array.
    for (qsizetype i = 2; i + 9 < bytes.size(); ++i) {
        const auto marker = uchar(bytes.at(i + 1));
        if (uchar(bytes.at(i)) == 0xff && marker >= 0xc0 && marker <= 0xc2) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        if (error)
            *error = QStringLiteral("no frame header in %1").arg(source);
        return {};
    }
    // Bytes 0 and 1 are the marker, 2 and 3 the length, 4 the precision. A height of 20000,
    // 0x4e20, is written as 4e 20.
    bytes[at + 5] = char(height >> 8);
    bytes[at + 6] = char(height & 0xff);
    bytes[at + 7] = char(width >> 8);
    bytes[at + 8] = char(width & 0xff);
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (QFileInfo(path).size() > 0)
            return path; // another test process wrote it meanwhile
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return path;
}

// One second at 25 frames a second in a single colour. The colour is handed to ffmpeg as it is and
// also stands in the file name, so it has to suit both.
QString makeSolidVideo(const QString &colour, QString *error)
{
    const QString path = keyed(QStringLiteral("solid-%1").arg(colour), QStringLiteral("s1|%1").arg(colour),
                               QStringLiteral("mp4"));
    return produce(path,
                   {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=%1:s=160x90:r=25:d=1").arg(colour)},
                   {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p")},
                   error);
}

// A flat background with one red box that runs from a quarter to half of each side: at 8000x4000
// it covers 2000 to 4000 across and 1000 to 2000 down.
QString makeLargePicture(int width, int height, const QString &format, QString *error)
{
    const QString path = keyed(QStringLiteral("large-%1x%2").arg(width).arg(height),
                               QStringLiteral("l1|%1|%2|%3").arg(width).arg(height).arg(format), format);
    const QStringList in{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                         QStringLiteral("color=c=0x3080c0:s=%1x%2,drawbox=x=%3:y=%4:w=%3:h=%4:c=0xe02020:t=fill")
                             .arg(width).arg(height).arg(width / 4).arg(height / 4)};
    QStringList out{QStringLiteral("-frames:v"), QStringLiteral("1")};
    // Quick to write: the flat picture compresses well anyway.
    if (format == QLatin1String("jpg"))
        out << QStringLiteral("-q:v") << QStringLiteral("5");
    else
        out << QStringLiteral("-compression_level") << QStringLiteral("1");
    return produce(path, in, out, error);
}

} // namespace tovel::test

namespace tovel::test {

// Leaves the pixels as they are and adds only the tag that tells a reader how to turn them. The
// key holds the path of the plain picture, which stands for its size, and the orientation.
QString makeOrientedJpeg(int width, int height, int orientation, QString *error)
{
    const QString plain = makeImage(width, height, QStringLiteral("jpg"), error);
    if (plain.isEmpty())
        return {};
    const QString path = keyed(QStringLiteral("photo-%1x%2").arg(width).arg(height),
                               QStringLiteral("o1|%1|%2").arg(plain).arg(orientation), QStringLiteral("jpg"));
    if (QFileInfo(path).size() > 0)
        return path;
    QFile source(plain);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(plain);
        return {};
    }
    const QByteArray jpeg = source.readAll();
    // An APP1 segment right after the start of image: "Exif", a big-endian TIFF header and one IFD
    // holding only the orientation (tag 0x0112, one SHORT).
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    // The value field is four bytes wide and a SHORT sits at its front, high byte first:
    // orientation 6 becomes 00 06 00 00 with the padding.
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(2, 0);  // the value's padding
    exif += QByteArray(4, 0);  // no next IFD
    QByteArray segment("\xff\xe1", 2);
    // The length counts its own two bytes but not the marker: 32 bytes of Exif data give 34,
    // written as 00 22.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    segment += exif;
    QDir().mkpath(fixtureDirectory());
    QSaveFile file(path);
    // The first two bytes must be the start-of-image marker, since the segment goes in right
    // behind them; the rest of the picture follows unchanged.
    if (!jpeg.startsWith("\xff\xd8") || !file.open(QIODevice::WriteOnly) ||
        file.write(jpeg.left(2) + segment + jpeg.mid(2)) != jpeg.size() + segment.size() ||
        (!file.commit() && QFileInfo(path).size() <= 0)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return {};
    }
    return path;
}

} // namespace tovel::test
