#include "media/clipreaderregistry.h"
#include "media/clipdecoder.h"
#include "media/mediatesthooks.h"
#include "mediatestutil.h"
#include "readertestaccess.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

using namespace tovel::test;
using mediatest::counterOf;

namespace {

constexpr tovel::TimeUs kFrame25 = 40'000;

ClipReaderRegistry &registry()
{
    return ClipReaderRegistry::instance();
}

template <typename F>
bool eventually(F condition, int milliseconds = 20000)
{
    for (int waited = 0; waited < milliseconds; waited += 5) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

class ClipReaderRegistryTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        mediatesthooks::reset();
        registry().setReadAheadUs(0);
    }

    // A private copy of a fixture, so that each test gets readers of its own.
    QString copyOf(const QString &fixture, const QString &name)
    {
        const QString path = tempPath(name);
        EXPECT_TRUE(QFile::copy(fixture, path));
        return path;
    }

    QString clip(double seconds, const QString &name)
    {
        VideoFixture fixture;
        fixture.seconds = seconds;
        return copyOf(mediatest::video(fixture), name);
    }
};

TEST_F(ClipReaderRegistryTest, InvalidRequestsCreateNoReader)
{
    const int video = ClipReaderTestAccess::videoReaderCount();
    const int audio = ClipReaderTestAccess::audioReaderCount();
    float buffer[8] = {};
    EXPECT_TRUE(registry().decodeVideo(QString(), 0, 0, 0).isNull());
    EXPECT_FALSE(registry().decodeVideoNv12(QString(), 0, 0, 0).isValid());
    EXPECT_EQ(registry().decodeAudio(QString(), 0, 4, 48000, buffer), 0);
    EXPECT_EQ(registry().decodeAudio(tempPath(QStringLiteral("a.wav")), 0, 0, 48000, buffer), 0);
    EXPECT_EQ(registry().decodeAudio(tempPath(QStringLiteral("a.wav")), 0, 4, 48000, nullptr), 0);
    registry().prefetchVideoNv12({VideoFrameRequest{QString(), 0, 64, 64}});
    EXPECT_EQ(ClipReaderTestAccess::videoReaderCount(), video);
    EXPECT_EQ(ClipReaderTestAccess::audioReaderCount(), audio);

    registry().setReadAheadUs(-5);
    EXPECT_EQ(ClipReaderTestAccess::readAheadUs(), 0);
    registry().setReadAheadUs(2'000'000);
    EXPECT_EQ(ClipReaderTestAccess::readAheadUs(), 2'000'000);
    registry().setReadAheadUs(0);
}

TEST_F(ClipReaderRegistryTest, ReadersByExactPathAndKind)
{
    const QString missing = tempPath(QStringLiteral("missing.mp4"));
    const int before = ClipReaderTestAccess::videoReaderCount();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(registry().decodeVideo(missing, i * kFrame25, 64, 64).isNull());
    EXPECT_EQ(ClipReaderTestAccess::videoReaderCount(), before + 1);

    VideoFixture fixture;
    fixture.seconds = 1.0;
    fixture.withAudio = true;
    const QString path = copyOf(mediatest::video(fixture), QStringLiteral("Clip.mp4"));
    const QString otherSpelling = tempPath(QStringLiteral("clip.MP4"));
    ASSERT_TRUE(QFile::link(path, otherSpelling));
    float buffer[2 * 256];
    EXPECT_EQ(readFrameCounter(registry().decodeVideo(path, 3 * kFrame25, 0, 0)), 3);
    EXPECT_EQ(registry().decodeAudio(path, 0, 256, 48000, buffer), 256);
    EXPECT_EQ(readFrameCounter(registry().decodeVideo(otherSpelling, 4 * kFrame25, 0, 0)), 4);
    EXPECT_EQ(ClipReaderTestAccess::videoReaderCount(), before + 3);

    ClipReaderWorker *video = ClipReaderTestAccess::videoWorker(path);
    ClipReaderWorker *audio = ClipReaderTestAccess::audioWorker(path);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(video, audio);
    EXPECT_NE(ClipReaderTestAccess::thread(video), ClipReaderTestAccess::thread(audio));
    EXPECT_NE(ClipReaderTestAccess::thread(video), QThread::currentThread());
    EXPECT_TRUE(ClipReaderTestAccess::thread(video)->isRunning());
    EXPECT_TRUE(ClipReaderTestAccess::thread(video)->objectName().isEmpty());
    EXPECT_NE(ClipReaderTestAccess::videoWorker(otherSpelling), video);

    // ensureReaders creates what is missing and waits for nothing.
    const QString more = copyOf(path, QStringLiteral("more.mp4"));
    registry().ensureReaders({more, path}, {more});
    EXPECT_NE(ClipReaderTestAccess::videoWorker(more), nullptr);
    EXPECT_NE(ClipReaderTestAccess::audioWorker(more), nullptr);
    EXPECT_EQ(ClipReaderTestAccess::videoWorker(path), video);
}

