// Waveform heights: the resampling rule, the whole-file job (one per path, at most 2000 heights) and
// the windowed query over the block cache with its ready signal.
#include "controller/controllerharness.h"
#include "controller/waveformheights.h"
#include "support/eventwait.h"
#include "model/projectdocument.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

using namespace tovel;
using namespace tovel::test;

namespace {

QList<double> heights(const QVariantList &list)
{
    QList<double> out;
    for (const QVariant &v : list)
        out.append(v.toDouble());
    return out;
}

// Returns a value, so a failed build is reported with EXPECT and the caller goes on with an empty
// path; gtest's ASSERT macros compile only in functions returning void.
QString audioFile(const QString &signal, double amplitude, double seconds, const QString &format = QStringLiteral("wav"))
{
    AudioFixture fixture;
    fixture.signal = signal;
    fixture.amplitude = amplitude;
    fixture.seconds = seconds;
    fixture.format = format;
    QString error;
    const QString path = makeAudio(fixture, &error);
    EXPECT_FALSE(path.isEmpty()) << error.toStdString();
    return path;
}

TEST(WaveformHeights, PeaksBecomeHeightsOnAFortyEightDecibelScale)
{
    // Full scale is height 1 and each 48 dB below it takes off 1: half scale is -6.02 dB, so 1 -
    // 6.02 / 48 = 0.8746.
    const double half = 1.0 + 20.0 * std::log10(0.5) / 48.0; // about 0.875
    struct Case {
        const char *name;
        // A negative value marks a peak not decoded yet and gives height 0, while decoded silence
        // gives the floor of 0.05, so the two stay distinct.
        QList<float> values;
        // The window is half open: from 1 to 3 takes the values at 1 and 2.
        int from, to, count;
        QList<double> expected;
    };
    // In the first case 0.001 is -60 dB, which would come to -0.25 and is raised to 0.05, and 2.0
    // is held at 1. In the second, six values in three buckets pair up as (0, 0.5), (-1, -1) and
    // (1, 0), giving half, 0 and 1.
    const Case cases[] = {
        {"one height per value", {-1.0f, 0.0f, 1.0f, 0.5f, 0.001f, 2.0f}, 0, 6, 6, {0.0, 0.05, 1.0, half, 0.05, 1.0}},
        {"the loudest value of each bucket", {0.0f, 0.5f, -1.0f, -1.0f, 1.0f, 0.0f}, 0, 6, 3, {half, 0.0, 1.0}},
        {"an undecoded value beside a decoded one", {-1.0f, 0.0f}, 0, 2, 1, {0.05}},
        {"more buckets than values repeat them", {0.5f, 1.0f}, 0, 2, 4, {half, half, 1.0, 1.0}},
        {"a window of the values", {1.0f, 0.0f, 0.5f, 1.0f}, 1, 3, 2, {0.05, half}},
        {"the window clamped to the values", {0.5f, 1.0f}, -5, 9, 2, {half, 1.0}},
        {"no values", {}, 0, 4, 4, {}},
        {"no buckets", {1.0f}, 0, 1, 0, {}},
        {"an empty window", {1.0f, 1.0f}, 1, 1, 2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> got = heights(resampleWaveformPeaks(c.values, c.from, c.to, c.count));
        // Stops here on a wrong size, since the loop below indexes the expected list by the
        // result's positions.
        ASSERT_EQ(got.size(), c.expected.size());
        for (qsizetype i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
    }
}

// Each test gets a new controller, so peaks one test has loaded are not held by the controller of
// the next.
class Waveforms : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
    }
    std::unique_ptr<AppController> c;
};

TEST_F(Waveforms, OneJobPerFileAndAtMostTwoThousandHeights)
{
    const QString longFile = audioFile(QStringLiteral("sine"), 0.5, 30.0); // 3000 peaks
    // Attached before the first request, so that no signal can be missed. It is never cleared in
    // this test: the later waits count on from the earlier files' signals.
    QSignalSpy ready(c.get(), &AppController::waveformReady);
    EXPECT_TRUE(c->waveformPeaks(longFile).isEmpty());
    EXPECT_TRUE(c->waveformPeaks(longFile).isEmpty()); // the job is running: none more
    ASSERT_TRUE(waitUntil([&] { return ready.count() >= 1; }));
    // Lets a second signal that is already queued arrive, so that the count of exactly one can
    // expose a duplicate job.
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), longFile);
    const QList<double> got = heights(c->waveformPeaks(longFile));
    // 30 seconds at 100 peaks a second is over the limit, so the list is cut to 2000. The check
    // below leaves out ten heights at either end.
    ASSERT_EQ(got.size(), 2000);
    // A steady sine at half scale.
    for (double h : got.mid(10, 1980))
        EXPECT_NEAR(h, 1.0 + 20.0 * std::log10(0.5) / 48.0, 0.01);

    // A tenth of a second gives ten peaks: one height each.
    const QString shortFile = audioFile(QStringLiteral("sine"), 0.5, 0.1);
    c->waveformPeaks(shortFile);
    ASSERT_TRUE(waitUntil([&] { return ready.count() >= 2; }));
    EXPECT_EQ(c->waveformPeaks(shortFile).size(), 10);

    // A file without sound is remembered as such: asked again, it starts nothing.
    const QString picture = makeImage(64, 64);
    ASSERT_FALSE(picture.isEmpty());
    // An empty list is the answer both while a job runs and for a file without sound, so the
    // signal is what shows that the job has ended.
    c->waveformPeaks(picture);
    ASSERT_TRUE(waitUntil([&] { return ready.count() >= 3; }));
    EXPECT_TRUE(c->waveformPeaks(picture).isEmpty());
    EXPECT_TRUE(c->waveformPeaks(QString()).isEmpty());
    QCoreApplication::processEvents();
    // This wait is meant to run out: a fourth signal would mean that the repeated request or the
    // empty path had started a job.
    EXPECT_FALSE(waitUntil([&] { return ready.count() > 3; }, 300));
}

