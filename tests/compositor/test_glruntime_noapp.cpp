// Runs without an application object: the GL runtime must refuse to start, once and for good.
#include "compositor/glruntime.h"
#include "support/messagecapture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

TEST(GlRuntimeWithoutApplication, StaysUnavailableAfterTheApplicationAppears)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    tovel::test::MessageCapture capture;
    GlRuntime *rt = GlRuntime::instance();
    ASSERT_NE(rt, nullptr);
    EXPECT_FALSE(rt->ensureStarted());
    EXPECT_FALSE(rt->ensureStarted());
    bool called = false;
    EXPECT_FALSE(rt->run([&] { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(capture.warnings(), QStringList{QStringLiteral("GlRuntime: no QCoreApplication; OpenGL unavailable")});

    int argc = 1;
    char name[] = "compositor_glnoapp_tests";
    char *argv[] = {name, nullptr};
    {
        QGuiApplication app(argc, argv);
        EXPECT_FALSE(rt->ensureStarted());
        EXPECT_FALSE(rt->run([&] { called = true; }));
        EXPECT_FALSE(called);
        EXPECT_EQ(capture.count(QStringLiteral("GlRuntime")), 1);
    }
    // The application's destruction ran the post routine.
    EXPECT_EQ(GlRuntime::instance(), nullptr);
}
