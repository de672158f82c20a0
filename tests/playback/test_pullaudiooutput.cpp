// The audio output over the private sound server's null output: processes that start and stop it
// many times, at two rates, and then end, each end cleanly (a tear-down of the sound server's client
// at exit aborted about one process in thirty).
#include "playback/pullaudiooutput.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Run only as the child process of the test below.
TEST(PullAudioOutputExit, DISABLED_StartsAndStopsThenEnds)
{
    PullAudioOutput output(QStringLiteral("test-output"), [](float *out, int frames) {
        std::memset(out, 0, sizeof(float) * 2 * size_t(frames));
        return frames;
    });
    for (int i = 0; i < 12; ++i) {
        output.start(i % 3 == 2 ? 44100 : 48000);
        output.stop();
    }
    output.start(48000);
    EXPECT_EQ(output.sampleRate(), 48000);
}

TEST(PullAudioOutputExit, ProcessesThatStartAndStopTheOutputEndCleanly)
{
    constexpr int kRuns = 64;
    constexpr int kAtOnce = 4;
    const QStringList arguments{QStringLiteral("--gtest_also_run_disabled_tests"),
                                QStringLiteral("--gtest_filter=PullAudioOutputExit.DISABLED_StartsAndStopsThenEnds")};
    int started = 0;
    int failed = 0;
    QString lastFailure;
    std::vector<std::unique_ptr<QProcess>> running;
    while (started < kRuns || !running.empty()) {
        while (started < kRuns && int(running.size()) < kAtOnce) {
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(QCoreApplication::applicationFilePath(), arguments);
            ASSERT_TRUE(process->waitForStarted(30000)) << process->errorString().toStdString();
            running.push_back(std::move(process));
            ++started;
        }
        QProcess &first = *running.front();
        ASSERT_TRUE(first.waitForFinished(120000)) << "a child process did not end";
        if (first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0) {
            ++failed;
            lastFailure = QString::fromLocal8Bit(first.readAll().right(2000));
        }
        running.erase(running.begin());
    }
    EXPECT_EQ(failed, 0) << "of " << kRuns << " runs; the last one printed:\n" << lastFailure.toStdString();
}

} // namespace
