/*
 * Tests how a face track is sampled over time, saved as JSON, read back and given a path. The
 * sampling tests build tracks in memory, where the frame position is the time in microseconds
 * times fps / 1000000 and a slot index picks one face within a frame. The file tests go through
 * save and load in a temporary folder, and feed load hand-written text to fix its checks and
 * messages. The path tests work on the real application data location and change what stands
 * there, so they need it to be writable.
 */
#include "ai/facetrack.h"

#include "facefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <numbers>

#include <sys/inotify.h>
#include <unistd.h>

using tovel::FaceTrack;

namespace {

// Compares field by field with an absolute tolerance. Angles are compared as plain numbers, so two
// that differ by a full turn count as different; the angle test relies on unwrapped values too.
void expectFaceNear(const FaceLandmarks &actual, const FaceLandmarks &expected, double tolerance = 1e-9)
{
    EXPECT_EQ(actual.valid, expected.valid);
    const QPointF a[] = {actual.leftEye, actual.rightEye, actual.nose, actual.mouth, actual.mouthLeft,
                         actual.mouthRight, actual.chin, actual.forehead, actual.center};
    const QPointF e[] = {expected.leftEye, expected.rightEye, expected.nose, expected.mouth, expected.mouthLeft,
                         expected.mouthRight, expected.chin, expected.forehead, expected.center};
    // The bound is the length of both arrays, which must list the points in the same order. A new
    // point has to go into both, and the bound must grow with them.
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a[i].x(), e[i].x(), tolerance) << "point " << i;
        EXPECT_NEAR(a[i].y(), e[i].y(), tolerance) << "point " << i;
    }
    EXPECT_NEAR(actual.rx, expected.rx, tolerance);
    EXPECT_NEAR(actual.ry, expected.ry, tolerance);
    EXPECT_NEAR(actual.angle, expected.angle, tolerance);
    EXPECT_NEAR(actual.eyeRadius, expected.eyeRadius, tolerance);
    EXPECT_NEAR(actual.presence, expected.presence, tolerance);
}

// An invalid slot that still carries a presence, so a test can tell a stored entry handed back as
// it is from a default one.
FaceLandmarks rejected(double presence)
{
    FaceLandmarks f;
    f.presence = presence;
    return f;
}

// Builds one JSON entry of count numbers: the valid flag, then count - 1 times 0.5. entryText(1,
// 3) gives [1,0.5,0.5]. The default of 24 is the length load accepts; other counts make malformed
// entries.
QByteArray entryText(int valid, int count = 24)
{
    QByteArray text = "[" + QByteArray::number(valid);
    for (int i = 1; i < count; ++i)
        text += ",0.5";
    return text + "]";
}

// Truncates first, so a test can write one path again and again without older bytes staying
// behind. A short write counts as failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(FaceTrackSampling, InterpolatesBetweenFramesAndHoldsTheEnds)
{
    FaceTrack track;
    track.fps = 30;
    // Slot 1 exists only in frames 0 and 3. That lets the same track show both a held end and a
    // gap in between.
    track.frames = {{faceFrom(0.0), rejected(0.3)}, {faceFrom(0.1)}, {faceFrom(0.3)}, {faceFrom(0.6), faceFrom(0.9)}};

    // 50 ms at 30 fps is frame 1.5: halfway between frames 1 and 2.
    expectFaceNear(track.faceAt(50000, 0), faceFrom(0.2));
    // Before frame 0 and after the last frame the stored entries come back as they are, valid or not.
    expectFaceNear(track.faceAt(-10000, 0), faceFrom(0.0));
    expectFaceNear(track.faceAt(-10000, 1), rejected(0.3));
    expectFaceNear(track.faceAt(0, 1), rejected(0.3));
    expectFaceNear(track.faceAt(5000000, 0), faceFrom(0.6));
    // 100000 us at 30 fps is frame 3, the last one, so its second slot is returned without a
    // neighbour after it.
    expectFaceNear(track.faceAt(100000, 1), faceFrom(0.9));
    // On a frame (33333 us is frame 0.99999 at 30 fps).
    expectFaceNear(track.faceAt(1000000 / 30, 0), faceFrom(0.1), 1e-5);
    // A slot missing from either neighbour is not valid in between.
    EXPECT_FALSE(track.faceAt(50000, 1).valid);
    // Holding the ends does not invent slots: neither the first nor the last frame has a slot 2,
    // so the result is invalid there as well.
    EXPECT_FALSE(track.faceAt(-10000, 2).valid);
    EXPECT_FALSE(track.faceAt(5000000, 2).valid);
}

