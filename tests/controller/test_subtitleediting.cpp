// Subtitle cue editing and SubRip files: replacing and upserting cues, importing into a clip,
// exporting, the playhead inside a clip, and the voice waveform of the cue lane with its cache.
#include "controller/controllerharness.h"
#include "model/subripfile.h"
#include "model/textstylepresets.h"
#include "support/eventwait.h"
#include "support/mediafixtures.h"

#include <QFile>
#include <QSignalSpy>
#include <QUrl>

using namespace tovel;
using namespace tovel::test;

namespace {

// The model keeps times in whole microseconds, while the controller calls below take seconds as
// doubles, so 4 * kSec in a cue is the same moment as 4.0 in a row.
constexpr TimeUs kSec = 1000000;

// Builds one cue in the map form that setSubtitleCues takes and clipAt gives back, so the same
// helper serves as input and as expected value.
QVariantMap row(double start, double end, const QString &text)
{
    return {{"start", start}, {"end", end}, {"text", text}};
}

// Base for the tests below: each one starts with a fresh controller holding the same small
// project, makes its edits through the public calls, and checks the project, the undo stack and
// the last message. Those three belong together: an edit that goes through adds one undo step,
// while a refused one leaves project and stack alone.
class SubtitleEditing : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        // Track 0: a 10 s subtitle clip at 2 s with cues at 1-2 s and 4-5 s of its own time, and a
        // 60 s one without cues at 20 s. Track 1: a video clip.
        Project p = ProjectBuilder()
                        .track(TrackType::Subtitle).clip(2, 10, "Subtitles (2)").clip(20, 60, "Subtitles")
                        .track(TrackType::Video).clip(0, 30, "picture")
                        .build();
        // Cue times count from the clip's start. The clip begins at 2 s, so these cues lie at 3-4
        // s and 6-7 s of the timeline, and the playhead positions in the tests are chosen from
        // that.
        p.tracks[0].clips[0].subtitleCues = {{1 * kSec, 2 * kSec, "one"}, {4 * kSec, 5 * kSec, "two"}};
        // Loading also leaves the undo stack empty, which lets the tests expect a count of exactly
        // one after a single edit.
        AppControllerTestAccess::loadProject(*c, p);
    }

    // Looks the clip up anew on every call, so it can be used before and after an edit or undo
    // without holding a reference into an older state. Both indices must exist.
    const Clip &clip(int track, int index) const { return c->project().tracks.at(track).clips.at(index); }
    QUndoStack &undo() { return AppControllerTestAccess::undoStack(*c); }

    // Writes the cues as a SubRip file in the test's temporary place and returns its path. SubRip
    // times have millisecond precision, so cues that are to be compared after a round trip must
    // lie on whole milliseconds. A failed write is reported here, but the path is still returned.
    QString srtFile(const QString &name, const QList<SubtitleCue> &cues)
    {
        const QString path = tempPath(name);
        EXPECT_TRUE(exportSrtFile(path, cues, nullptr));
        return path;
    }

    std::unique_ptr<AppController> c;
};

