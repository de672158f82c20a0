#include "compositor/imagebufferpool.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

void fill(QImage &image, uchar value)
{
    image.fill(QColor(value, value, value, 255));
}

bool holds(const QImage &image, uchar value)
{
    return image == [&] {
        QImage expected(image.size(), image.format());
        expected.fill(QColor(value, value, value, 255));
        return expected;
    }();
}

} // namespace

TEST(ImageBufferPoolTest, ImagesInUseNeverShareMemoryAndReturnedOnesAreReused)
{
    // More images out at once than the pool keeps, given back from another thread: each keeps its
    // own pixels while held; the kept buffers come back out, the others are freed.
    const int keep = 3;
    ImageBufferPool pool(keep);
    const QSize size(64, 36);
    std::vector<QImage> out;
    std::set<const uchar *> memory;
    for (int i = 0; i < 5; ++i) {
        out.push_back(pool.take(size, QImage::Format_RGBA8888_Premultiplied));
        ASSERT_FALSE(out.back().isNull());
        EXPECT_EQ(out.back().size(), size);
        EXPECT_EQ(out.back().format(), QImage::Format_RGBA8888_Premultiplied);
        fill(out.back(), uchar(10 * i));
        memory.insert(out.back().constBits());
    }
    EXPECT_EQ(memory.size(), out.size());
    for (int i = 0; i < int(out.size()); ++i)
        EXPECT_TRUE(holds(out[i], uchar(10 * i))) << "image " << i;

    std::thread([released = std::move(out)]() mutable { released.clear(); }).join();
    std::vector<QImage> again;
    for (int i = 0; i < keep; ++i) {
        again.push_back(pool.take(size, QImage::Format_RGBA8888_Premultiplied));
        EXPECT_EQ(memory.count(again.back().constBits()), 1u) << "image " << i << " is not a kept buffer";
    }
    std::set<const uchar *> reused;
    for (const QImage &image : again)
        reused.insert(image.constBits());
    EXPECT_EQ(reused.size(), again.size());

    // A copy shares its image's buffer, which goes back only with the last copy.
    const QImage copy = again.front();
    const uchar *shared = copy.constBits();
    again.erase(again.begin());
    QImage next = pool.take(size, QImage::Format_RGBA8888_Premultiplied);
    EXPECT_NE(next.constBits(), shared);
    fill(next, 7);
    EXPECT_EQ(copy.constBits(), shared);
}

TEST(ImageBufferPoolTest, ImagesOutliveThePoolAndSizesChange)
{
    std::optional<ImageBufferPool> pool(std::in_place, 2);
    QImage small = pool->take(QSize(8, 4), QImage::Format_RGBA8888);
    fill(small, 40);
    small = QImage(); // back on the shelf
    QImage large = pool->take(QSize(32, 16), QImage::Format_RGBA8888);
    ASSERT_EQ(large.size(), QSize(32, 16));
    fill(large, 90);
    EXPECT_TRUE(pool->take(QSize(0, 4), QImage::Format_RGBA8888).isNull());
    pool.reset();
    // Still whole after the pool went; its memory is freed with the image.
    EXPECT_TRUE(holds(large, 90));
    large = QImage();
}