TEST(FaceTrackSampling, EmptyTracksAndBadSlotsGiveNoFace)
{
    FaceTrack empty;
    empty.fps = 30;
    EXPECT_EQ(empty.faceAt(0, 0), FaceLandmarks());
    EXPECT_TRUE(empty.facesAt(0).isEmpty());

    FaceTrack noRate;
    // The frame is there but fps was never set, and without a rate no time can be turned into a
    // frame position.
    noRate.frames = {{faceFrom(0.0)}};
    EXPECT_EQ(noRate.faceAt(0, 0), FaceLandmarks());

    FaceTrack track;
    track.fps = 25;
    track.frames = {{faceFrom(0.0)}};
    EXPECT_EQ(track.faceAt(0, -1), FaceLandmarks());
    // 123456 us at 25 fps is about frame 3.09, past the only frame, so that frame is held.
    expectFaceNear(track.faceAt(123456, 0), faceFrom(0.0));
}

TEST(FaceTrackSampling, AngleTakesTheShortWayRound)
{
    FaceTrack track;
    track.fps = 10;
    FaceLandmarks a = faceFrom(0.0);
    FaceLandmarks b = faceFrom(0.0);
    a.angle = 3.1;
    b.angle = -3.1;
    track.frames = {{a}, {b}};
    const FaceLandmarks mid = track.faceAt(50000, 0);
    ASSERT_TRUE(mid.valid);
    // 50000 us at 10 fps is frame 0.5. The plain difference from 3.1 to -3.1 is -6.2, but the
    // short way is 2 pi - 6.2, about +0.0832. Half of that added to 3.1 gives about 3.1416, where
    // plain averaging would give 0.
    EXPECT_NEAR(mid.angle, 3.1 + (2.0 * std::numbers::pi - 6.2) / 2.0, 1e-12);
    EXPECT_NEAR(mid.angle, 3.1416, 1e-4);

    // The other way round, and the result is not wrapped into -pi .. pi.
    track.frames = {{b}, {a}};
    // Frame 0.75: three quarters of the 0.0832 step is taken downwards from -3.1, which ends near
    // -3.1624, below -pi. Callers must accept angles outside that range.
    EXPECT_NEAR(track.faceAt(75000, 0).angle, -3.1 - 0.75 * (2.0 * std::numbers::pi - 6.2), 1e-12);
}

TEST(FaceTrackSampling, AValidFaceNextToAnInvalidOneIsNotValidInBetween)
{
    FaceTrack track;
    track.fps = 30;
    track.frames = {{faceFrom(0.0)}, {rejected(0.1)}};
    EXPECT_TRUE(track.faceAt(0, 0).valid);
    // One microsecond is frame 0.00003, already between the two frames, so validity ends at once
    // and is not rounded to the nearer frame.
    EXPECT_FALSE(track.faceAt(1, 0).valid);
    EXPECT_FALSE(track.faceAt(33000, 0).valid);
}

