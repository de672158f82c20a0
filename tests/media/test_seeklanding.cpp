#include "media/clipdecoder.h"
#include "media/clipreaderregistry.h"
#include "media/mediatesthooks.h"
#include "media/seeklanding.h"
#include "mediatestutil.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace tovel::test;
using mediatest::counterOf;
using tovel::TimeUs;

namespace {

constexpr TimeUs kFrame25 = 40'000;

// The rule alone: where each request starts, and how landings after the time step back to the start.
TEST(SeekLandingRules, LateOrEmptyLandingsStepBackToTheStart)
{
    SeekLanding landing;
    landing.begin(0, true, true);
    EXPECT_EQ(landing.move(), SeekLanding::Move::Stay); // a picture just opened is never sought
    EXPECT_TRUE(landing.land(500'000, true));
    landing.begin(0, false, true);
    EXPECT_EQ(landing.move(), SeekLanding::Move::Rewind);
    landing.begin(-20'000, true, false);
    EXPECT_EQ(landing.move(), SeekLanding::Move::Rewind);
    EXPECT_TRUE(landing.land(40'000, true)); // from the start: the first frame, whatever its time
    EXPECT_FALSE(landing.retryAfterEmptyLanding());

    landing.begin(3'970'000, false, false);
    EXPECT_EQ(landing.move(), SeekLanding::Move::Seek);
    EXPECT_EQ(landing.target(), 3'970'000);
    EXPECT_TRUE(landing.land(3'960'000 + SeekLanding::kSlackUs - 1, true));
    EXPECT_FALSE(landing.land(4'000'000, true));
    EXPECT_EQ(landing.target(), 2'970'000);
    EXPECT_TRUE(landing.retryAfterEmptyLanding()); // MPEG-TS on packets that reach no key frame
    EXPECT_EQ(landing.target(), 1'970'000);
    EXPECT_FALSE(landing.land(1'000'000, false)); // no time: taken for late
    EXPECT_EQ(landing.move(), SeekLanding::Move::Rewind); // 4 s back lies before the start
    EXPECT_TRUE(landing.land(0, true));
    EXPECT_FALSE(landing.retryAfterEmptyLanding());
}

struct Container {
    const char *name;
    VideoFixture fixture;
};

std::vector<Container> counterFiles()
{
    VideoFixture mp4;
    mp4.seconds = 4.0;
    VideoFixture mkv = mp4;
    mkv.container = QStringLiteral("mkv");
    // Broadcast HEVC flags only its first frame as a key frame: a seek by decode time lands on
    // packets that lead to none.
    VideoFixture ts = mp4;
    ts.codec = QStringLiteral("hevc");
    ts.container = QStringLiteral("ts");
    ts.gopFrames = 1000;
    VideoFixture gif = mp4;
    gif.codec = QStringLiteral("gif");
    gif.container = QStringLiteral("gif");
    return {{"mp4", mp4}, {"mkv", mkv}, {"hevc-ts", ts}, {"gif", gif}};
}

// Every time of a file gives the frame whose span holds it, asked of a decoder just opened, of one
// asked for other times before (in an order that jumps back and forth), as a picture and as NV12:
// before the first frame, on key frames, between them, just before one and at the last frame.
TEST(SeekLandingFiles, EveryTimeOfEveryContainerGivesItsFrame)
{
    const int frames = 100;
    const TimeUs targets[] = {-20'000, 0, 970'000, 1'000'000, 1'515'000, 1'960'000, 1'999'000, 2'000'000,
                              3'970'000, (frames - 1) * kFrame25, 600'000, 3'000'000, 10'000};
    for (const Container &c : counterFiles()) {
        SCOPED_TRACE(c.name);
        const QString path = mediatest::video(c.fixture);
        ASSERT_FALSE(path.isEmpty());
        ClipDecoder sequential;
        ASSERT_TRUE(sequential.open(path));
        ClipDecoder sequentialNv12;
        ASSERT_TRUE(sequentialNv12.open(path));
        for (TimeUs t : targets) {
            SCOPED_TRACE(testing::Message() << "t " << t);
            const int expected = int(std::clamp<TimeUs>((t + ClipDecoder::kFrameStartSlackUs) / kFrame25, 0, frames - 1));
            ClipDecoder fresh;
            ASSERT_TRUE(fresh.open(path));
            QImage image;
            EXPECT_TRUE(fresh.decodeVideoWithFallback(t, image, 0, 0));
            EXPECT_EQ(readFrameCounter(image), expected) << "fresh";
            ClipDecoder freshNv12;
            ASSERT_TRUE(freshNv12.open(path));
            Nv12Frame nv12;
            EXPECT_TRUE(freshNv12.decodeVideoNv12WithFallback(t, nv12, 0, 0));
            EXPECT_EQ(counterOf(nv12), expected) << "fresh nv12";
            image = QImage();
            EXPECT_TRUE(sequential.decodeVideoWithFallback(t, image, 0, 0));
            EXPECT_EQ(readFrameCounter(image), expected) << "sequential";
            nv12 = Nv12Frame();
            EXPECT_TRUE(sequentialNv12.decodeVideoNv12WithFallback(t, nv12, 0, 0));
            EXPECT_EQ(counterOf(nv12), expected) << "sequential nv12";
        }
    }
}

class SeekLandingStills : public TempDirTest {};

// The mean difference of two pictures' colour channels, in levels (the larger size compared).
double meanDifference(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return 255.0;
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.scaled(a.size()).convertToFormat(QImage::Format_RGBA8888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i)
            sum += (i % 4 == 3) ? 0 : std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// Photo-sized stills (far over the 2 KB a demuxer probes, where JPEG and SVG are read by the image
// demuxer for files, which cannot seek) give their picture on every path and at every time: first
// and later requests, after the decoder was released, as NV12 and through the readers.
TEST_F(SeekLandingStills, PhotoSizedStillsGivePicturesOnEveryPath)
{
    QString error;
    const QString jpeg = makeImage(1280, 720, QStringLiteral("jpg"), &error);
    ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
    ASSERT_GT(QFile(jpeg).size(), 8192);
    const QString png = makeImage(1280, 720, QStringLiteral("png"), &error);
    ASSERT_FALSE(png.isEmpty()) << error.toStdString();
    // A drawing, padded past the probe's reach, of one colour.
    const QString svg = tempPath(QStringLiteral("drawing.svg"));
    {
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"360\">\n");
        for (int i = 0; i < 120; ++i)
            text += "<rect x=\"0\" y=\"0\" width=\"640\" height=\"360\" fill=\"rgb(32,160,96)\"/>\n";
        text += "</svg>\n";
        ASSERT_GT(text.size(), 4096);
        file.write(text);
    }
    struct Still { const char *name; QString path; };
    for (const Still &s : {Still{"jpeg", jpeg}, Still{"png", png}, Still{"svg", svg}}) {
        SCOPED_TRACE(s.name);
        const bool drawing = QLatin1String(s.name) == QLatin1String("svg");
        const auto looksRight = [&](const QImage &image) {
            if (image.isNull())
                return false;
            if (drawing) {
                const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
                return std::abs(centre.red() - 32) <= 3 && std::abs(centre.green() - 160) <= 3 &&
                       std::abs(centre.blue() - 96) <= 3;
            }
            return meanDifference(image, QImageReader(s.path).read()) < 4.0;
        };
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(s.path));
        for (TimeUs t : {TimeUs(0), TimeUs(2'500'000), TimeUs(0)}) {
            QImage image;
            EXPECT_TRUE(decoder.decodeVideo(t, image, 0, 0)) << t;
            EXPECT_TRUE(looksRight(image)) << t;
        }
        decoder.releaseVideoDecoder(); // a new decoder on a demuxer that has read its picture
        QImage again;
        EXPECT_TRUE(decoder.decodeVideo(1'000'000, again, 0, 0));
        EXPECT_TRUE(looksRight(again));
        Nv12Frame nv12;
        EXPECT_TRUE(decoder.decodeVideoNv12(0, nv12, 0, 0));
        EXPECT_TRUE(nv12.isValid());

        ClipDecoder late;
        ASSERT_TRUE(late.open(s.path));
        Nv12Frame first;
        EXPECT_TRUE(late.decodeVideoNv12(4'000'000, first, 640, 360));
        EXPECT_TRUE(first.isValid());

        const QString copy = tempPath(QStringLiteral("copy-%1").arg(QFileInfo(s.path).fileName()));
        ASSERT_TRUE(QFile::copy(s.path, copy));
        EXPECT_TRUE(looksRight(ClipReaderRegistry::instance().decodeVideo(copy, 0, 0, 0)));
        EXPECT_TRUE(ClipReaderRegistry::instance().decodeVideoNv12(copy, 500'000, 0, 0).isValid());
    }
}

} // namespace