// Rows are stored even when they are incomplete or odd: a missing start or end counts as 0, a
// missing text as empty, and an end before its start is left as it is. Only the order changes, to
// ascending start.
TEST_F(SubtitleEditing, ReplacingTheCuesKeepsEveryRowSortedInOneStep)
{
    const Project before = c->project();
    c->setSubtitleCues(0, 0,
                       {row(3.0, 4.0, "b"), QVariantMap{{"start", 1.0}, {"end", 2.0}}, row(5.5, 5.0, "backwards"),
                        QVariantMap{}});
    // The input starts are 3, 1, 5.5 and, for the empty map, 0; sorted they give 0, 1, 3, 5.5. The
    // last cue still ends at 5 s, half a second before it begins.
    const QList<SubtitleCue> expected{
        {0, 0, ""}, {1 * kSec, 2 * kSec, ""}, {3 * kSec, 4 * kSec, "b"}, {5500000, 5 * kSec, "backwards"}};
    EXPECT_EQ(clip(0, 0).subtitleCues, expected);
    // The name carries the number of cues, so it must move from (2) to (4) together with them.
    EXPECT_EQ(clip(0, 0).name, "Subtitles (4)");
    // Replacing cues does not touch the clip's length, unlike importing a file into it.
    EXPECT_EQ(clip(0, 0).timelineDurationUs, 10 * kSec);
    ASSERT_EQ(undo().count(), 1);
    EXPECT_EQ(undo().text(0), "Subtitles updated");
    EXPECT_TRUE(c->lastMessage().isEmpty());
    // The clip map carries the same rows.
    const QVariantList rows = c->clipAt(0, 0).value("subtitleCues").toList();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[3].toMap(), row(5.5, 5.0, "backwards"));

    c->setSubtitleCues(0, 0, {});
    // With no cues the number is dropped altogether instead of reading (0).
    EXPECT_EQ(clip(0, 0).name, "Subtitles");
    // Two undos, because the second replacement is a step of its own and is not merged with the
    // first.
    c->undo();
    c->undo();
    EXPECT_EQ(c->project(), before);

    // Not a subtitle clip, or no clip: nothing at all.
    c->setSubtitleCues(1, 0, {row(0, 1, "x")});
    c->setSubtitleCues(0, 5, {row(0, 1, "x")});
    c->setSubtitleCues(-1, 0, {row(0, 1, "x")});
    // The undone steps may still be on the stack for redo, so the index is the thing to check: a
    // new step would have moved it from 0 to 1.
    EXPECT_EQ(undo().index(), 0);
    EXPECT_EQ(c->project(), before);
}

// The playhead is turned into clip time and held within the clip's 0-10 s. If a cue lies there,
// only its text is replaced, trimmed. Otherwise a new cue starts there and ends at the earliest of
// three seconds later, the next cue's start and the clip's end.
TEST_F(SubtitleEditing, UpsertingAtThePlayheadWritesTheCueUnderItOrANewOne)
{
    struct Case {
        const char *name;
        double playhead; // timeline seconds; the clip starts at 2 s
        QString text;
        QList<SubtitleCue> cues;
    };
    // Traced for three cases: playhead 5.0 is clip time 3, and the next cue at 4 s cuts the new
    // one to 3-4 s; 10.5 is 8.5, where three seconds would pass the end, so it stops at 10 s; 15.0
    // is 13, held back to 10, which leaves a cue of no length.
    const Case cases[] = {
        {"inside a cue: its text only", 3.5, "  first  ", {{1 * kSec, 2 * kSec, "first"}, {4 * kSec, 5 * kSec, "two"}}},
        {"a second before the next cue", 5.0, "between",
         {{1 * kSec, 2 * kSec, "one"}, {3 * kSec, 4 * kSec, "between"}, {4 * kSec, 5 * kSec, "two"}}},
        {"three seconds at most", 7.5, "later",
         {{1 * kSec, 2 * kSec, "one"}, {4 * kSec, 5 * kSec, "two"}, {5500000, 8500000, "later"}}},
        {"up to the clip's end", 10.5, "last",
         {{1 * kSec, 2 * kSec, "one"}, {4 * kSec, 5 * kSec, "two"}, {8500000, 10 * kSec, "last"}}},
        {"before the clip: from its start", 0.0, "early",
         {{0, 1 * kSec, "early"}, {1 * kSec, 2 * kSec, "one"}, {4 * kSec, 5 * kSec, "two"}}},
        {"after the clip: at its end, without length", 15.0, "gone",
         {{1 * kSec, 2 * kSec, "one"}, {4 * kSec, 5 * kSec, "two"}, {10 * kSec, 10 * kSec, "gone"}}},
    };
    const Project start = c->project();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, start);
        c->setPlayheadSeconds(k.playhead);
        c->upsertSubtitleCueAtPlayhead(0, 0, k.text);
        EXPECT_EQ(clip(0, 0).subtitleCues, k.cues);
        // Rewriting a cue keeps the number at 2, while inserting one makes it 3.
        EXPECT_EQ(clip(0, 0).name, QStringLiteral("Subtitles (%1)").arg(k.cues.size()));
        ASSERT_EQ(undo().count(), 1);
        EXPECT_EQ(undo().text(0), "Subtitle cue updated");
        c->undo();
        EXPECT_EQ(c->project(), start);
    }

    // Blank text, another kind of clip or no clip: nothing.
    c->setPlayheadSeconds(5.0);
    c->upsertSubtitleCueAtPlayhead(0, 0, "  \n ");
    c->upsertSubtitleCueAtPlayhead(1, 0, "text");
    // The project has only tracks 0 and 1, so this address does not exist.
    c->upsertSubtitleCueAtPlayhead(3, 0, "text");
    EXPECT_EQ(undo().count(), 1); // only the step of the last case, undone
    EXPECT_EQ(undo().index(), 0);
    EXPECT_EQ(c->project(), start);
}

