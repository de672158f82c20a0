#include "compositor/glruntime.h"
#include "gltestutil.h"
#include "support/messagecapture.h"

#include <gtest/gtest.h>

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QThread>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using gltest::onGl;

TEST(GlRuntime, StartsOnceFromManyThreadsAndRunsJobsOneAtATimeOnTheGlThread)
{
    GlRuntime *rt = GlRuntime::instance();
    ASSERT_NE(rt, nullptr);

    std::atomic<int> started{0};
    std::atomic<int> inJob{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> jobsRun{0};
    std::atomic<int> notOnGlThread{0};
    std::vector<std::thread> threads;
    std::vector<GlRuntime *> seen(8, nullptr);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            seen[size_t(t)] = GlRuntime::instance();
            if (GlRuntime::instance()->ensureStarted())
                ++started;
            for (int i = 0; i < 20; ++i) {
                GlRuntime::instance()->run([&] {
                    if (inJob.fetch_add(1) != 0)
                        ++overlaps;
                    if (QThread::currentThread()->objectName() != QLatin1String("TovelGL")
                        || QOpenGLContext::currentContext() == nullptr)
                        ++notOnGlThread;
                    QThread::usleep(50);
                    ++jobsRun;
                    inJob.fetch_sub(1);
                });
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(started.load(), 8);
    EXPECT_EQ(jobsRun.load(), 160);
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(notOnGlThread.load(), 0);
    for (GlRuntime *p : seen)
        EXPECT_EQ(p, rt);
    ASSERT_NE(rt->thread(), nullptr);
    EXPECT_EQ(rt->thread()->objectName(), QStringLiteral("TovelGL"));

    // A job may use objects on the caller's stack: the call returns only when the job is done.
    int value = 0;
    ASSERT_TRUE(rt->run([&] { value = 42; }));
    EXPECT_EQ(value, 42);

    // A job that waits on the GL thread itself is refused instead of hanging.
    tovel::test::MessageCapture capture;
    bool nested = true;
    bool nestedRan = false;
    ASSERT_TRUE(rt->run([&] { nested = rt->run([&] { nestedRan = true; }); }));
    EXPECT_FALSE(nested);
    EXPECT_FALSE(nestedRan);
    EXPECT_EQ(capture.count(QStringLiteral("GlRuntime: a GL job must not wait on the GL thread itself")), 1);

    // The context is OpenGL 3.3 core or later.
    onGl([](GlRuntime *, QOpenGLExtraFunctions *f) {
        ASSERT_NE(f, nullptr);
        const QSurfaceFormat format = QOpenGLContext::currentContext()->format();
        EXPECT_GE(format.majorVersion() * 10 + format.minorVersion(), 33);
        EXPECT_EQ(format.profile(), QSurfaceFormat::CoreProfile);
    });
}

TEST(GlRuntime, FramebufferPoolReusesBySizeAndKeepsAtMost32)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *) {
        FboHandle tiny = rt->acquireFbo(0, -5);
        ASSERT_TRUE(tiny.isValid());
        EXPECT_EQ(tiny.width, 1);
        EXPECT_EQ(tiny.height, 1);
        EXPECT_EQ(tiny.fbo->size(), QSize(1, 1));

        // Two acquires after one release: the first gets the pooled framebuffer, the second a new one.
        FboHandle a = rt->acquireFbo(37, 23);
        ASSERT_TRUE(a.isValid());
        QOpenGLFramebufferObject *pooled = a.fbo.get();
        const int before = rt->pooledCount();
        rt->releaseFbo(a);
        EXPECT_FALSE(a.fbo);
        EXPECT_EQ(rt->pooledCount(), before + 1);
        FboHandle first = rt->acquireFbo(37, 23);
        FboHandle second = rt->acquireFbo(37, 23);
        EXPECT_EQ(first.fbo.get(), pooled);
        EXPECT_NE(second.fbo.get(), pooled);
        EXPECT_EQ(rt->pooledCount(), before);
        // A framebuffer of another size is not taken for this one.
        rt->releaseFbo(first);
        FboHandle other = rt->acquireFbo(23, 37);
        EXPECT_NE(other.fbo.get(), pooled);
        EXPECT_EQ(other.fbo->size(), QSize(23, 37));
        rt->releaseFbo(other);
        rt->releaseFbo(second);

        // Fill the pool to 32; one more release keeps the framebuffer in its handle (deleted with it).
        std::vector<FboHandle> many;
        while (rt->pooledCount() + int(many.size()) < GlRuntime::maxPooledFbos + 1)
            many.push_back(rt->acquireFbo(5, 5 + int(many.size())));
        FboHandle extra = std::move(many.back());
        many.pop_back();
        for (FboHandle &h : many)
            rt->releaseFbo(h);
        EXPECT_EQ(rt->pooledCount(), GlRuntime::maxPooledFbos);
        rt->releaseFbo(extra);
        EXPECT_TRUE(extra.fbo) << "a release beyond 32 must not pool";
        EXPECT_EQ(rt->pooledCount(), GlRuntime::maxPooledFbos);
        extra.reset();
        rt->releaseFbo(tiny);

        // Drain the pool again for the other tests.
        std::vector<FboHandle> drain;
        for (int i = 0; i < 5 + GlRuntime::maxPooledFbos; ++i)
            drain.push_back(rt->acquireFbo(5, 5 + i));
        drain.clear();
    });
}