// Four threads at once on one file and on four files: every answer is the frame asked for, at the
// size asked for, as an image or as NV12.
TEST_F(ClipReaderRegistryTest, FourThreadsGetExactFrames)
{
    const QString shared = clip(4.0, QStringLiteral("shared.mp4"));
    QStringList own;
    for (int i = 0; i < 4; ++i)
        own << copyOf(shared, QStringLiteral("own-%1.mp4").arg(i));

    std::atomic<int> failures{0};
    std::atomic<int> checked{0};
    const auto work = [&](int seed, const QString &path) {
        std::mt19937 random(seed);
        const QSize sizes[] = {{320, 180}, {160, 90}, {0, 0}};
        for (int i = 0; i < 40; ++i) {
            const int index = (i % 3 == 0) ? int(random() % 100) : (seed * 7 + i) % 100; // jumps and runs
            const QSize size = sizes[random() % 3];
            const QSize expected = size.isEmpty() ? QSize(320, 180) : size;
            const tovel::TimeUs t = index * kFrame25 + tovel::TimeUs(random() % 15'000);
            if (random() % 2) {
                const QImage image = registry().decodeVideo(path, t, size.width(), size.height());
                if (readFrameCounter(image) != index || image.size() != expected)
                    ++failures;
            } else {
                const Nv12Frame frame = registry().decodeVideoNv12(path, t, size.width(), size.height());
                if (counterOf(frame) != index || QSize(frame.width, frame.height) != expected)
                    ++failures;
            }
            ++checked;
        }
    };
    for (const bool oneFile : {true, false}) {
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(work, i + 1, oneFile ? shared : own[i]);
        for (std::thread &thread : threads)
            thread.join();
    }
    EXPECT_EQ(checked, 320);
    EXPECT_EQ(failures, 0);
}

// Read-ahead while playing: the window past the last request fills and the read-ahead stops; however
// fast requests come, at most one read-ahead step waits in the worker's queue; a full cache stops it.
TEST_F(ClipReaderRegistryTest, ReadAheadFillsItsWindowWithOneStepQueuedAtMost)
{
    registry().setReadAheadUs(1'000'000); // 16 + 25 frames at 25 fps
    std::atomic<bool> playing{true};
    std::atomic<int> mostWaiting{0};
    std::thread watcher([&] {
        while (playing) {
            const int waiting = mediatesthooks::nv12PrefetchPosted() - mediatesthooks::nv12PrefetchStarted();
            mostWaiting = std::max(mostWaiting.load(), waiting);
        }
    });
    const auto cached = [&](ClipReaderWorker *worker, int index) {
        return ClipReaderTestAccess::withDecoder(worker, [&](ClipDecoder &d) {
            Nv12Frame f;
            return d.findCachedNv12(index * kFrame25, f) && counterOf(f) == index;
        });
    };
    // Stopped: no step waits and none has started for a while.
    const auto settle = [&](ClipReaderWorker *worker) {
        int started = -1;
        EXPECT_TRUE(eventually([&] {
            const int now = mediatesthooks::nv12PrefetchStarted();
            const bool quiet = now == started && ClipReaderTestAccess::prefetchFlag(worker) == 0 &&
                               mediatesthooks::nv12PrefetchPosted() == now;
            started = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return quiet;
        }));
    };

    // A few requests: the frames less than 1 s past the last one (4 to 28) are read ahead.
    const QString path = clip(6.0, QStringLiteral("play.mp4"));
    for (int index = 0; index < 5; ++index)
        EXPECT_EQ(counterOf(registry().decodeVideoNv12(path, index * kFrame25, 0, 0)), index);
    ClipReaderWorker *worker = ClipReaderTestAccess::videoWorker(path);
    ASSERT_NE(worker, nullptr);
    EXPECT_TRUE(eventually([&] { return cached(worker, 28); }));
    settle(worker);
    for (int index = 0; index <= 28; ++index)
        EXPECT_TRUE(cached(worker, index)) << index;
    EXPECT_FALSE(cached(worker, 29));

    // Twenty requests in quick succession on another file: the cache fills to its capacity and the
    // read-ahead stops there.
    const QString other = copyOf(path, QStringLiteral("fast.mp4"));
    for (int index = 0; index < 20; ++index)
        EXPECT_EQ(counterOf(registry().decodeVideoNv12(other, index * kFrame25, 0, 0)), index);
    ClipReaderWorker *fast = ClipReaderTestAccess::videoWorker(other);
    settle(fast);
    ClipReaderTestAccess::withDecoder(fast, [](ClipDecoder &d) {
        EXPECT_EQ(d.lastRequestedUs, 19 * kFrame25);
        EXPECT_EQ(d.nv12CacheCapacity(), 16 + 25);
        EXPECT_EQ(d.nv12Cache.size(), d.nv12CacheCapacity());
        return 0;
    });
    for (int index = 19; index < 41; ++index)
        EXPECT_TRUE(cached(fast, index)) << index;

    playing = false;
    watcher.join();
    EXPECT_LE(mostWaiting, 1);
    registry().setReadAheadUs(0);
}

TEST_F(ClipReaderRegistryTest, PrefetchedFramesAreCachedForTheBlockingRequest)
{
    const QString path = clip(4.0, QStringLiteral("prefetch.mp4"));
    ASSERT_EQ(counterOf(registry().decodeVideoNv12(path, 0, 160, 90)), 0);
    ClipReaderWorker *worker = ClipReaderTestAccess::videoWorker(path);
    registry().prefetchVideoNv12({VideoFrameRequest{path, 60 * kFrame25, 160, 90}, VideoFrameRequest{}});
    EXPECT_TRUE(eventually([&] {
        return ClipReaderTestAccess::withDecoder(worker, [](ClipDecoder &d) {
            Nv12Frame f;
            return d.lastRequestedUs == 60 * kFrame25 && d.findCachedNv12(60 * kFrame25, f);
        });
    }));
    const int seeks = mediatesthooks::videoSeeks();
    EXPECT_EQ(counterOf(registry().decodeVideoNv12(path, 60 * kFrame25, 160, 90)), 60);
    EXPECT_EQ(mediatesthooks::videoSeeks(), seeks);
}

// A picture for a time is the frame whose span holds it, at any speed and through every way to it:
// images and NV12 frames, decoded on, read ahead or cached. Source times are those of a 30 fps
// timeline playing a 25 fps clip (its frames at whole multiples of 40 ms, a counter burned into each)
// at several speeds, so most fall between two frames: at half speed timeline frame 59 (1.967 s)
// wants source 0.983 s, which is still frame 24 however near frame 25 it lies.
TEST_F(ClipReaderRegistryTest, EveryPictureIsTheFrameWhoseSpanHoldsTheTime)
{
    const QString source = clip(6.0, QStringLiteral("speeds.mp4"));
    int copy = 0;
    for (const double speed : {0.5, 1.0, 2.0, 0.75}) {
        for (const bool nv12 : {false, true}) {
            for (const tovel::TimeUs readAhead : {0LL, 1'000'000LL}) {
                SCOPED_TRACE(testing::Message() << "speed " << speed << (nv12 ? " nv12" : " image") << " read-ahead "
                                                << readAhead);
                registry().setReadAheadUs(readAhead);
                const QString path = copyOf(source, QStringLiteral("speed-%1.mp4").arg(copy++)); // fresh readers
                int wrong = 0;
                for (int n = 0; n < 75; ++n) {
                    const tovel::TimeUs timelineUs = n * 1'000'000LL / 30;
                    const tovel::TimeUs sourceUs = std::llround(double(timelineUs) * speed);
                    const int expected = int(sourceUs / kFrame25);
                    const int shown = nv12 ? counterOf(registry().decodeVideoNv12(path, sourceUs, 0, 0))
                                           : readFrameCounter(registry().decodeVideo(path, sourceUs, 0, 0));
                    if (shown != expected) {
                        ++wrong;
                        ADD_FAILURE() << "at " << sourceUs << " us frame " << shown << ", not " << expected;
                    }
                    if (wrong > 3)
                        break;
                }
            }
        }
    }
    registry().setReadAheadUs(0);
}

// An animated GIF's frames last as long as each says, not the average: the registry (with its cache
// and read-ahead) and a decoder seeking anew give, for every time, the frame that the ffmpeg command's
// own frame times put there.
TEST_F(ClipReaderRegistryTest, AnimatedGifFramesLastTheirOwnTimes)
{
    VideoFixture fixture;
    fixture.frameRate = QStringLiteral("10");
    fixture.codec = QStringLiteral("gif");
    fixture.container = QStringLiteral("gif");
    fixture.unevenFrameTimes = true;
    const QString path = copyOf(mediatest::video(fixture), QStringLiteral("uneven.gif"));

    // The frames as the ffmpeg command gives them: each one's time, and its counter read off it.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                            QStringLiteral("frame=pts_time"), QStringLiteral("-of"),
                                            QStringLiteral("csv=p=0"), path});
    ASSERT_TRUE(probe.waitForFinished(60000));
    std::vector<tovel::TimeUs> times;
    for (const QString &line : QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        times.push_back(std::llround(line.trimmed().toDouble() * 1e6));
    const QString pattern = QDir(tempPath()).filePath(QStringLiteral("frame-%03d.png"));
    QString error;
    ASSERT_TRUE(runFfmpeg({QStringLiteral("-i"), path, QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), pattern},
                          &error))
        << error.toStdString();
    std::vector<int> counters;
    for (size_t i = 0; i < times.size(); ++i)
        counters.push_back(readFrameCounter(QImage(QDir(tempPath()).filePath(QStringLiteral("frame-%1.png").arg(i + 1, 3, 10, QLatin1Char('0'))))));
    ASSERT_GE(times.size(), 15u);
    ASSERT_EQ(counters.front(), 0);
    const auto expectedAt = [&](tovel::TimeUs t) {
        int counter = counters.front();
        for (size_t i = 0; i < times.size() && times[i] <= t; ++i)
            counter = counters[i];
        return counter;
    };

    std::vector<tovel::TimeUs> requests;
    for (tovel::TimeUs t = 0; t < times.back() + 200'000; t += 30'000) // playing at 30 fps
        requests.push_back(t);
    for (const tovel::TimeUs t : {3'600'000LL, 1'400'000LL, 3'650'000LL, 700'000LL, 2'990'000LL})
        requests.push_back(t);
    for (const tovel::TimeUs t : requests) {
        SCOPED_TRACE(t);
        const int fromRegistry = readFrameCounter(registry().decodeVideo(path, t, 0, 0));
        ClipDecoder decoder;
        ASSERT_TRUE(decoder.open(path));
        QImage image;
        ASSERT_TRUE(decoder.decodeVideoWithFallback(t, image, 0, 0));
        EXPECT_EQ(fromRegistry, readFrameCounter(image));
        EXPECT_EQ(fromRegistry, expectedAt(t));
    }
}

// Files whose first timestamp is not zero play from their first frame to their last.
TEST_F(ClipReaderRegistryTest, LateStartingStreamPlaysThroughToTheEnd)
{
    VideoFixture fixture;
    fixture.container = QStringLiteral("ts");
    fixture.startSeconds = 10.0;
    fixture.seconds = 2.0;
    fixture.withAudio = true;
    const QString path = copyOf(mediatest::video(fixture), QStringLiteral("late.ts"));
    for (int index = 0; index < 50; ++index)
        ASSERT_EQ(readFrameCounter(registry().decodeVideo(path, index * kFrame25, 0, 0)), index);
    EXPECT_EQ(counterOf(registry().decodeVideoNv12(path, 49 * kFrame25, 0, 0)), 49);
    EXPECT_EQ(counterOf(registry().decodeVideoNv12(path, 30 * kFrame25, 0, 0)), 30);

    std::vector<float> block(2 * 1024);
    qint64 total = 0;
    for (int k = 0; k < 200; ++k) {
        const int got = registry().decodeAudio(path, total * 1'000'000 / 48000, 1024, 48000, block.data());
        total += got;
        if (got < 1024)
            break;
    }
    EXPECT_NEAR(double(total), 2.0 * 48000, 3000.0);
}

// Broken input gives empty answers quickly: no crash, no hang.
TEST_F(ClipReaderRegistryTest, BrokenFilesGiveEmptyAnswers)
{
    VideoFixture fixture;
    fixture.seconds = 2.0;
    fixture.withAudio = true;
    const QString good = mediatest::video(fixture);
    fixture.container = QStringLiteral("mkv");
    const QString goodMkv = mediatest::video(fixture);
    QFile source(good);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile mkvSource(goodMkv);
    ASSERT_TRUE(mkvSource.open(QIODevice::ReadOnly));
    const QByteArray mkvBytes = mkvSource.readAll();

    const auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(tempPath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    };
    QByteArray corrupted = bytes;
    std::mt19937 random(7);
    for (qsizetype i = corrupted.size() / 4; i < corrupted.size() * 3 / 4; i += 97)
        corrupted[i] = char(random());
    AudioFixture empty;
    empty.seconds = 0;

    const QString emptyFile = write(QStringLiteral("empty.mp4"), {});
    const QString text = write(QStringLiteral("notes.mp4"), "This is not a video.\nJust some text.\n");
    const QString truncated = write(QStringLiteral("truncated.mp4"), bytes.left(bytes.size() / 2));
    const QString truncatedMkv = write(QStringLiteral("truncated.mkv"), mkvBytes.left(mkvBytes.size() / 2));
    const QString broken = write(QStringLiteral("corrupted.mp4"), corrupted);
    const QString zeroLength = copyOf(mediatest::audio(empty), QStringLiteral("zero.wav"));

    std::vector<float> buffer(2 * 4096, 0.0f);
    for (const QString &path : {emptyFile, text, truncated, zeroLength}) {
        SCOPED_TRACE(path.toStdString());
        for (tovel::TimeUs t : {0LL, 500'000LL, 10'000'000LL}) {
            EXPECT_TRUE(registry().decodeVideo(path, t, 160, 90).isNull());
            EXPECT_FALSE(registry().decodeVideoNv12(path, t, 160, 90).isValid());
            EXPECT_EQ(registry().decodeAudio(path, t, 4096, 48000, buffer.data()), 0);
        }
    }
    // Damaged but partly readable files: early frames come back, nothing beyond what is there.
    EXPECT_EQ(readFrameCounter(registry().decodeVideo(truncatedMkv, 2 * kFrame25, 0, 0)), 2);
    const QImage late = registry().decodeVideo(truncatedMkv, 45 * kFrame25, 0, 0);
    EXPECT_LT(readFrameCounter(late), 45);
    EXPECT_GT(registry().decodeAudio(truncatedMkv, 0, 4096, 48000, buffer.data()), 0);
    for (int index : {0, 10, 40, 20}) {
        // Decoding damaged data gives some picture or none, never a crash or a hang.
        registry().decodeVideo(broken, index * kFrame25, 0, 0);
        registry().decodeVideoNv12(broken, index * kFrame25, 0, 0);
        registry().decodeAudio(broken, index * kFrame25, 4096, 48000, buffer.data());
    }
    EXPECT_EQ(readFrameCounter(registry().decodeVideo(good, 7 * kFrame25, 0, 0)), 7);
}

// A reader keeps its file open and what it decoded of it: a file deleted or written over while the
// program runs still showed and sounded as it was. Asked to, every reader whose file is no longer
// what it opened opens it again, before the requests that come after; one whose file is unchanged
// goes on as it was. A file put back is read again too.
TEST_F(ClipReaderRegistryTest, ReadersOpenTheirFileAgainOnceItChanged)
{
    QString error;
    const QString red = makeSolidVideo(QStringLiteral("red"), &error);
    ASSERT_FALSE(red.isEmpty()) << error.toStdString();
    const QString blue = makeSolidVideo(QStringLiteral("blue"), &error);
    ASSERT_FALSE(blue.isEmpty()) << error.toStdString();
    AudioFixture tone;
    tone.seconds = 1.0;
    AudioFixture silence = tone;
    silence.signal = QStringLiteral("silence");
    const QString loud = mediatest::audio(tone);
    const QString quiet = mediatest::audio(silence);

    const QString shot = copyOf(red, QStringLiteral("shot.mp4"));
    const QString sound = copyOf(loud, QStringLiteral("sound.wav"));
    const QString kept = copyOf(blue, QStringLiteral("kept.mp4"));
    const auto replace = [](const QString &path, const QString &by) {
        EXPECT_TRUE(QFile::remove(path));
        if (!by.isEmpty())
            EXPECT_TRUE(QFile::copy(by, path));
    };
    // The colour at the picture's centre: 'r', 'b', or '-' for no picture.
    const auto shown = [](const QString &path) {
        const QImage image = registry().decodeVideo(path, 500'000, 160, 90);
        if (image.isNull())
            return '-';
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.red() > 200 && c.blue() < 60 ? 'r' : c.blue() > 200 && c.red() < 60 ? 'b' : '?';
    };
    // The loudest sample of the first tenth of a second; -1 when no sound comes.
    const auto heard = [](const QString &path) {
        std::vector<float> buffer(2 * 4800, 0.0f);
        const int frames = registry().decodeAudio(path, 0, 4800, 48000, buffer.data());
        if (frames == 0)
            return -1.0f;
        float peak = 0.0f;
        for (int i = 0; i < 2 * frames; ++i)
            peak = std::max(peak, std::abs(buffer[size_t(i)]));
        return peak;
    };
    EXPECT_EQ(shown(shot), 'r');
    EXPECT_GT(heard(sound), 0.4f);
    EXPECT_EQ(shown(kept), 'b');
    const ClipReaderWorker *keptReader = ClipReaderTestAccess::videoWorker(kept);

    // Written over: until the readers are told, the old file shows and sounds.
    replace(shot, blue);
    replace(sound, quiet);
    EXPECT_EQ(shown(shot), 'r');
    EXPECT_GT(heard(sound), 0.4f);
    registry().reopenChangedFiles();
    EXPECT_EQ(shown(shot), 'b');
    EXPECT_EQ(heard(sound), 0.0f);
    EXPECT_EQ(shown(kept), 'b');

    // Deleted: nothing comes; put back: it comes again. The same readers all along.
    replace(shot, QString());
    replace(sound, QString());
    registry().reopenChangedFiles();
    EXPECT_EQ(shown(shot), '-');
    EXPECT_EQ(heard(sound), -1.0f);
    ASSERT_TRUE(QFile::copy(red, shot));
    ASSERT_TRUE(QFile::copy(loud, sound));
    registry().reopenChangedFiles();
    EXPECT_EQ(shown(shot), 'r');
    EXPECT_GT(heard(sound), 0.4f);
    EXPECT_EQ(ClipReaderTestAccess::videoWorker(kept), keptReader);
    EXPECT_EQ(ClipReaderTestAccess::videoReaderCount(), 2);
}

// Destroying the registry closes its readers one by one, each a wait for its thread: meanwhile a
// request from another thread gets its empty answer at once instead of waiting for all of them, and
// no request after that makes a reader.
TEST_F(ClipReaderRegistryTest, RequestsDuringDestructionGetEmptyAnswersAtOnce)
{
    registry(); // the meta types
    const QString busy = clip(1.0, QStringLiteral("busy.mp4"));
    const QString other = clip(1.0, QStringLiteral("other.mp4"));
    ClipReaderRegistry *own = ClipReaderTestAccess::makeRegistry();
    ASSERT_EQ(counterOf(own->decodeVideoNv12(busy, 0, 0, 0)), 0);
    ClipReaderWorker *worker = ClipReaderTestAccess::videoWorker(*own, busy);
    ASSERT_NE(worker, nullptr);

    // The reader is in the middle of a long decode: closing it waits until that ends.
    QMutex &decoding = ClipReaderTestAccess::workerMutex(worker);
    decoding.lock();
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        ClipReaderTestAccess::destroy(own);
        destroyed = true;
    });
    // The destructor has started once the reader is no longer in the registry.
    ASSERT_TRUE(eventually([&] { return ClipReaderTestAccess::emptyOrLocked(*own); }));

    std::atomic<bool> answered{false};
    std::thread caller([&] {
        std::vector<float> sound(2 * 1024);
        EXPECT_FALSE(own->decodeVideoNv12(other, 0, 0, 0).isValid());
        EXPECT_TRUE(own->decodeVideo(other, 0, 0, 0).isNull());
        EXPECT_EQ(own->decodeAudio(other, 0, 1024, 48000, sound.data()), 0);
        own->ensureReaders({other}, {other});
        own->prefetchVideoNv12({VideoFrameRequest{other, 0, 0, 0}});
        EXPECT_EQ(ClipReaderTestAccess::readerCount(*own), 0);
        answered = true;
    });
    const bool inTime = eventually([&] { return answered.load(); }, 5000);
    EXPECT_FALSE(destroyed.load());
    decoding.unlock();
    caller.join();
    destroyer.join();
    EXPECT_TRUE(inTime);
}

// The exit probe: run in a child process, it leaves busy and idle readers behind and reports, after
// the registry is gone, how many threads the process still has. No fixture: the registry must not
// exist before the report is registered, so that the report runs after the registry's destructor.
TEST(ClipReaderRegistryExit, Probe)
{
    if (!qEnvironmentVariableIsSet("TOVEL_READER_EXIT_PROBE"))
        GTEST_SKIP() << "runs as the child of EveryReaderThreadIsJoinedAtExit";
    std::atexit([] {
        // A stopped QThread's system thread may take a moment to vanish after wait() returned;
        // one that still runs never does.
        const auto count = [] {
            return int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                     std::filesystem::directory_iterator()));
        };
        for (int i = 0; i < 400 && count() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::printf("threads after exit: %d\n", count());
        std::fflush(stdout);
    });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VideoFixture fixture;
    fixture.seconds = 2.0;
    const QString path = mediatest::video(fixture);
    VideoFixture withSound;
    withSound.seconds = 1.0;
    withSound.withAudio = true;
    const QString sound = mediatest::video(withSound);
    registry().setReadAheadUs(2'000'000);
    registry().decodeVideoNv12(path, 0, 0, 0); // leaves a read-ahead running
    registry().decodeVideo(sound, 0, 0, 0);
    std::vector<float> buffer(2 * 1024);
    registry().decodeAudio(sound, 0, 1024, 48000, buffer.data());
    registry().decodeVideo(dir.filePath(QStringLiteral("missing.mkv")), 0, 0, 0);
    registry().ensureReaders({dir.filePath(QStringLiteral("never-asked.mp4"))}, {path});
    std::printf("threads while running: %d\n", int(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                                                  std::filesystem::directory_iterator())));
}

TEST_F(ClipReaderRegistryTest, EveryReaderThreadIsJoinedAtExit)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVEL_READER_EXIT_PROBE"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ClipReaderRegistryExit.Probe")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    const QRegularExpression running(QStringLiteral("threads while running: (\\d+)"));
    const QRegularExpressionMatch match = running.match(output);
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 7); // main and six readers at least
#if defined(__SANITIZE_THREAD__)
    const QString alone = QStringLiteral("threads after exit: 2\n"); // and the sanitizer's own
#else
    const QString alone = QStringLiteral("threads after exit: 1\n");
#endif
    EXPECT_TRUE(output.contains(alone)) << output.toStdString();
}

} // namespace