// The new clip is as long as the end of its last cue, but at least 30 s. It goes to the wanted
// time if it fits there, and otherwise to the next place that is free for its whole length.
TEST_F(SubtitleEditing, ImportingAFileMakesASubtitleClipInAFreePlace)
{
    struct Case {
        const char *name;
        // When false, the subtitle track is taken out before loading, so the video track is first
        // until the import puts a new track above it.
        bool withSubtitleTrack;
        double at; // below 0: the playhead, which is at 5 s
        // End of the file's last cue, which decides the clip's length: 12 s gives 30 s, 95 s gives
        // 95 s.
        TimeUs lastEnd;
        int track;
        TimeUs start;
        TimeUs length;
    };
    // In the first case the playhead at 5 s falls inside the clip at 2-12 s, and the gap from 12
    // to 20 s holds only 8 of the 30 s needed, so the start moves to 80 s.
    const Case cases[] = {
        // Clips at 2-12 s and 20-80 s on the subtitle track: a 30 s clip fits only after them.
        {"at the playhead, after what the track holds", true, -1.0, 12 * kSec, 0, 80 * kSec, 30 * kSec},
        {"at a time, the file's length when longer", true, 85.5, 95 * kSec, 0, 85500000, 95 * kSec},
        {"no subtitle track: a new one at the top", false, 1.0, 3 * kSec, 0, 1 * kSec, 30 * kSec},
    };
    const Project start = c->project();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Project p = start;
        if (!k.withSubtitleTrack)
            p.tracks.removeFirst();
        AppControllerTestAccess::loadProject(*c, p);
        // Snapping is turned off so that the start is decided by the asked time and the free room
        // alone.
        c->setSnapEnabled(false);
        c->setPlayheadSeconds(5.0);
        const QList<SubtitleCue> cues{{0, kSec, "first"}, {k.lastEnd - kSec, k.lastEnd, "last"}};
        const QUrl url = QUrl::fromLocalFile(srtFile(QStringLiteral("new.srt"), cues));
        // The call without a time is the one that uses the playhead; a time given explicitly goes
        // through the second argument.
        EXPECT_TRUE(k.at < 0 ? c->importSubtitleFile(url) : c->importSubtitleFile(url, k.at));
        const Track &track = c->project().tracks.at(k.track);
        ASSERT_EQ(track.type, TrackType::Subtitle);
        // In every case the new clip is the last of its track, either behind the clip that ends at
        // 80 s or alone on a new track. The reference points into the live project and must not be
        // read after the undo below.
        const Clip &added = track.clips.constLast();
        EXPECT_EQ(added.type, ClipType::Subtitle);
        EXPECT_EQ(added.timelineStartUs, k.start);
        EXPECT_EQ(added.timelineDurationUs, k.length);
        EXPECT_EQ(added.srcInUs, 0);
        EXPECT_EQ(added.srcOutUs, k.length);
        EXPECT_EQ(added.subtitleCues, cues);
        EXPECT_EQ(added.name, "Subtitles (2)");
        EXPECT_EQ(added.textStyle, *findTextStylePreset(QStringLiteral("subtitle")));
        // Position and height are shares of the project's height, so the expected values follow
        // the canvas and are not fixed pixel counts.
        EXPECT_DOUBLE_EQ(added.y.keyframes.value(0).value, 0.78 * c->project().height);
        EXPECT_DOUBLE_EQ(added.height.keyframes.value(0).value, 0.18 * c->project().height);
        EXPECT_EQ(c->selectedTrack(), k.track);
        EXPECT_EQ(c->selectedClip(), int(track.clips.size()) - 1);
        EXPECT_EQ(c->lastMessage(), "Imported 2 subtitle(s)");
        ASSERT_EQ(undo().count(), 1);
        EXPECT_EQ(undo().text(0), "Subtitles imported");
        c->undo();
        EXPECT_EQ(c->project(), p); // a track made for it goes with it
    }

    // Loading again empties the undo stack, so the count of 0 at the end speaks for the refused
    // imports alone.
    AppControllerTestAccess::loadProject(*c, start);
    EXPECT_FALSE(c->importSubtitleFile(QUrl()));
    EXPECT_EQ(c->lastMessage(), "No subtitle file selected");
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_FALSE(c->importSubtitleFile(QUrl::fromLocalFile(tempPath("missing.srt")), 0.0));
    EXPECT_EQ(c->lastMessage(), "Could not open subtitle file");
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_EQ(undo().count(), 0);
}

