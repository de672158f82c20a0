// Export through the controller: the lists the export dialog reads, and the export job run on the
// real pipeline, its files probed afterwards.
#include "controller/controllerharness.h"
#include "media/clipreaderregistry.h"
#include "media/mediaprobe.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

using namespace tovel;
using namespace tovel::test;

namespace {

// Runs exports through the controller with files in the temporary folder. A test starts an export,
// waits for exportFinished on a spy and then probes the written file.
class ExportJob : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        QObject::connect(c.get(), &AppController::lastMessageChanged, [this] { messages << c->lastMessage(); });
    }

    // A small project of one generated video clip of the given length.
    void loadVideoProject(double seconds)
    {
        VideoFixture fixture;
        fixture.seconds = seconds;
        fixture.withAudio = true;
        QString error;
        // An empty path means the fixture video could not be made. The ASSERT below then leaves
        // this helper but not the calling test, which goes on without a project.
        const QString video = makeVideo(fixture, &error);
        ASSERT_FALSE(video.isEmpty()) << error.toStdString();
        // At 25 frames a second the length gives the number of frames directly: 1 s is 25 frames,
        // 4 s is 100.
        Project p = ProjectBuilder().canvas(320, 180, 25).track(TrackType::Video).clip(0, seconds, "shot").build();
        p.tracks[0].clips[0].path = video;
        AppControllerTestAccess::loadProject(*c, p);
    }

    QUrl url(const QString &name) const { return QUrl::fromLocalFile(tempPath(name)); }

    // Returns at once if the spy already holds a signal, so a spy used for a second export has to
    // be cleared first.
    bool waitForEnd(QSignalSpy &finished) { return waitUntil([&] { return !finished.isEmpty(); }, 120000); }

    // Gives the first stream of kind 0, or null if there is none. The pointer goes into the
    // probe's own list, so the probe has to outlive it.
    static const MediaStreamInfo *videoStream(const MediaProbeResult &probe)
    {
        for (const MediaStreamInfo &stream : probe.streams) {
            if (stream.kind == 0)
                return &stream;
        }
        return nullptr;
    }

    std::unique_ptr<AppController> c;
    QStringList messages;
};