TEST(FaceTrackSampling, FacesAtCoversTheLongestFrame)
{
    FaceTrack track;
    track.fps = 30;
    track.frames = {{faceFrom(0.0)}, {faceFrom(0.1), faceFrom(0.4), faceFrom(0.7)}, {faceFrom(0.2), faceFrom(0.5)}};
    // Covers a time before the start, frame 0 itself, frames 0.6 and 1.5, and a time past the end.
    // The list length comes from the longest frame of the whole track, so a slot index stays
    // usable at every one of these times.
    for (qint64 t : {qint64(-5000), qint64(0), qint64(20000), qint64(50000), qint64(900000)}) {
        const QList<FaceLandmarks> faces = track.facesAt(t);
        ASSERT_EQ(faces.size(), 3) << t;
    }
    const QList<FaceLandmarks> atFirst = track.facesAt(0);
    EXPECT_TRUE(atFirst[0].valid);
    // Frame 0 holds one face; the other two slots are filled up with invalid records.
    EXPECT_FALSE(atFirst[1].valid);
    EXPECT_FALSE(atFirst[2].valid);
    const QList<FaceLandmarks> between = track.facesAt(50000);
    // Frame 1.5 lies halfway between frames 1 and 2: slot 0 goes from 0.1 to 0.2, slot 1 from 0.4
    // to 0.5. Slot 2 is missing from frame 2 and so is invalid.
    expectFaceNear(between[0], faceFrom(0.15));
    expectFaceNear(between[1], faceFrom(0.45));
    EXPECT_FALSE(between[2].valid);
}

class FaceTrackFile : public tovel::test::TempDirTest {};

TEST_F(FaceTrackFile, SavedTrackReadsBackRoundedToFiveDecimals)
{
    FaceTrack track;
    track.fps = 24;
    track.startSrcUs = 9007199254740993LL; // beyond a double's exact integers
    FaceLandmarks precise = faceFrom(0.123456789);
    precise.angle = -2.718281828;
    FaceLandmarks notValid = rejected(0.4242424);
    notValid.nose = {0.3, 0.7}; // written as held, even though the slot is empty
    // The empty frame in the middle must survive the round trip. Dropping it would move the frames
    // after it to an earlier time.
    track.frames = {{precise, notValid}, {}, {faceFrom(0.5)}};

    const QString path = tempPath(QStringLiteral("track.json"));
    QString error;
    ASSERT_TRUE(FaceTrack::save(path, track, &error)) << error.toStdString();
    // Data is written under the ".part" name and then renamed, so a successful save leaves no such
    // file.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains(' '));
    EXPECT_FALSE(text.contains('\n'));
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(root.value(QStringLiteral("fps")).toInt(), 24);
    const QJsonArray frames = root.value(QStringLiteral("frames")).toArray();
    ASSERT_EQ(frames.size(), 3);
    const QJsonArray firstFrame = frames.at(0).toArray();
    ASSERT_EQ(firstFrame.size(), 2);
    EXPECT_EQ(firstFrame.at(0).toArray().size(), 24);
    // Rounding is done in the text itself. The number after the valid flag is leftEye.x, cut here
    // to five decimals.
    EXPECT_TRUE(text.contains("[1,0.13346,"));
    // Flag 0, then four zeros for the two eyes, then the nose at positions 5 and 6. The order of
    // the numbers is part of the format.
    EXPECT_TRUE(text.contains("[0,0,0,0,0,0.3,0.7,"));

    FaceTrack loaded;
    ASSERT_TRUE(FaceTrack::load(path, &loaded, &error)) << error.toStdString();
    EXPECT_EQ(loaded.fps, 24);
    // Read through a double, this value would come back as 9007199254740992, one too low, so it
    // must stay an integer all the way.
    EXPECT_EQ(loaded.startSrcUs, track.startSrcUs);
    ASSERT_EQ(loaded.frames.size(), 3);
    ASSERT_EQ(loaded.frames[0].size(), 2);
    EXPECT_TRUE(loaded.frames[1].isEmpty());
    // Exact comparison works because dividing a whole number by 100000 gives the double nearest to
    // that decimal, the same one that parsing the decimal text gives.
    const auto round5 = [](double v) { return std::round(v * 100000.0) / 100000.0; };
    const FaceLandmarks &back = loaded.frames[0][0];
    EXPECT_TRUE(back.valid);
    EXPECT_EQ(back.leftEye.x(), round5(precise.leftEye.x()));
    EXPECT_EQ(back.center.y(), round5(precise.center.y()));
    EXPECT_EQ(back.angle, -2.71828);
    EXPECT_EQ(back.presence, round5(precise.presence));
    EXPECT_FALSE(loaded.frames[0][1].valid);
    EXPECT_EQ(loaded.frames[0][1].presence, 0.42424);
    EXPECT_EQ(loaded.frames[0][1].nose, QPointF(0.3, 0.7));
}