// The resulting length is the greatest of the clip's present length, 30 s and the end of the last
// cue. For the 60 s clip and a file ending at 40 s that is 60 s, so an import never shortens a
// clip.
TEST_F(SubtitleEditing, ImportingIntoAClipReplacesItsCuesAndOnlyEverLengthensIt)
{
    struct Case {
        const char *name;
        int clipIndex;
        TimeUs lastEnd;
        TimeUs length;
    };
    const Case cases[] = {
        {"a file ending at 12 s makes 30 s", 0, 12 * kSec, 30 * kSec},
        {"a file ending at 95 s makes 95 s", 0, 95 * kSec, 95 * kSec},
        {"a 60 s clip keeps its length for a file ending at 40 s", 1, 40 * kSec, 60 * kSec},
    };
    const Project start = c->project();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, start);
        const QList<SubtitleCue> cues{{500000, 1500000, "hello"}, {k.lastEnd - kSec, k.lastEnd, "bye"}};
        const QString file = srtFile(QStringLiteral("in.srt"), cues);
        EXPECT_TRUE(c->importSubtitleFileIntoClip(0, k.clipIndex, QUrl::fromLocalFile(file)));
        const Clip &after = clip(0, k.clipIndex);
        EXPECT_EQ(after.subtitleCues, cues);
        EXPECT_EQ(after.name, "Subtitles (2)");
        EXPECT_EQ(after.timelineDurationUs, k.length);
        // The source range has to grow along with the timeline length, or the two would disagree
        // about how long the clip is.
        EXPECT_EQ(after.srcOutUs, k.length);
        EXPECT_EQ(c->lastMessage(), "Imported 2 subtitle(s)");
        EXPECT_FALSE(c->lastMessageIsError());
        ASSERT_EQ(undo().count(), 1);
        EXPECT_EQ(undo().text(0), "Subtitles imported");
        c->undo();
        EXPECT_EQ(c->project(), start); // cues, name and length
    }
}