TEST(GlRuntime, OutputRingCyclesThreeSlotsWithFences)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *) {
        // Line the ring up at slot 0.
        while (rt->ringIndex() != 0)
            rt->nextOutputFbo(8, 8);

        FboHandle &tiny = rt->nextOutputFbo(0, 0);
        EXPECT_EQ(tiny.width, 1);
        EXPECT_EQ(tiny.height, 1);
        while (rt->ringIndex() != 0)
            rt->nextOutputFbo(64, 32);

        std::vector<int> slotOrder;
        std::vector<QOpenGLFramebufferObject *> fbos;
        for (int frame = 0; frame < 3; ++frame) {
            FboHandle &slot = rt->nextOutputFbo(64, 32);
            slotOrder.push_back(rt->outputSlotOf(slot));
            fbos.push_back(slot.fbo.get());
            ASSERT_TRUE(slot.isValid());
            EXPECT_EQ(slot.fbo->size(), QSize(64, 32));
            rt->fenceFrame(slot);
            EXPECT_TRUE(rt->outputSlotHasFence(slotOrder.back()));
        }
        // The fourth frame lands in slot 0 again, waiting on (and clearing) the first frame's fence,
        // and keeps its framebuffer while the size stays the same.
        FboHandle &fourth = rt->nextOutputFbo(64, 32);
        slotOrder.push_back(rt->outputSlotOf(fourth));
        EXPECT_EQ(slotOrder, (std::vector<int>{0, 1, 2, 0}));
        EXPECT_FALSE(rt->outputSlotHasFence(0));
        EXPECT_TRUE(rt->outputSlotHasFence(1));
        EXPECT_EQ(fourth.fbo.get(), fbos[0]);
        rt->fenceFrame(fourth);

        // A new size re-creates only the slot it lands in.
        FboHandle &resized = rt->nextOutputFbo(20, 10);
        EXPECT_EQ(rt->outputSlotOf(resized), 1);
        EXPECT_EQ(resized.fbo->size(), QSize(20, 10));
        // The other two slots still hold their 64 x 32 framebuffers.
        FboHandle &third = rt->nextOutputFbo(64, 32);
        EXPECT_EQ(rt->outputSlotOf(third), 2);
        EXPECT_EQ(third.fbo.get(), fbos[2]);
        FboHandle &again = rt->nextOutputFbo(64, 32);
        EXPECT_EQ(rt->outputSlotOf(again), 0);
        EXPECT_EQ(again.fbo.get(), fbos[0]);

        // A handle that is not a ring slot is never fenced.
        FboHandle loose = rt->acquireFbo(4, 4);
        rt->fenceFrame(loose);
        rt->releaseFbo(loose);
    });
}