TEST_F(ExportJob, TheDialogsListsComeFromTheExportTables)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().canvas(1280, 720, 30).build());
    QStringList presetIds;
    for (const QVariant &row : c->exportPresets())
        presetIds << row.toMap().value("id").toString();
    // The presets are a fixed list and do not depend on the canvas, unlike the scale options
    // below.
    EXPECT_EQ(presetIds, (QStringList{"source", "1080p", "720p", "480p"}));
    EXPECT_EQ(c->exportPresets().value(1).toMap(), (QVariantMap{{"id", "1080p"}, {"label", "1080p"}}));
    // No preset scales the project up: 1080p is left out for a 720p canvas.
    QStringList scaleIds;
    for (const QVariant &row : c->exportScaleOptions())
        scaleIds << row.toMap().value("id").toString();
    // 720p is left out as well, since for this canvas it would be the same as "source".
    EXPECT_EQ(scaleIds, (QStringList{"source", "480p"}));
    // 480 x 1280 / 720 is 853.3, and the width offered is the even number 852.
    EXPECT_EQ(c->exportScaleOptions().value(1).toMap().value("width").toInt(), 852);
    EXPECT_EQ(c->exportVideoCodecs().size(), 17);
    EXPECT_EQ(c->exportAudioCodecs().size(), 5);
    // A QVariantMap keeps its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(c->exportDefaultSettings().keys(),
              (QStringList{"audioBitrateKbps", "audioCodecId", "crf", "rateControl", "targetHeight", "videoBitrateKbps",
                           "videoCodecId", "videoPreset"}));
    EXPECT_EQ(c->exportDefaultSettings().value("videoCodecId"), "h264");

    struct Case {
        QString video;
        QString audio;
        QString container;
        QStringList filters;
    };
    // The codecs decide the container, and the save dialog then lists that container's filter
    // first. An unknown video codec with AAC is treated like VP9 with AAC and goes to Matroska.
    const Case cases[] = {
        {"h264", "aac", "mp4", {"MP4 video (*.mp4)", "Matroska video (*.mkv)"}},
        {"vp9", "opus", "webm", {"WebM video (*.webm)"}},
        {"vp9", "aac", "mkv", {"Matroska video (*.mkv)", "MP4 video (*.mp4)"}},
        {"unknown", "aac", "mkv", {"Matroska video (*.mkv)", "MP4 video (*.mp4)"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE((k.video + "/" + k.audio).toStdString());
        const QString container = c->exportPreferredContainer(k.video, k.audio);
        EXPECT_EQ(container, k.container);
        EXPECT_EQ(c->exportSaveFilters(container), k.filters);
        EXPECT_EQ(c->exportDefaultSuffix(container), k.container);
    }
    // An unknown container falls back to mp4 rather than to a file name without a suffix.
    EXPECT_EQ(c->exportDefaultSuffix("anything"), "mp4");
}

// Follows one export from start to end, with a second start and an edit in between that must not
// affect it.
TEST_F(ExportJob, AOneSecondProjectExportsToAPlayableFile)
{
    loadVideoProject(1.0);
    c->setPlaying(true);
    // Attached after playback was started, so the playingChanged it records is the stop caused by
    // the export.
    SignalRecorder rec(c.get());
    QSignalSpy finished(c.get(), &AppController::exportFinished);
    c->exportWithSettings(url("out.mp4"), {{"videoCodecId", "mpeg4"}});
    // Playback stops first; then progress, the busy flag and the message.
    EXPECT_FALSE(c->playing());
    // The filtered list is compared whole and before the test waits, so it shows both the order
    // and that each signal came once from the call itself.
    EXPECT_EQ(rec.only({"playingChanged", "exportProgressChanged", "exportInProgressChanged", "lastMessageChanged"}),
              (QStringList{"playingChanged", "exportProgressChanged", "exportInProgressChanged", "lastMessageChanged"}));
    EXPECT_TRUE(c->exportInProgress());
    EXPECT_EQ(c->lastMessage(), "Exporting...");
    // A second start meanwhile is refused and does not disturb the first.
    c->exportProject(url("second.mp4"));
    EXPECT_EQ(c->lastMessage(), "Export already in progress");
    // Edits made while it runs do not reach it.
    ASSERT_TRUE(c->editProject("Longer", [](Project &p) {
        p.tracks[0].clips[0].timelineDurationUs = 3000000;
        return true;
    }));

    ASSERT_TRUE(waitForEnd(finished));
    // Delivers what is still queued, so a finished signal sent twice would be counted by the next
    // line.
    QCoreApplication::processEvents();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << c->lastMessage().toStdString();
    EXPECT_EQ(c->lastMessage(), "Export complete");
    EXPECT_FALSE(c->exportInProgress());
    EXPECT_EQ(c->exportProgress(), 1.0);
    EXPECT_GE(rec.count("exportProgressChanged"), 25); // once per frame, and at the start and end
    EXPECT_FALSE(QFile::exists(tempPath("second.mp4")));

    const MediaProbeResult probe = probeMedia(tempPath("out.mp4"));
    ASSERT_TRUE(probe.ok) << probe.error.toStdString();
    const MediaStreamInfo *video = videoStream(probe);
    ASSERT_TRUE(video);
    // Only the settings given replaced the defaults.
    EXPECT_EQ(video->codecName, "mpeg4");
    EXPECT_EQ(video->width, 320);
    // The tolerance allows for container and audio rounding, yet is far from the 3 s of the edit.
    EXPECT_NEAR(double(probe.durationUs) / 1e6, 1.0, 0.1);
    // A correct header is not enough: a frame from the middle has to decode as well.
    const QImage frame = ClipReaderRegistry::instance().decodeVideo(tempPath("out.mp4"), 500000, 320, 180);
    EXPECT_FALSE(frame.isNull());
}

// Applying a preset scales up if need be, here from 180 to 480 lines; it is the list of scale
// options that leaves larger sizes out. An unknown preset exports at the canvas height.
TEST_F(ExportJob, PresetsSetTheHeightAndAnUnknownOneKeepsTheDefaults)
{
    loadVideoProject(0.4);
    struct Case {
        QString preset;
        int height;
    };
    const Case cases[] = {{"480p", 480}, {"no-such-preset", 180}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.preset.toStdString());
        // A new spy for each case, so the first export's signal cannot end the second wait.
        QSignalSpy finished(c.get(), &AppController::exportFinished);
        c->exportWithPreset(url(k.preset + ".mp4"), k.preset);
        ASSERT_TRUE(waitForEnd(finished));
        ASSERT_TRUE(finished.at(0).at(0).toBool()) << c->lastMessage().toStdString();
        const MediaProbeResult probe = probeMedia(tempPath(k.preset + ".mp4"));
        ASSERT_TRUE(videoStream(probe));
        EXPECT_EQ(videoStream(probe)->height, k.height);
    }
}