TEST_F(SubtitleEditing, ImportRefusalsAndReaderFailures)
{
    const QString broken = tempPath(QStringLiteral("broken.srt"));
    {
        // The inner block closes the file when it ends, so the text is on disk before the reader
        // opens it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second line of a SubRip entry must be its timing, so the reader stops there and its
        // own message reaches the user.
        f.write("1\nnot a timing line\nwords\n");
    }
    struct Case {
        const char *name;
        int track;
        QUrl url;
        QString message;
        bool error;
    };
    const QUrl good = QUrl::fromLocalFile(srtFile(QStringLiteral("good.srt"), {{0, kSec, "x"}}));
    const Case cases[] = {
        {"not a subtitle clip", 1, good, "Select a subtitle clip to import into", true},
        {"no file chosen", 0, QUrl(), "No subtitle file selected", true},
        {"a file that is not there", 0, QUrl::fromLocalFile(tempPath("missing.srt")), "Could not open subtitle file", true},
        {"a file that is no SubRip", 0, QUrl::fromLocalFile(broken), "Invalid subtitle timing line", true},
    };
    const Project start = c->project();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Clears both the message and the error flag, so what is checked below comes from this
        // case's call and not from the one before.
        AppControllerTestAccess::refuse(*c, QString());
        EXPECT_FALSE(c->importSubtitleFileIntoClip(k.track, 0, k.url));
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->lastMessageIsError(), k.error);
    }
    // An address out of range: false, and no message.
    AppControllerTestAccess::refuse(*c, QString());
    // Both addresses are the first ones past the end: track 0 has clips 0 and 1, and the project
    // has tracks 0 and 1.
    EXPECT_FALSE(c->importSubtitleFileIntoClip(0, 2, good));
    EXPECT_FALSE(c->importSubtitleFileIntoClip(2, 0, good));
    EXPECT_TRUE(c->lastMessage().isEmpty());
    EXPECT_EQ(undo().count(), 0);
    EXPECT_EQ(c->project(), start);
}

// The ending is judged by the last suffix, ignoring case: "upper.SRT" stays as it is, while
// "notes.srt.txt" ends in txt and gets .srt added.
TEST_F(SubtitleEditing, ExportingWritesTheClipsCuesUnderASubRipName)
{
    struct Case {
        QString asked;
        QString written;
    };
    const Case cases[] = {
        {"upper.SRT", "upper.SRT"},
        {"plain", "plain.srt"},
        {"notes.srt.txt", "notes.srt.txt.srt"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.asked.toStdString());
        EXPECT_TRUE(c->exportSubtitleFile(0, 0, QUrl::fromLocalFile(tempPath(k.asked))));
        EXPECT_EQ(c->lastMessage(), "Subtitles saved");
        QList<SubtitleCue> read;
        ASSERT_TRUE(importSrtFile(tempPath(k.written), &read, nullptr));
        // The times are not shifted by the clip's place: the first cue reads back as 1-2 s, not as
        // the 3-4 s it has on the timeline.
        EXPECT_EQ(read, clip(0, 0).subtitleCues); // the clip's own times
    }
    // Exporting only reads the project, so it leaves no undo step.
    EXPECT_EQ(undo().count(), 0);

    struct Refusal {
        const char *name;
        int track, index;
        QUrl url;
        QString message;
        bool error;
    };
    const Refusal refusals[] = {
        {"not a subtitle clip", 1, 0, QUrl::fromLocalFile(tempPath("a.srt")), "Select a subtitle clip to export", true},
        {"no cues", 0, 1, QUrl::fromLocalFile(tempPath("a.srt")), "This subtitle clip has no captions", true},
        {"no place chosen", 0, 0, QUrl(), "No save location selected", true},
        {"a folder that is not there", 0, 0, QUrl::fromLocalFile(tempPath("no/such/a.srt")), "Could not write subtitle file",
         true},
    };
    for (const Refusal &k : refusals) {
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(c->exportSubtitleFile(k.track, k.index, k.url));
        EXPECT_EQ(c->lastMessage(), k.message);
        EXPECT_EQ(c->lastMessageIsError(), k.error);
    }

    // The flag alone changing is announced too; an edit clears text and flag.
    QSignalSpy changed(c.get(), &AppController::lastMessageChanged);
    // The last refusal left this very text with the flag set, so this call changes nothing but the
    // flag, and the signal must still come.
    AppControllerTestAccess::refuse(*c, "Could not write subtitle file");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(c->lastMessageIsError());
    ASSERT_TRUE(c->exportSubtitleFile(0, 0, QUrl::fromLocalFile(tempPath("no/such/a.srt"))) == false);
    EXPECT_TRUE(c->lastMessageIsError());
    c->setSubtitleCues(0, 0, {});
    EXPECT_TRUE(c->lastMessage().isEmpty());
    EXPECT_FALSE(c->lastMessageIsError());
}