TEST(GlRuntime, TextureCacheKeepsRgbaImagesUpTo48)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        EXPECT_EQ(rt->cachedTexture(f, QImage()), 0u);

        QImage still(8, 8, QImage::Format_RGBA8888);
        still.fill(Qt::red);
        const GLuint first = rt->cachedTexture(f, still);
        ASSERT_NE(first, 0u);
        EXPECT_EQ(rt->cachedTexture(f, still), first);
        EXPECT_TRUE(rt->hasCachedTexture(still.cacheKey()));

        // 48 other images push it out.
        std::vector<QImage> others;
        for (int i = 0; i < GlRuntime::maxCachedTextures; ++i) {
            others.emplace_back(4, 4, QImage::Format_RGBA8888);
            others.back().fill(QColor(i, 0, 0));
            ASSERT_NE(rt->cachedTexture(f, others.back()), 0u);
        }
        EXPECT_EQ(rt->textureCacheSize(), GlRuntime::maxCachedTextures);
        EXPECT_FALSE(rt->hasCachedTexture(still.cacheKey()));
        ASSERT_NE(rt->cachedTexture(f, still), 0u);
        EXPECT_TRUE(rt->hasCachedTexture(still.cacheKey()));
        EXPECT_EQ(rt->textureCacheSize(), GlRuntime::maxCachedTextures);

        // A recently used image survives while older ones go.
        rt->cachedTexture(f, others[1]); // the oldest is now others[2]
        QImage newer(4, 4, QImage::Format_RGBA8888);
        newer.fill(Qt::blue);
        rt->cachedTexture(f, newer);
        EXPECT_TRUE(rt->hasCachedTexture(others[1].cacheKey()));
        EXPECT_FALSE(rt->hasCachedTexture(others[2].cacheKey()));

        // An image of another format is kept under its own key: converted and uploaded once.
        QImage argb(4, 4, QImage::Format_ARGB32_Premultiplied);
        argb.fill(QColor(0, 255, 0, 128));
        rt->cachedTexture(f, newer); // make newer the most recent, so entries only turn over
        const GLuint green = rt->cachedTexture(f, argb);
        ASSERT_NE(green, 0u);
        EXPECT_EQ(rt->cachedTexture(f, argb), green);
        EXPECT_TRUE(rt->hasCachedTexture(argb.cacheKey()));
        EXPECT_FALSE(rt->hasCachedTexture(others[3].cacheKey()));
        EXPECT_TRUE(rt->hasCachedTexture(others[4].cacheKey())) << "one upload evicted one entry";
        // Drawn through the cache, its pixels still arrive straight.
        FboHandle drawn = rt->cachedImageFbo(f, argb, argb.size());
        ASSERT_TRUE(drawn.isValid());
        EXPECT_EQ(rt->readPixels(f, drawn), argb.convertToFormat(QImage::Format_RGBA8888));
        EXPECT_TRUE(rt->hasCachedTexture(others[4].cacheKey())) << "the framebuffer path hit the cache too";
        rt->releaseFbo(drawn);
    });
}

TEST(GlRuntime, ImagesRoundTripThroughFramebuffers)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        // Top row first, exact bytes, straight alpha kept as stored.
        QImage picture(3, 2, QImage::Format_RGBA8888);
        const uchar bytes[2][12] = {{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0},
                                    {10, 20, 30, 40, 200, 100, 50, 255, 1, 2, 3, 4}};
        for (int y = 0; y < 2; ++y)
            memcpy(picture.scanLine(y), bytes[y], 12);

        FboHandle plain = rt->imageFbo(f, picture, picture.size());
        ASSERT_TRUE(plain.isValid());
        EXPECT_EQ(rt->readPixels(f, plain), picture);
        FboHandle cached = rt->cachedImageFbo(f, picture, picture.size());
        ASSERT_TRUE(cached.isValid());
        EXPECT_EQ(rt->readPixels(f, cached), picture);
        // Another format is converted first.
        FboHandle converted = rt->imageFbo(f, picture.convertToFormat(QImage::Format_ARGB32), QSize());
        ASSERT_TRUE(converted.isValid());
        EXPECT_EQ(rt->readPixels(f, converted), picture);

        // The mirrored upload puts the picture's top row at t = 1.
        const GLuint flipped = rt->uploadTexture(f, picture, true);
        FboHandle target = rt->acquireFbo(3, 2);
        ASSERT_TRUE(rt->copyToFbo(f, flipped, target));
        EXPECT_EQ(rt->readPixels(f, target), picture.mirrored(false, true));
        f->glDeleteTextures(1, &flipped);

        // A null image becomes a transparent framebuffer of the given size.
        FboHandle empty = rt->imageFbo(f, QImage(), QSize(4, 3));
        ASSERT_TRUE(empty.isValid());
        EXPECT_EQ(empty.fbo->size(), QSize(4, 3));
        QImage transparent(4, 3, QImage::Format_RGBA8888);
        transparent.fill(Qt::transparent);
        EXPECT_EQ(rt->readPixels(f, empty), transparent);

        // The copy pass needs a valid target.
        FboHandle none;
        EXPECT_FALSE(rt->copyToFbo(f, 0, none));

        for (FboHandle *h : {&plain, &cached, &converted, &target, &empty})
            rt->releaseFbo(*h);
    });
}