// The whole-file peaks were kept for good by the file's name: a file written over or deleted while
// the editor ran kept its old waveform after the project was opened again. Applying a project
// forgets those of files that changed, announces each, and makes them again of the file as it is.
TEST_F(Waveforms, PeaksOfAFileThatChangedAreMadeAgainWhenAProjectIsApplied)
{
    const QString path = tempPath("sound.wav");
    // Works on a copy, because the test deletes and replaces the file and the fixture itself must
    // stay intact.
    ASSERT_TRUE(QFile::copy(audioFile(QStringLiteral("sine"), 0.5, 2.0), path));
    // As long as the sine, so the duration alone does not tell the two files apart.
    const QString quiet = audioFile(QStringLiteral("silence"), 0.0, 2.0);
    QSignalSpy ready(c.get(), &AppController::waveformReady);
    // The first request starts the job if no peaks are held, then the wait polls the peaks
    // themselves rather than the signal. It returns -1 if none come, which no height can equal.
    const auto loudest = [&] {
        if (c->waveformPeaks(path).isEmpty())
            EXPECT_TRUE(waitUntil([&] { return !c->waveformPeaks(path).isEmpty(); }));
        const QList<double> got = heights(c->waveformPeaks(path));
        return got.isEmpty() ? -1.0 : *std::max_element(got.begin(), got.end());
    };
    const auto apply = [&] {
        Project p = ProjectBuilder().track(TrackType::Audio).clip(0, 2, "sound").build();
        // Points the clip at the copy, so that the applied project refers to the file under test.
        p.tracks[0].clips[0].path = path;
        const QByteArray json = QJsonDocument(projectToJson(p)).toJson(QJsonDocument::Compact);
        QString error;
        ASSERT_TRUE(c->applyProjectJson(json, &error)) << error.toStdString();
    };
    const double half = 1.0 + 20.0 * std::log10(0.5) / 48.0;
    EXPECT_NEAR(loudest(), half, 0.01);
    // Drops the signal of the first load, leaving only what applying the project emits.
    ready.clear();
    apply();
    EXPECT_TRUE(ready.isEmpty()) << "an unchanged file keeps its peaks";
    EXPECT_NEAR(loudest(), half, 0.01);

    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(quiet, path));
    apply();
    // Checked without waiting: the signal has to come during the apply call, before the new peaks
    // are asked for.
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().first().toString(), path);
    EXPECT_NEAR(loudest(), 0.05, 1e-9);
}

TEST_F(Waveforms, WindowsOfTheBlockCacheWithTheirReadySignalForwarded)
{
    const double half = 1.0 + 20.0 * std::log10(0.5) / 48.0;
    struct Case {
        const char *name;
        QString path;
        double height;
    };
    const Case cases[] = {
        {"silence", audioFile(QStringLiteral("silence"), 0.0, 3.0), 0.05},
        {"full scale", audioFile(QStringLiteral("sine"), 1.0, 3.0, QStringLiteral("wavf32")), 1.0},
        {"half scale", audioFile(QStringLiteral("sine"), 0.5, 3.0), half},
    };
    // One spy serves all the cases and keeps the signals of earlier files, which is why the wait
    // below looks for the path instead of a count.
    QSignalSpy rangeReady(c.get(), &AppController::waveformRangeReady);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Nothing is decoded yet: every height is 0.
        const QList<double> before = heights(c->waveformPeaksRange(k.path, 0.5, 2.0, 50));
        ASSERT_EQ(before.size(), 50);
        // Compared exactly, since 0 means undecoded and even silence reaches 0.05 once it is
        // decoded.
        for (double h : before)
            EXPECT_EQ(h, 0.0);
        ASSERT_TRUE(waitUntil([&] {
            for (const QVariant &args : rangeReady) {
                if (args.toList().value(0).toString() == k.path)
                    return true;
            }
            return false;
        }));
        // The same window is asked for again, now that the signal has announced data for this
        // path.
        const QList<double> after = heights(c->waveformPeaksRange(k.path, 0.5, 2.0, 50));
        ASSERT_EQ(after.size(), 50);
        for (double h : after)
            EXPECT_NEAR(h, k.height, 0.005);
    }

    // A request for 10000 heights is cut to 4096. An empty path, a window of no length or a count
    // of zero gives an empty list, not a list of zeros.
    EXPECT_EQ(c->waveformPeaksRange(cases[1].path, 0.0, 3.0, 10000).size(), 4096);
    EXPECT_TRUE(c->waveformPeaksRange(QString(), 0.0, 3.0, 10).isEmpty());
    EXPECT_TRUE(c->waveformPeaksRange(cases[1].path, 0.0, 0.0, 10).isEmpty());
    EXPECT_TRUE(c->waveformPeaksRange(cases[1].path, 0.0, 3.0, 0).isEmpty());
}

} // namespace
