// A core application cannot carry an offscreen surface: the runtime must fail cleanly, not crash.
#include "compositor/glruntime.h"
#include "support/messagecapture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <thread>

TEST(GlRuntimeUnderCoreApplication, RefusesToStartWithTheWarning)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    tovel::test::MessageCapture capture;
    bool result = true;
    // From another thread, as the compositor would.
    std::thread caller([&] { result = GlRuntime::instance()->ensureStarted(); });
    caller.join();
    EXPECT_FALSE(result);
    bool called = false;
    EXPECT_FALSE(GlRuntime::instance()->run([&] { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(capture.warnings(), QStringList{QStringLiteral("GlRuntime: no QCoreApplication; OpenGL unavailable")});
}
