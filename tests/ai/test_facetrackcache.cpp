#include "ai/facetrackcache.h"

#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <thread>
#include <vector>

using tovel::FaceTrack;

namespace {

FaceTrack trackOf(int frameCount)
{
    FaceTrack track;
    track.fps = 30;
    for (int i = 0; i < frameCount; ++i) {
        FaceLandmarks face;
        face.valid = true;
        face.center = {0.1 * i, 0.5};
        track.frames.append({face});
    }
    return track;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces a file's content and puts its old modification time back, so that the cache cannot tell.
bool replaceKeepingTime(const QString &path, const QByteArray &bytes)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    if (!writeFile(path, bytes))
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class FaceTrackCacheTest : public tovel::test::TempDirTest {};

TEST_F(FaceTrackCacheTest, ServesOneTrackPerFileVersion)
{
    const QString path = tempPath(QStringLiteral("track.json"));
    ASSERT_TRUE(FaceTrack::save(path, trackOf(2), nullptr));
    const std::shared_ptr<FaceTrack> first = FaceTrackCache::get(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->frames.size(), 2);
    EXPECT_EQ(FaceTrackCache::get(path), first);

    // Same size and time: served from memory without reading the file.
    const QByteArray bytes = readFile(path);
    QByteArray sameSize = bytes;
    sameSize.replace("\"fps\":30", "\"fps\":31");
    ASSERT_EQ(sameSize.size(), bytes.size());
    ASSERT_TRUE(replaceKeepingTime(path, sameSize));
    EXPECT_EQ(FaceTrackCache::get(path), first);

    // A rewritten file with a new size is loaded again; the old track stays alive with its holder.
    ASSERT_TRUE(FaceTrack::save(path, trackOf(3), nullptr));
    const std::shared_ptr<FaceTrack> second = FaceTrackCache::get(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->frames.size(), 3);
    EXPECT_EQ(first->frames.size(), 2);
}

TEST_F(FaceTrackCacheTest, RemembersFailuresUntilTheFileChanges)
{
    EXPECT_EQ(FaceTrackCache::get(QString()), nullptr);
    EXPECT_EQ(FaceTrackCache::get(tempPath(QStringLiteral("missing.json"))), nullptr);

    const QString path = tempPath(QStringLiteral("broken.json"));
    FaceTrack noRate = trackOf(1);
    noRate.fps = 0;
    ASSERT_TRUE(FaceTrack::save(path, noRate, nullptr));
    EXPECT_EQ(FaceTrackCache::get(path), nullptr);

    // Made loadable without a change of size or time: the failure is still remembered.
    QByteArray fixed = readFile(path);
    fixed.replace("\"fps\":0", "\"fps\":5");
    ASSERT_TRUE(replaceKeepingTime(path, fixed));
    EXPECT_EQ(FaceTrackCache::get(path), nullptr);

    ASSERT_TRUE(FaceTrack::save(path, trackOf(4), nullptr));
    const std::shared_ptr<FaceTrack> loaded = FaceTrackCache::get(path);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->frames.size(), 4);

    // A file that disappears gives null, and comes back when it returns.
    const QString moved = tempPath(QStringLiteral("moved.json"));
    ASSERT_TRUE(QFile::rename(path, moved));
    EXPECT_EQ(FaceTrackCache::get(path), nullptr);
    ASSERT_TRUE(QFile::rename(moved, path));
    EXPECT_EQ(FaceTrackCache::get(path), loaded);
}

TEST_F(FaceTrackCacheTest, ConcurrentFirstRequestsShareOneLoad)
{
    const QString path = tempPath(QStringLiteral("shared.json"));
    ASSERT_TRUE(FaceTrack::save(path, trackOf(200), nullptr));
    constexpr int threadCount = 8;
    std::vector<std::shared_ptr<FaceTrack>> results(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            results[size_t(i)] = FaceTrackCache::get(path);
            // Sampling the shared track from several threads at once.
            for (int t = 0; t < 100; ++t)
                (void)results[size_t(i)]->facesAt(t * 10000);
        });
    for (std::thread &t : threads)
        t.join();
    ASSERT_TRUE(results.front());
    for (const auto &r : results)
        EXPECT_EQ(r, results.front());
}