TEST_F(ExportJob, ACancelledExportLeavesNoFile)
{
    // One hundred frames leave the job enough to do that the cancel reaches it before it is done.
    loadVideoProject(4.0);
    QSignalSpy finished(c.get(), &AppController::exportFinished);
    c->exportProject(url("cancelled.mp4"));
    c->cancelExport();
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(c->lastMessage(), "Export cancelled");
    // The user asked for it, so the message is shown but not as an error.
    EXPECT_FALSE(c->lastMessageIsError());
    EXPECT_EQ(c->exportProgress(), 0.0);
    EXPECT_FALSE(c->exportInProgress());
    // The pattern also matches a leftover "cancelled.mp4.part", the name an unfinished export has
    // on disk.
    EXPECT_EQ(QDir(tempPath()).entryList({"cancelled*"}, QDir::Files), QStringList());

    // While idle a cancel changes nothing: the next export runs to its end.
    c->cancelExport();
    finished.clear();
    c->exportProject(url("after.mp4"));
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << c->lastMessage().toStdString();
}

// Before an export starts, the dialog shows which media files are gone (their clips export as black
// and silent); the user may export anyway, and the export runs to its end.
TEST_F(ExportJob, MissingMediaAreNamedBeforeTheExportAndItMayGoOn)
{
    VideoFixture fixture;
    fixture.seconds = 0.4;
    QString error;
    const QString video = makeVideo(fixture, &error);
    ASSERT_FALSE(video.isEmpty()) << error.toStdString();
    // The test works on its own copy, because it deletes the file later and the generated video
    // must stay.
    ASSERT_TRUE(QFile::copy(video, tempPath("shot.mp4")));
    Project p = ProjectBuilder().canvas(320, 180, 25).track(TrackType::Video).clip(0, 0.4, "shot").build();
    p.tracks[0].clips[0].path = tempPath("shot.mp4");
    // With the asset entries gone, the clip's path is the one reference to the file, and the
    // warning has to come from there.
    p.tracks[0].clips[0].assetId.clear();
    p.assets.clear();
    p.assetOrder.clear();
    AppControllerTestAccess::loadProject(*c, p);
    EXPECT_EQ(c->missingMediaWarning(), QString());

    struct Case {
        QStringList gone; // pictures on a track of their own, besides the shot
        bool shotGone;
        QString warning;
    };
    // Up to three names are written out. With four files gone the first three are named and the
    // rest counted, as in the last case. The video track comes first, so the shot leads the list.
    const Case cases[] = {
        {{}, true, QString::fromUtf8("\u201cshot.mp4\u201d is missing: its clips export as black and silent")},
        {{"a.png"}, true,
         QString::fromUtf8("\u201cshot.mp4\u201d and \u201ca.png\u201d are missing: their clips export as black and silent")},
        {{"a.png", "b.png", "c.png"}, false,
         QString::fromUtf8("\u201ca.png\u201d, \u201cb.png\u201d and \u201cc.png\u201d are missing: their clips export "
                           "as black and silent")},
        {{"a.png", "b.png", "c.png"}, true,
         QString::fromUtf8("\u201cshot.mp4\u201d, \u201ca.png\u201d, \u201cb.png\u201d and 1 more are missing: their "
                           "clips export as black and silent")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.warning.toStdString());
        Project q = p;
        // The clip is pointed at a file that does not exist while the real one stays on disk for
        // the other cases. That is why the expected text has its name replaced below.
        if (k.shotGone)
            q.tracks[0].clips[0].path = tempPath("gone.mp4");
        Track pictures;
        pictures.type = TrackType::Shape;
        for (const QString &name : k.gone) {
            Clip picture;
            picture.id = newId();
            picture.type = ClipType::Image;
            // No file is made under these names, so each picture counts as missing.
            picture.path = tempPath(name);
            picture.timelineDurationUs = 400000;
            pictures.clips.append(picture);
        }
        q.tracks.append(pictures);
        AppControllerTestAccess::loadProject(*c, q);
        // replace() changes the string it is called on, so it works on a copy of the constant
        // case. Where the shot is not named it changes nothing.
        EXPECT_EQ(c->missingMediaWarning(), QString(k.warning).replace("shot.mp4", "gone.mp4"));
    }

    // Going on exports the project as it is.
    ASSERT_TRUE(QFile::remove(tempPath("shot.mp4")));
    AppControllerTestAccess::loadProject(*c, p);
    ASSERT_FALSE(c->missingMediaWarning().isEmpty());
    QSignalSpy finished(c.get(), &AppController::exportFinished);
    c->exportWithSettings(url("anyway.mp4"), {{"videoPreset", "ultrafast"}});
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_TRUE(finished.at(0).at(0).toBool()) << c->lastMessage().toStdString();
    EXPECT_TRUE(probeMedia(tempPath("anyway.mp4")).ok);
}