// The clip covers 2 s up to but not including 12 s: at 11.999 the clip time is 9.999, at 12.0 the
// answer is already -1. The same -1 stands for a clip of another kind and for an address that does
// not exist.
TEST_F(SubtitleEditing, ThePlayheadInsideAClipAndSeekingToACue)
{
    struct Case {
        double playhead;
        double local;
    };
    for (const Case &k : {Case{2.0, 0.0}, Case{7.25, 5.25}, Case{11.999, 9.999}, Case{12.0, -1.0}, Case{1.0, -1.0}}) {
        SCOPED_TRACE(k.playhead);
        c->setPlayheadSeconds(k.playhead);
        EXPECT_NEAR(c->subtitleLocalPlayheadSeconds(0, 0), k.local, 1e-9);
    }
    EXPECT_EQ(c->subtitleLocalPlayheadSeconds(1, 0), -1.0);
    EXPECT_EQ(c->subtitleLocalPlayheadSeconds(0, 9), -1.0);

    QSignalSpy moved(c.get(), &AppController::playheadSecondsChanged);
    c->seekToSubtitleCue(0, 0, 1);
    // The second cue starts at 4 s of clip time and the clip at 2 s, so the playhead goes to 6 s.
    // The controller's seconds, its microseconds and the playback must all agree on it.
    EXPECT_EQ(c->playheadSeconds(), 6.0);
    EXPECT_EQ(AppControllerTestAccess::playheadUs(*c), 6 * kSec);
    EXPECT_EQ(c->playback()->playheadUs(), 6 * kSec);
    EXPECT_EQ(moved.count(), 1);
    c->seekToSubtitleCue(0, 0, 1); // already there: no signal
    // The clip has cues 0 and 1, so 2 and -1 are out of range, and the next call names a video
    // clip. None of these may move the playhead.
    c->seekToSubtitleCue(0, 0, 2);
    c->seekToSubtitleCue(0, 0, -1);
    c->seekToSubtitleCue(1, 0, 0);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_TRUE(c->lastMessage().isEmpty());
    // Seeking to a cue does not select its clip.
    EXPECT_EQ(c->selectedClip(), -1);
}

// Adds four seconds of a steady tone to the base project, so that there is sound to draw. Peaks
// are made in the background: the first request returns an empty list and starts a job,
// subtitleWaveformReady reports its end, and the same request made again then gets the values from
// the cache.
class VoiceWaveform : public SubtitleEditing {
protected:
    void SetUp() override
    {
        SubtitleEditing::SetUp();
        AudioFixture voice;
        voice.frequency = 1000.0;
        voice.seconds = 4.0;
        QString error;
        const QString path = makeAudio(voice, &error);
        // A fatal failure during set-up keeps the test body from running, so no test goes on
        // without its sound.
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        Project p = c->project();
        Track audio;
        audio.type = TrackType::Audio;
        Clip sound;
        sound.id = newId();
        sound.type = ClipType::Audio;
        sound.path = path;
        sound.timelineDurationUs = sound.srcOutUs = 4 * kSec;
        audio.clips.append(sound);
        // Appended last, as track 2, so the subtitle and video tracks keep the indices the base
        // class gives them.
        p.tracks.append(audio);
        AppControllerTestAccess::loadProject(*c, p);
    }

    // The peaks once the job for exactly these arguments has reported.
    QVariantList peaks(double start, double duration, int count)
    {
        // The spy must exist before the request, or a signal sent early could be missed. The wait
        // ends at the first ready signal of any request, so no unrelated job should be under way
        // when this is called.
        QSignalSpy ready(c.get(), &AppController::subtitleWaveformReady);
        const QVariantList now = c->subtitleWaveformPeaks(start, duration, count);
        if (!now.isEmpty())
            return now;
        EXPECT_TRUE(waitUntil([&] { return !ready.isEmpty(); }));
        return c->subtitleWaveformPeaks(start, duration, count);
    }
};

