#pragma once

// Media for the tests of the controller's interactive tools, made with the ffmpeg command into the
// fixture folder (once, then reused), and the stand-in engines they run on.
//
// - boxVideo(): 320 x 180 at 25 fps, black, with a white 60 x 60 box at y 60 that moves right from
//   x = 20 at 600 pixels a second, so it is in the picture until 0.5 s and gone after.
// - blackVideo(): the same picture without the box: no subject anywhere.
// - noisySine(): a 440 Hz sine at 0.4 with white noise at 0.05, stereo at 48 kHz. The noise has a
//   fixed seed, so that test processes making it side by side write the same file.

#include "support/mediafixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace tovel::test {

inline QString toolFixture(const QString &name, const QStringList &arguments)
{
    return makeWithFfmpeg(QDir(fixtureDirectory()).filePath(name), arguments);
}

inline QString boxVideo(double seconds = 2.0)
{
    const QString d = QString::number(seconds);
    return toolFixture(QStringLiteral("tool-box-%1s.mp4").arg(d),
                       {"-f", "lavfi", "-i", QStringLiteral("color=black:s=320x180:r=25:d=%1").arg(d), "-f", "lavfi",
                        "-i", QStringLiteral("color=white:s=60x60:r=25:d=%1").arg(d), "-filter_complex",
                        "[0][1]overlay=x='20+t*600':y=60:eval=frame", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

inline QString blackVideo()
{
    return toolFixture(QStringLiteral("tool-black.mp4"), {"-f", "lavfi", "-i", "color=black:s=320x180:r=25:d=2", "-c:v",
                                                          "libx264", "-pix_fmt", "yuv420p"});
}

inline QString noisySine(double seconds = 3.0)
{
    const QString d = QString::number(seconds);
    return toolFixture(
        QStringLiteral("tool-noisy-sine-%1s.wav").arg(d),
        {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(d), "-f", "lavfi",
         "-i", QStringLiteral("anoisesrc=color=white:sample_rate=48000:amplitude=0.05:seed=7:duration=%1").arg(d),
         "-filter_complex", "[0]volume=0.4[s];[s][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo", "-c:a",
         "pcm_s16le"});
}

} // namespace tovel::test
