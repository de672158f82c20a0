/*
 * Builds the inputs of a frame test from the inside out: media files first, then clips pointing at
 * them, tracks holding the clips and a project holding the tracks. Positions and animated effect
 * parameters are added as keyframes on a clip or effect that already exists. The results are plain
 * values that a test may change before rendering. Rendered pictures are then compared as mean and
 * largest channel difference, ignoring alpha.
 */
#pragma once

#include "model/project.h"
#include "support/mediafixtures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>

// Small projects for the frame compositor tests: solid stills written to a folder, a generated
// 25 fps video with the frame counter, and clips placed on tracks.
namespace frametest {

inline QString solidPng(const QString &dir, const QString &name, const QColor &colour, QSize size = QSize(32, 18))
{
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    // The folder must already exist. A failed save gives an empty path, which the caller has to
    // notice.
    return image.save(path) ? path : QString();
}

// 2 s of 320 x 180 at 25 fps with the counter stripe, made once per build folder.
inline QString counterVideo()
{
    tovel::test::VideoFixture fixture;
    fixture.seconds = 2.0;
    fixture.frameRate = QStringLiteral("25");
    fixture.gopFrames = 5;
    QString error;
    const QString path = tovel::test::makeVideo(fixture, &error);
    // ASSERT cannot be used in a function that returns a value, so after a failure the caller goes
    // on with an empty path.
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

inline tovel::Clip clipOf(tovel::ClipType type, const QString &id, tovel::TimeUs start, tovel::TimeUs duration,
                          const QString &path = QString())
{
    tovel::Clip clip;
    clip.id = id;
    clip.name = id;
    clip.type = type;
    clip.path = path;
    clip.timelineStartUs = start;
    clip.timelineDurationUs = duration;
    clip.srcInUs = 0;
    // The source range is as long as the timeline range and starts at 0. Tests of trimmed clips
    // overwrite both ends afterwards.
    clip.srcOutUs = duration;
    clip.fadeCurve = tovel::FadeCurve::Linear;
    return clip;
}

inline tovel::Track trackOf(tovel::TrackType type, QList<tovel::Clip> clips)
{
    tovel::Track track;
    track.type = type;
    track.clips = std::move(clips);
    return track;
}

inline tovel::Project projectOf(int width, int height, QList<tovel::Track> tracks, int fps = 25)
{
    tovel::Project project;
    project.width = width;
    project.height = height;
    project.fps = fps;
    project.background.color = Qt::black;
    project.tracks = std::move(tracks);
    return project;
}

inline void keyAt(tovel::KeyframeTrack &track, tovel::TimeUs t, double value)
{
    tovel::Keyframe key;
    key.value = value;
    track.keyframes.insert(t, key);
}

inline void place(tovel::Clip &clip, double x, double y, double w, double h)
{
    keyAt(clip.x, 0, x);
    keyAt(clip.y, 0, y);
    keyAt(clip.width, 0, w);
    keyAt(clip.height, 0, h);
}

inline tovel::EffectInstance effectOf(const QString &catalogId, QVariantMap parameters = {},
                                      const QString &name = QString())
{
    tovel::EffectInstance effect;
    effect.catalogId = catalogId;
    effect.name = name.isEmpty() ? catalogId : name;
    effect.parameters = std::move(parameters);
    return effect;
}

// Mean and largest channel difference of two RGBA8888 pictures of one size (in 0 .. 255).
struct Difference {
    // The starting values are the worst result, so pictures that cannot be compared fail an upper
    // bound on the mean.
    double mean = 1e9;
    int max = 255;
};

inline Difference difference(const QImage &a, const QImage &b)
{
    Difference d;
    // A null b is caught as well, because its empty size differs from that of a valid a.
    if (a.isNull() || a.size() != b.size())
        return d;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    d.max = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) {
            // Alpha is left out, hence the 3 in the divisor below. Two pixels that differ only by
            // 30 in one red value give mean 30 / 6 = 5 and max 30.
            if (i % 4 == 3)
                continue;
            const int delta = std::abs(int(p[i]) - int(q[i]));
            sum += delta;
            d.max = std::max(d.max, delta);
        }
    }
    d.mean = sum / (3.0 * x.width() * x.height());
    return d;
}

} // namespace frametest