// Covers the limits of a request: the count is capped at 8192, and a range with fewer frames than
// that yields one value per frame. Two seconds at 8 kHz are 16000 frames, enough for the full
// 8192.
TEST_F(VoiceWaveform, TheMixOfTheRangeInAtMost8192Values)
{
    QSignalSpy ready(c.get(), &AppController::subtitleWaveformReady);
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 2.0, 10000).isEmpty());
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 2.0, 10000).isEmpty()); // one job for one request
    ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty(); }));
    // Gives a second signal, had a second job been started, a chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(ready.at(0).at(1).toDouble(), 2.0);
    // The signal reports the capped count, not the 10000 that was asked for.
    EXPECT_EQ(ready.at(0).at(2).toInt(), 8192);
    const QVariantList list = c->subtitleWaveformPeaks(0.0, 2.0, 10000);
    ASSERT_EQ(list.size(), 8192);
    for (const QVariant &v : list) {
        EXPECT_GE(v.toDouble(), 0.05);
        EXPECT_LE(v.toDouble(), 1.0);
    }
    // The cache is keyed by the capped count, so asking for 10000 and for 8192 finds the same
    // entry.
    EXPECT_EQ(c->subtitleWaveformPeaks(0.0, 2.0, 8192), list); // the same key

    // Half a second holds 4000 frames at 8 kHz: fewer values than asked. The default count is 240.
    EXPECT_EQ(peaks(0.0, 0.5, 8192).size(), 4000);
    const QVariantList second = peaks(1.0, 1.0, 240);
    EXPECT_EQ(second.size(), 240);
    EXPECT_EQ(c->subtitleWaveformPeaks(1.0, 1.0), second);

    // Nothing to ask for, or a range beyond what the mix buffer holds: empty, and no job.
    ready.clear();
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 0.0, 10).isEmpty());
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 2.0, 0).isEmpty());
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 3601.0, 10).isEmpty());
    // Here the wait is expected to run out: 300 ms without a signal is taken as proof that no job
    // was started.
    EXPECT_FALSE(waitUntil([&] { return !ready.isEmpty(); }, 300));
}

TEST_F(VoiceWaveform, NothingStaleSurvivesAnEdit)
{
    ASSERT_EQ(peaks(0.0, 2.0, 100).size(), 100);
    // An edit empties the cache: the same request starts a job again.
    c->setSubtitleCues(0, 0, {});
    // This request finds nothing and already starts the new job; the peaks call after it joins
    // that job and waits for its end.
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 2.0, 100).isEmpty());
    ASSERT_EQ(peaks(0.0, 2.0, 100).size(), 100);
    // So does undo.
    c->undo();
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 2.0, 100).isEmpty());
    ASSERT_EQ(peaks(0.0, 2.0, 100).size(), 100);

    // A job that ends after an edit was mixed from the project before it: it is not kept, and the
    // ready signal asks the editor to come again, which mixes the project as it is.
    QSignalSpy ready(c.get(), &AppController::subtitleWaveformReady);
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 1.0, 50).isEmpty());
    // No events are processed between the request and this edit, so a result handed over through
    // the event loop can only arrive once the project has changed.
    ASSERT_TRUE(c->editProject("Mute", [](Project &p) {
        p.tracks[2].muted = true;
        return true;
    }));
    ASSERT_TRUE(waitUntil([&] { return !ready.isEmpty(); }));
    // The signal has come but the list is still empty, which shows that the outdated result was
    // dropped. This call also starts the job that mixes the muted project.
    EXPECT_TRUE(c->subtitleWaveformPeaks(0.0, 1.0, 50).isEmpty());
    const QVariantList muted = peaks(0.0, 1.0, 50);
    // Silence still gives the full number of values; only their height changes.
    ASSERT_EQ(muted.size(), 50);
    // The mix is silent now: every value sits at the floor.
    for (const QVariant &v : muted)
        EXPECT_EQ(v.toDouble(), 0.05);
}

} // namespace