TEST_F(FaceTrackFile, SaveReplacesAnOlderFile)
{
    const QString path = tempPath(QStringLiteral("track.json"));
    // The old content is no track at all, so the load below succeeds only if it was fully
    // replaced.
    ASSERT_TRUE(writeFile(path, "old"));
    FaceTrack track;
    track.fps = 30;
    track.frames = {{faceFrom(0.1)}};
    ASSERT_TRUE(FaceTrack::save(path, track, nullptr));
    FaceTrack loaded;
    ASSERT_TRUE(FaceTrack::load(path, &loaded, nullptr));
    EXPECT_EQ(loaded.frames.size(), 1);
}

// The new file takes the older one's place in one step: the final name never goes missing (no
// reader finds the track gone), and at no moment is it removed.
TEST_F(FaceTrackFile, SaveNeverRemovesTheOlderFile)
{
    const QString path = tempPath(QStringLiteral("replaced.json"));
    FaceTrack track;
    track.fps = 30;
    track.frames = {{faceFrom(0.1)}};
    ASSERT_TRUE(FaceTrack::save(path, track, nullptr));

    // Opened after the first save, so only events of the second one are seen. IN_NONBLOCK makes
    // read fail once the queue is empty, which ends the loop below; a blocking read would hang
    // there.
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // The folder is watched, not the file, because names being removed or moved in are reported on
    // the folder. A rename over an existing file gives IN_MOVED_TO for the name and no IN_DELETE.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(tempPath()).constData(), IN_DELETE | IN_MOVED_TO), 0);
    track.frames = {{faceFrom(0.2)}, {faceFrom(0.3)}};
    ASSERT_TRUE(FaceTrack::save(path, track, nullptr));
    QStringList deleted;
    QStringList arrived;
    // The bytes are read as inotify_event structures, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;) {
        // One read can return several events of different sizes. Each is a fixed header followed
        // by len bytes of name, padding included, so the step must add both.
        for (char *p = buffer; p < buffer + got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(p);
            const QString name = QFile::decodeName(event->len ? event->name : "");
            (event->mask & IN_DELETE ? deleted : arrived).append(name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    EXPECT_FALSE(deleted.contains(QStringLiteral("replaced.json"))) << deleted.join(' ').toStdString();
    EXPECT_TRUE(arrived.contains(QStringLiteral("replaced.json")));
    FaceTrack loaded;
    ASSERT_TRUE(FaceTrack::load(path, &loaded, nullptr));
    EXPECT_EQ(loaded.frames.size(), 2);
}

TEST_F(FaceTrackFile, FailedWritesAreReported)
{
    FaceTrack track;
    track.fps = 30;
    track.frames = {{faceFrom(0.1)}};

    // The ".part" file cannot be opened.
    const QString noDir = tempPath(QStringLiteral("missing/track.json"));
    QString error;
    // save does not create missing parent folders; the message names the ".part" path, as that is
    // the file that failed.
    EXPECT_FALSE(FaceTrack::save(noDir, track, &error));
    EXPECT_EQ(error, QStringLiteral("Could not write %1.part").arg(noDir));

    // The ".part" file opens but the data cannot be written (a full disk): not saved, nothing left.
    const QString full = tempPath(QStringLiteral("full.json"));
    // /dev/full can be opened, but writing to it fails with "no space left". With so little data a
    // buffered write may fail only when flushed, so success must not be reported before that.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full + QStringLiteral(".part")));
    error.clear();
    EXPECT_FALSE(FaceTrack::save(full, track, &error));
    EXPECT_EQ(error, QStringLiteral("Could not write %1.part").arg(full));
    EXPECT_FALSE(QFileInfo::exists(full));
    // Asks about the link itself, since exists() would follow it to the device.
    EXPECT_FALSE(QFileInfo(full + QStringLiteral(".part")).isSymLink());

    // The rename fails: a non-empty folder stands at the final path.
    const QString blocked = tempPath(QStringLiteral("blocked.json"));
    // A file cannot be renamed over a folder. The data was written by then, so save also has to
    // clear away its ".part" file.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inside")));
    error.clear();
    EXPECT_FALSE(FaceTrack::save(blocked, track, &error));
    EXPECT_EQ(error, QStringLiteral("Could not finalize %1").arg(blocked));
    EXPECT_FALSE(QFileInfo::exists(blocked + QStringLiteral(".part")));

    // A null error pointer is allowed.
    EXPECT_FALSE(FaceTrack::save(noDir, track, nullptr));
}

TEST_F(FaceTrackFile, LoadRefusesBadFilesWithTheirMessages)
{
    const QByteArray good = entryText(1);
    struct Case {
        const char *name;
        QByteArray text;
        const char *message; // %1 is the path
    };
    // Some texts break two rules at once to fix the order of the checks: version first, then the
    // entries, then the frame rate. Version 2 with fps 0 and a short entry reports the version;
    // fps 0 with an entry of 25 numbers reports the entry. A rate of 29.97 is refused, not cut to
    // 29.
    const Case cases[] = {
        {"not json", "{\"version\":1,", "Face track %1 is not valid JSON"},
        {"array at top", "[1,2]", "Face track %1 is not valid JSON"},
        {"version 2, checked first", "{\"version\":2,\"fps\":0,\"frames\":[[[1]]]}",
         "Face track %1 has an unsupported format version"},
        {"version absent", "{\"fps\":30,\"frames\":[]}", "Face track %1 has an unsupported format version"},
        {"version as text", "{\"version\":\"1\",\"fps\":30}", "Face track %1 has an unsupported format version"},
        {"short entry", "{\"version\":1,\"fps\":30,\"frames\":[[" + good + "],[" + entryText(1, 23) + "]]}",
         "Face track %1 has a malformed entry"},
        {"entry not an array", "{\"version\":1,\"fps\":30,\"frames\":[[5]]}", "Face track %1 has a malformed entry"},
        {"malformed before no rate", "{\"version\":1,\"fps\":0,\"frames\":[[" + entryText(1, 25) + "]]}",
         "Face track %1 has a malformed entry"},
        {"fps 0", "{\"version\":1,\"fps\":0,\"frames\":[[" + good + "]]}", "Face track %1 has no frame rate"},
        {"fps fractional", "{\"version\":1,\"fps\":29.97,\"frames\":[]}", "Face track %1 has no frame rate"},
        {"fps negative", "{\"version\":1,\"fps\":-5}", "Face track %1 has no frame rate"},
    };
    for (const Case &c : cases) {
        const QString path = tempPath(QStringLiteral("bad.json"));
        ASSERT_TRUE(writeFile(path, c.text));
        // A new track for each case, so that frames left by an earlier failure cannot be counted
        // here.
        FaceTrack track;
        QString error;
        EXPECT_FALSE(FaceTrack::load(path, &track, &error)) << c.name;
        EXPECT_EQ(error, QString::fromLatin1(c.message).arg(path)) << c.name;
        if (QByteArray(c.name) == "short entry") {
            // The first frame is complete and the second has an entry of 23 numbers. load fills
            // the track as it reads, so after a failure the caller may hold a partly filled one.
            EXPECT_EQ(track.frames.size(), 1) << "frames read before the bad entry stay";
        }
    }
    QString error;
    FaceTrack track;
    const QString missing = tempPath(QStringLiteral("none.json"));
    EXPECT_FALSE(FaceTrack::load(missing, &track, &error));
    EXPECT_EQ(error, QStringLiteral("Could not read %1").arg(missing));

    // A track saved without a frame rate does not load.
    FaceTrack noRate;
    noRate.frames = {{faceFrom(0.0)}};
    const QString saved = tempPath(QStringLiteral("norate.json"));
    // save does not check the rate; the refusal comes from load.
    ASSERT_TRUE(FaceTrack::save(saved, noRate, nullptr));
    EXPECT_FALSE(FaceTrack::load(saved, &track, &error));
    EXPECT_EQ(error, QStringLiteral("Face track %1 has no frame rate").arg(saved));
}

TEST_F(FaceTrackFile, LenientReadingOfOddValues)
{
    // Absent frames, a frame that is not an array, a boolean valid flag, a non-zero integer flag and
    // text where a number belongs.
    QByteArray odd = "[true";
    // Starts at 1 because the flag is already in place, which makes 24 values. The next loop
    // starts at 2, after a flag and one text value.
    for (int i = 1; i < 24; ++i)
        odd += ",0.25";
    odd += "]";
    QByteArray textual = "[7,\"x\"";
    for (int i = 2; i < 24; ++i)
        textual += ",0.75";
    textual += "]";
    const QString path = tempPath(QStringLiteral("odd.json"));
    ASSERT_TRUE(writeFile(path, "{\"version\":1,\"fps\":30,\"startSrcUs\":\"12\",\"frames\":[3,[" + odd + ","
                                    + textual + "]]}"));
    FaceTrack track;
    QString error;
    ASSERT_TRUE(FaceTrack::load(path, &track, &error)) << error.toStdString();
    // The start was given as the text "12", which is not converted and reads as 0.
    EXPECT_EQ(track.startSrcUs, 0);
    ASSERT_EQ(track.frames.size(), 2);
    EXPECT_TRUE(track.frames[0].isEmpty());
    ASSERT_EQ(track.frames[1].size(), 2);
    // A boolean is not a number, so true reads as 0 and the slot is invalid, yet its other values
    // are kept. The flag 7 in the next entry counts as valid because it is not zero.
    EXPECT_FALSE(track.frames[1][0].valid);
    EXPECT_EQ(track.frames[1][0].presence, 0.25);
    EXPECT_TRUE(track.frames[1][1].valid);
    // The text "x" in the place of leftEye.x reads as 0.0 and does not make the entry malformed.
    EXPECT_EQ(track.frames[1][1].leftEye, QPointF(0.0, 0.75));

    // The same track object still holds two frames from the load above, so this also shows that
    // load drops old frames when the file has none.
    ASSERT_TRUE(writeFile(path, "{\"version\":1,\"fps\":30}"));
    ASSERT_TRUE(FaceTrack::load(path, &track, &error));
    EXPECT_TRUE(track.frames.isEmpty());
}

TEST(FaceTrackPaths, NewPathsLiveInTheTrackDirectory)
{
    const QString dir = FaceTrack::trackDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_EQ(dir, QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                       .filePath(QStringLiteral("facetracks")));
    // trackDir must have created the folder by the time it returns the path.
    EXPECT_TRUE(QFileInfo(dir).isDir());

    const QRegularExpression pattern(QStringLiteral("^face-(\\d+)-(\\d{5})\\.json$"));
    const QString path = FaceTrack::newTrackPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), dir);
    const QRegularExpressionMatch match = pattern.match(QFileInfo(path).fileName());
    ASSERT_TRUE(match.hasMatch()) << path.toStdString();
    // The first number in the name is the time in milliseconds since the epoch, allowed to differ
    // from now by up to a minute.
    EXPECT_NEAR(match.captured(1).toDouble(), double(QDateTime::currentMSecsSinceEpoch()), 60000.0);
}

TEST(FaceTrackPaths, NoDirectoryGivesEmptyPaths)
{
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                            .filePath(QStringLiteral("facetracks"));
    QDir(dir).removeRecursively();
    // The parent must exist for the next line to put a plain file where the folder would go. That
    // file keeps the folder from being created, so both calls return an empty path.
    QDir().mkpath(QFileInfo(dir).absolutePath());
    ASSERT_TRUE(writeFile(dir, "a file where the folder belongs"));
    EXPECT_TRUE(FaceTrack::trackDir().isEmpty());
    EXPECT_TRUE(FaceTrack::newTrackPath().isEmpty());
    // With the file out of the way the folder can be made again, which also leaves a usable
    // location for later tests.
    QFile::remove(dir);
    EXPECT_FALSE(FaceTrack::trackDir().isEmpty());
}