TEST(GlRuntime, Nv12UploadRejectsBadFramesAndConvertsPlanes)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        const YuvConversion full709 = YuvConversion::make(Nv12ColorRange::Full, Nv12ColorMatrix::Bt709);
        const QByteArray sixteenBySixteen(16 * 16 + 16 * 8, char(128));
        EXPECT_FALSE(rt->nv12ToFbo(f, sixteenBySixteen, 15, 16, full709).fbo);
        EXPECT_FALSE(rt->nv12ToFbo(f, sixteenBySixteen, 16, 15, full709).fbo);
        EXPECT_FALSE(rt->nv12ToFbo(f, sixteenBySixteen.left(sixteenBySixteen.size() - 1), 16, 16, full709).fbo);
        EXPECT_FALSE(rt->nv12ToFbo(f, sixteenBySixteen, 0, 16, full709).fbo);
        EXPECT_FALSE(rt->nv12ToFbo(nullptr, sixteenBySixteen, 16, 16, full709).fbo);

        // A 4 x 2 frame with two chroma samples: the left half red-ish, the right half neutral;
        // each chroma sample covers its 2 x 2 block.
        QByteArray frame;
        frame.append(QByteArray::fromHex("40404040" "40404040")); // Y = 64 everywhere
        frame.append(QByteArray::fromHex("80ff" "8080"));          // (U, V) left (128, 255), right (128, 128)
        FboHandle out = rt->nv12ToFbo(f, frame, 4, 2, full709);
        ASSERT_TRUE(out.isValid());
        const QImage pixels = rt->readPixels(f, out);
        rt->releaseFbo(out);
        ASSERT_EQ(pixels.size(), QSize(4, 2));
        const double y = 64 / 255.0;
        const double v = 255 / 255.0 - 0.5;
        const double u = 128 / 255.0 - 0.5;
        // The outer columns sit on their chroma sample; linear filtering blends between them.
        EXPECT_NEAR(gltest::channel(pixels, 0, 0, 0), std::clamp(y + 1.5748 * v, 0.0, 1.0), 1.0 / 255);
        EXPECT_NEAR(gltest::channel(pixels, 0, 1, 1), std::clamp(y - 0.1873 * u - 0.4681 * v, 0.0, 1.0), 1.0 / 255);
        EXPECT_NEAR(gltest::channel(pixels, 3, 0, 0), y + 1.5748 * u, 1.0 / 255);
        EXPECT_NEAR(gltest::channel(pixels, 3, 1, 2), y + 1.8556 * u, 1.0 / 255);
        EXPECT_EQ(pixels.constScanLine(0)[3], 255);
    });
}

TEST(GlRuntime, MaskTexturesStayInABoundedLeastRecentlyUsedSet)
{
    onGl([](GlRuntime *rt, QOpenGLExtraFunctions *f) {
        auto makeTexture = [&] {
            QImage mask(2, 2, QImage::Format_RGBA8888);
            mask.fill(Qt::white);
            return rt->uploadTexture(f, mask, false);
        };
        bool found = true;
        EXPECT_EQ(rt->findMaskTexture(QStringLiteral("mask:none"), &found), 0u);
        EXPECT_FALSE(found);
        // A mask that rasterized to nothing is recorded as 0 and found as such.
        rt->storeMaskTexture(f, QStringLiteral("mask:empty"), 0);
        EXPECT_EQ(rt->findMaskTexture(QStringLiteral("mask:empty"), &found), 0u);
        EXPECT_TRUE(found);

        std::vector<GLuint> textures;
        for (int i = 0; i < GlRuntime::maxMaskTextures; ++i) {
            textures.push_back(makeTexture());
            rt->storeMaskTexture(f, QStringLiteral("mask:%1").arg(i), textures.back());
        }
        EXPECT_EQ(rt->maskTextureCount(), GlRuntime::maxMaskTextures);
        EXPECT_FALSE((rt->findMaskTexture(QStringLiteral("mask:empty"), &found), found));
        // Touch mask 0, then add one more: mask 1 (now the least recent) goes, its texture deleted.
        EXPECT_EQ(rt->findMaskTexture(QStringLiteral("mask:0"), &found), textures[0]);
        rt->storeMaskTexture(f, QStringLiteral("mask:new"), makeTexture());
        EXPECT_EQ(rt->maskTextureCount(), GlRuntime::maxMaskTextures);
        EXPECT_TRUE((rt->findMaskTexture(QStringLiteral("mask:0"), &found), found));
        EXPECT_FALSE((rt->findMaskTexture(QStringLiteral("mask:1"), &found), found));
        EXPECT_FALSE(f->glIsTexture(textures[1]));
        EXPECT_TRUE(f->glIsTexture(textures[0]));

        // Package textures live apart and are never evicted by masks.
        rt->namedTextures().insert(QStringLiteral("/pkg/noise.png"), makeTexture());
        for (int i = 0; i < 2 * GlRuntime::maxMaskTextures; ++i)
            rt->storeMaskTexture(f, QStringLiteral("mask:more:%1").arg(i), makeTexture());
        EXPECT_TRUE(rt->namedTextures().contains(QStringLiteral("/pkg/noise.png")));
        EXPECT_EQ(rt->maskTextureCount(), GlRuntime::maxMaskTextures);
    });
}
