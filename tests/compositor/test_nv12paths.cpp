// The NV12 path (GPU conversion) and the RGB path (the decoder's own conversion) must show a
// limited-range video alike: same blacks, same whites, same colours.
#include "compositor/glruntime.h"
#include "compositor/yuvconversion.h"
#include "gltestutil.h"
#include "media/clipreaderregistry.h"
#include "media/nv12frame.h"
#include "support/mediafixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Difference {
    double mean = 0;
    int blackMax = 0; // the largest value of the GPU picture where the decoder's picture is black
};

Difference compare(const QImage &gpu, const QImage &rgb)
{
    Difference d;
    double sum = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar *a = gpu.constScanLine(y);
        const uchar *b = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            // Black inside a black area (edges differ by the chroma interpolation alone).
            bool black = true;
            for (int dy = -2; dy <= 2 && black; ++dy)
                for (int dx = -2; dx <= 2 && black; ++dx) {
                    const int nx = std::clamp(x + dx, 0, rgb.width() - 1), ny = std::clamp(y + dy, 0, rgb.height() - 1);
                    const uchar *n = rgb.constScanLine(ny) + nx * 4;
                    black = n[0] < 3 && n[1] < 3 && n[2] < 3;
                }
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(int(a[x * 4 + c]) - int(b[x * 4 + c]));
                if (black)
                    d.blackMax = std::max(d.blackMax, int(a[x * 4 + c]));
            }
        }
    }
    d.mean = sum / (3.0 * rgb.width() * rgb.height());
    return d;
}

// The frame drawn by the GPU conversion, its bytes read with the given range.
QImage gpuPicture(const Nv12Frame &frame, Nv12ColorRange range)
{
    QImage picture;
    gltest::onGl([&](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        FboHandle out = rt->nv12ToFbo(f, frame.data, frame.width, frame.height,
                                      YuvConversion::make(range, frame.colorMatrix));
        ASSERT_TRUE(out.isValid());
        picture = rt->readPixels(f, out);
        rt->releaseFbo(out);
    });
    return picture;
}

} // namespace

TEST(Nv12Paths, LimitedRangeVideoMatchesTheRgbPath)
{
    // 640 x 360 counts as BT.601, 1280 x 720 as BT.709 (the files state no matrix).
    for (QSize size : {QSize(640, 360), QSize(1280, 720)}) {
        tovel::test::VideoFixture fixture;
        fixture.width = size.width();
        fixture.height = size.height();
        fixture.seconds = 1.0;
        fixture.colorRange = QStringLiteral("tv");
        QString error;
        const QString path = tovel::test::makeVideo(fixture, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();

        ClipReaderRegistry &readers = ClipReaderRegistry::instance();
        readers.ensureReaders({path}, {});
        const QImage rgb = readers.decodeVideo(path, 400000, size.width(), size.height())
                               .convertToFormat(QImage::Format_RGBA8888);
        const Nv12Frame frame = readers.decodeVideoNv12(path, 400000, size.width(), size.height());
        ASSERT_EQ(rgb.size(), size);
        ASSERT_TRUE(frame.isValid());
        ASSERT_EQ(QSize(frame.width, frame.height), size);
        EXPECT_EQ(frame.colorRange, Nv12ColorRange::Limited);

        const QImage gpu = gpuPicture(frame, frame.colorRange);
        // The same bytes read as full range: what the conversion did before it knew the range.
        const QImage fullRange = gpuPicture(frame, Nv12ColorRange::Full);
        const Difference matched = compare(gpu, rgb);
        const Difference lifted = compare(fullRange, rgb);
        EXPECT_LT(matched.mean, 2.0) << size.width() << "x" << size.height();
        EXPECT_LE(matched.blackMax, 4) << "blacks stay black";
        EXPECT_GT(lifted.mean, 6.0) << "full-range reading differs visibly";
        EXPECT_GE(lifted.blackMax, 14) << "full-range reading lifts the blacks";
    }
}

// A video stored turned (as phones record) is drawn as displayed whichever path its frames take.
TEST(Nv12Paths, RotatedVideoShowsAlikeOnBothPaths)
{
    for (const int tag : {90, 180, 270}) {
        SCOPED_TRACE(tag);
        tovel::test::VideoFixture fixture;
        fixture.seconds = 0.5;
        fixture.rotation = tag;
        QString error;
        const QString path = tovel::test::makeVideo(fixture, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        const QSize displayed = tag == 180 ? QSize(320, 180) : QSize(180, 320);

        ClipReaderRegistry &readers = ClipReaderRegistry::instance();
        readers.ensureReaders({path}, {});
        const QImage rgb = readers.decodeVideo(path, 200000, 0, 0).convertToFormat(QImage::Format_RGBA8888);
        const Nv12Frame frame = readers.decodeVideoNv12(path, 200000, 0, 0);
        ASSERT_EQ(rgb.size(), displayed);
        ASSERT_EQ(QSize(frame.width, frame.height), displayed);
        const QImage gpu = gpuPicture(frame, frame.colorRange);
        ASSERT_EQ(gpu.size(), displayed);
        EXPECT_LT(compare(gpu, rgb).mean, 4.0); // a small, busy picture: chroma interpolation differs more
    }
}