// Three failures at three stages: before the job starts, when it looks at the timeline, and after
// encoding when the file is put in its place. Each one ends with a finished signal carrying false.
TEST_F(ExportJob, FailuresArriveAsTheirMessagesWithTheFinishedSignal)
{
    // No location: refused at once, without the busy flag.
    QSignalSpy busy(c.get(), &AppController::exportInProgressChanged);
    QSignalSpy finished(c.get(), &AppController::exportFinished);
    c->exportProject(QUrl());
    EXPECT_EQ(c->lastMessage(), QString::fromUtf8("That save location isn\u2019t valid"));
    // Checked without waiting: the signal comes within the call, and the busy flag does not change
    // at all.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(busy.isEmpty());

    // An empty timeline.
    finished.clear();
    // No project was loaded in this test, so the timeline has no clips. This refusal comes through
    // the job, hence the wait.
    c->exportProject(url("empty.mp4"));
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(c->lastMessage(), "Timeline is empty");
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_EQ(c->exportProgress(), 0.0);

    // A target that cannot be replaced (a folder with something in it): the finished export is kept
    // under its ".part" name, and the message says where.
    loadVideoProject(0.4);
    const QString target = tempPath("taken.mp4");
    // A folder with something in it cannot be replaced by renaming a file over it, which makes the
    // last step fail after the encoding has succeeded.
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    finished.clear();
    c->exportProject(QUrl::fromLocalFile(target));
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(c->lastMessage(), "Could not finalize the output file (" + target
                                    + ": Is a directory); the export is kept at " + target + ".part");
    // The kept file is a complete export that can be probed, not a fragment, and the folder in its
    // way is untouched.
    EXPECT_TRUE(probeMedia(target + ".part").ok);
    EXPECT_TRUE(QFileInfo(target).isDir());
}

// The largest canvas a project file may give cannot go through the encoder path: the export ends
// at once with the message naming the largest size it takes, as an error, and writes nothing.
TEST_F(ExportJob, TheLargestCanvasIsRefusedAtOnceNamingTheLargestSizeTaken)
{
    // One frame of a plain shape is all there is to render, so no media file plays a part in the
    // refusal.
    AppControllerTestAccess::loadProject(
        *c, ProjectBuilder().canvas(16384, 16384, 25).track(TrackType::Shape).clip(0, 0.04, "square").build());
    QSignalSpy finished(c.get(), &AppController::exportFinished);
    // The preset asks for a small output, yet the export is refused: the size of the canvas
    // counts, not that of the finished picture.
    c->exportWithPreset(url("largest.mp4"), "480p");
    ASSERT_TRUE(waitForEnd(finished));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(c->lastMessage(), QString::fromUtf8("The canvas of 16384\u00d716384 is too large to export: the largest "
                                                  "of its proportions the encoder takes is 16254\u00d716254"));
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_FALSE(c->exportInProgress());
    EXPECT_FALSE(QFile::exists(tempPath("largest.mp4")));
    // The ".part" file is checked too, since a job that had begun to write would leave its traces
    // under that name.
    EXPECT_FALSE(QFile::exists(tempPath("largest.mp4.part")));
}

} // namespace
