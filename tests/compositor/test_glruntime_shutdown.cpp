// Shut-down stops the runtime for good; late callers from other threads must return, not hang.
#include "compositor/glruntime.h"

#include <gtest/gtest.h>

#include <QOpenGLExtraFunctions>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

TEST(GlRuntimeShutdown, LateJobsReturnAndShutdownTwiceIsHarmless)
{
    GlRuntime *rt = GlRuntime::instance();
    ASSERT_NE(rt, nullptr);
    ASSERT_TRUE(rt->ensureStarted());
    // Leave GL objects behind for the clean-up: pooled framebuffers, a cached texture, a mask.
    ASSERT_TRUE(rt->run([&] {
        QOpenGLExtraFunctions *f = rt->extraFunctions();
        FboHandle a = rt->acquireFbo(16, 16);
        rt->releaseFbo(a);
        QImage image(4, 4, QImage::Format_RGBA8888);
        image.fill(Qt::red);
        rt->cachedTexture(f, image);
        rt->storeMaskTexture(f, QStringLiteral("mask"), rt->uploadTexture(f, image, false));
        FboHandle &out = rt->nextOutputFbo(8, 8);
        rt->fenceFrame(out);
    }));

    // Jobs keep arriving from other threads while the runtime shuts down.
    std::atomic<bool> stop{false};
    std::atomic<int> succeeded{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t) {
        callers.emplace_back([&] {
            while (!stop.load()) {
                GlRuntime *runtime = GlRuntime::instance();
                if (!runtime) {
                    ++refused;
                    continue;
                }
                if (runtime->run([] { QThread::usleep(200); }))
                    ++succeeded;
                else
                    ++refused;
            }
        });
    }
    while (succeeded.load() < 20)
        QThread::usleep(500);
    GlRuntime::postRoutine();
    EXPECT_EQ(GlRuntime::instance(), nullptr);
    const int refusedAtStop = refused.load();
    while (refused.load() < refusedAtStop + 50)
        QThread::usleep(100);
    stop = true;
    for (auto &thread : callers)
        thread.join();

    // The pointer fetched before shut-down still answers: unavailable for good.
    bool called = false;
    EXPECT_FALSE(rt->run([&] { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(rt->ensureStarted());
    EXPECT_EQ(rt->thread(), nullptr);
    rt->shutdown();
    rt->shutdown();
    GlRuntime::postRoutine();
}
