#pragma once

#include "media/nv12frame.h"
#include "support/framecounter.h"
#include "support/mediafixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cmath>
#include <vector>

namespace mediatest {

// A fixture path, or a failed assertion with the fixture maker's reason.
inline QString video(const tovel::test::VideoFixture &fixture)
{
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

inline QString audio(const tovel::test::AudioFixture &fixture)
{
    QString error;
    const QString path = tovel::test::makeAudio(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

// Half a second of the default fixture, stored as it is and tagged to be shown turned (a tag of 90
// shows turned 270 degrees clockwise, see VideoFixture).
inline QString rotatedVideo(int tag)
{
    tovel::test::VideoFixture fixture;
    fixture.seconds = 0.5;
    fixture.rotation = tag;
    return video(fixture);
}

// Files joined byte by byte (tovel::test::makeJoined).
inline QString joined(const QStringList &parts, const char *suffix)
{
    QString error;
    const QString path = tovel::test::makeJoined(parts, QString::fromLatin1(suffix), &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

// A stream whose format changes halfway: 1 s of stereo at 48 kHz, then 1 s of mono, a 440 Hz sine
// at half scale throughout. As MP3 files joined, the mono part is at 44.1 kHz; as AAC in MPEG-TS
// ("ts", as broadcasts switch between programmes) it keeps 48 kHz, its timestamps following on from
// the first part's.
inline QString stereoThenMono(const char *format)
{
    tovel::test::AudioFixture first;
    first.seconds = 1.0;
    first.format = QString::fromLatin1(format);
    tovel::test::AudioFixture second = first;
    second.channels = 1;
    if (second.format == QLatin1String("ts"))
        second.startSeconds = 1.0;
    else
        second.sampleRate = 44100;
    return joined({audio(first), audio(second)}, format);
}

// The first frame of interleaved stereo louder than `threshold`, or -1.
inline qint64 onsetOf(const std::vector<float> &stereo, float threshold = 0.05f)
{
    for (size_t i = 0; i < stereo.size() / 2; ++i) {
        if (std::abs(stereo[i * 2]) > threshold)
            return qint64(i);
    }
    return -1;
}

// The first frame of a video as the ffmpeg command shows it, turned by the display rotation as its
// players turn it: the picture (through a PNG file in `folder`) and, when asked, the frame's NV12 bytes.
inline QImage shownFirstFrame(const QString &video, const QString &folder, QByteArray *nv12 = nullptr)
{
    const QString png = QDir(folder).filePath(QStringLiteral("shown.png"));
    QString error;
    EXPECT_TRUE(tovel::test::runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-frames:v"), QStringLiteral("1"), png},
                                       &error))
        << error.toStdString();
    if (nv12) {
        const QString raw = QDir(folder).filePath(QStringLiteral("shown.nv12"));
        EXPECT_TRUE(tovel::test::runFfmpeg({QStringLiteral("-i"), video, QStringLiteral("-frames:v"), QStringLiteral("1"),
                                            QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                            QStringLiteral("nv12"), raw},
                                           &error))
            << error.toStdString();
        QFile file(raw);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        *nv12 = file.readAll();
    }
    return QImage(png).convertToFormat(QImage::Format_RGBA8888);
}

// The mean difference of the colour channels of two pictures of one size, 0 .. 255.
inline double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    EXPECT_EQ(x.size(), y.size());
    if (x.size() != y.size() || x.isNull())
        return 255.0;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) {
            if (i % 4 != 3)
                sum += std::abs(int(p[i]) - int(q[i]));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

inline int counterOf(const Nv12Frame &frame)
{
    if (!frame.isValid())
        return -1;
    return tovel::test::readFrameCounter(frame.yPlane(), frame.width, frame.width, frame.height);
}

// Amplitude and phase of a sine of known frequency in one channel of interleaved stereo, and the
// largest deviation of the samples from it (a dropped, repeated or shifted sample shows up here).
struct SineFit {
    double amplitude = 0;
    double phase = 0;
    double worstError = 0;
};

inline SineFit fitSine(const std::vector<float> &stereo, int channel, double frequency, int rate, size_t skipFrames = 0)
{
    const size_t frames = stereo.size() / 2;
    double s = 0, c = 0;
    size_t used = 0;
    for (size_t i = skipFrames; i < frames; ++i, ++used) {
        const double w = 2 * M_PI * frequency * double(i) / rate;
        s += stereo[i * 2 + channel] * std::sin(w);
        c += stereo[i * 2 + channel] * std::cos(w);
    }
    SineFit fit;
    if (used == 0)
        return fit;
    s *= 2.0 / double(used);
    c *= 2.0 / double(used);
    fit.amplitude = std::hypot(s, c);
    fit.phase = std::atan2(c, s);
    for (size_t i = skipFrames; i < frames; ++i) {
        const double expected = fit.amplitude * std::sin(2 * M_PI * frequency * double(i) / rate + fit.phase);
        fit.worstError = std::max(fit.worstError, std::abs(stereo[i * 2 + channel] - expected));
    }
    return fit;
}

} // namespace mediatest
