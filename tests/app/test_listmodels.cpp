/*
 * Checks the two list models that present a project's tracks and the clips of one track, each
 * built directly on a project made in memory. A model is handed a pointer to the project and keeps
 * reading it, so the tests edit the project in place and then call refresh() to announce the
 * change as a model reset. Role numbers are mostly written as literals in the track test, which
 * pins the values as well as the names. A model tester stays attached throughout, so the models
 * must also obey Qt's own rules at each signal.
 */
#include "app/cliplistmodel.h"
#include "app/timelinemodel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

// Only the fields given here are set. A test that needs source points, paths or text adds them
// afterwards, and everything else keeps the defaults of Clip.
tovel::Clip clip(const QString &id, tovel::ClipType type, tovel::TimeUs start, tovel::TimeUs duration)
{
    tovel::Clip c;
    c.id = id;
    c.name = id + QStringLiteral(" name");
    c.type = type;
    c.timelineStartUs = start;
    c.timelineDurationUs = duration;
    return c;
}

// Builds one track of each kind with 2, 1 and 3 clips, so that a row read from the wrong track
// shows up in the clip count.
tovel::Project threeTracks()
{
    tovel::Project project;
    project.tracks.clear();
    tovel::Track video;
    video.type = tovel::TrackType::Video;
    // Times are in microseconds, so this clip starts at 2.5 s and lasts 4 s. The source range set
    // below, 1 s to 5 s, has the same 4 s length, while start, duration, in point and out point
    // all differ, so mixed-up roles can't pass.
    tovel::Clip first = clip(QStringLiteral("v1"), tovel::ClipType::Video, 2500000, 4000000);
    first.srcInUs = 1000000;
    first.srcOutUs = 5000000;
    first.path = QStringLiteral("/media/first.mp4");
    first.thumbnailPath = QStringLiteral("/cache/first.jpg");
    first.filmstripPath = QStringLiteral("/cache/first-strip.jpg");
    first.assetId = QStringLiteral("asset-1");
    video.clips = {first, clip(QStringLiteral("v2"), tovel::ClipType::Image, 7000000, 1000000)};
    // Each track sets a different one of the three flags: locked here, hidden on the text track,
    // muted on the audio track. A role that returned its neighbour's flag would fail.
    video.locked = true;
    tovel::Track text;
    text.type = tovel::TrackType::Text;
    tovel::Clip title = clip(QStringLiteral("t1"), tovel::ClipType::Text, 0, 3000000);
    title.textContent = QStringLiteral("Hello");
    text.clips = {title};
    text.hidden = true;
    tovel::Track audio;
    audio.type = tovel::TrackType::Audio;
    audio.muted = true;
    audio.clips = {clip(QStringLiteral("a1"), tovel::ClipType::Audio, 0, 9000000),
                   clip(QStringLiteral("a2"), tovel::ClipType::Audio, 9000000, 1000000),
                   clip(QStringLiteral("a3"), tovel::ClipType::Audio, 10000000, 1000000)};
    project.tracks = {video, text, audio};
    return project;
}

} // namespace

TEST(TimelineModelTest, TracksAndTheirRoles)
{
    TimelineModel model;
    // The tester repeats its consistency checks whenever the model signals a change. In Fatal mode
    // a broken rule aborts the run instead of leaving a warning.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    // On an empty model index(0) is itself invalid, so this also covers data() being asked about
    // no row.
    EXPECT_FALSE(model.data(model.index(0), TimelineModel::TypeRole).isValid());

    tovel::Project project = threeTracks();
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setProject(&project);
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    // A flat list has no children: a row passed as parent must give 0, not the track count again.
    EXPECT_EQ(model.rowCount(model.index(0)), 0);

    const struct {
        const char *type;
        bool muted;
        bool hidden;
        bool locked;
        qint64 clips;
    } expected[] = {{"video", false, false, true, 2}, {"text", false, true, false, 1}, {"audio", true, false, false, 3}};
    for (int row = 0; row < 3; ++row) {
        const QModelIndex index = model.index(row);
        // Custom roles start after Qt::UserRole, which is 256, so 257 is the first one.
        EXPECT_EQ(model.data(index, 257).toString(), QString::fromLatin1(expected[row].type));
        EXPECT_EQ(model.data(index, 258).toBool(), expected[row].muted);
        EXPECT_EQ(model.data(index, 259).toBool(), expected[row].hidden);
        EXPECT_EQ(model.data(index, 260).toBool(), expected[row].locked);
        // toLongLong() would also convert a plain int, so the stored type is checked separately
        // from the value.
        EXPECT_EQ(model.data(index, 261).metaType(), QMetaType::fromType<qint64>());
        EXPECT_EQ(model.data(index, 261).toLongLong(), expected[row].clips);
        // One built-in role and the numbers just outside 257 to 261 must give an invalid value.
        for (int role : {int(Qt::DisplayRole), 256, 262})
            EXPECT_FALSE(model.data(index, role).isValid()) << role;
    }
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray>{
                                     {257, "type"}, {258, "muted"}, {259, "hidden"}, {260, "locked"}, {261, "clipCount"}}));

    // The model reads the project at every call; a type out of the list reads as "video".
    project.tracks[1].type = static_cast<tovel::TrackType>(42);
    // The row count changes here without any signal. refresh() has to follow before the model is
    // used again, since the reset is what tells its listeners about the fourth row.
    project.tracks.append(tovel::Track());
    model.refresh();
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(1), TimelineModel::TypeRole).toString(), QStringLiteral("video"));

    model.setProject(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(ClipListModelTest, ClipsOfTheChosenTrack)
{
    ClipListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.trackIndex(), 0);

    tovel::Project project = threeTracks();
    model.setProject(&project);
    ASSERT_EQ(model.rowCount(), 2);
    const QModelIndex first = model.index(0);
    EXPECT_EQ(model.data(first, ClipListModel::IdRole).toString(), QStringLiteral("v1"));
    EXPECT_EQ(model.data(first, ClipListModel::NameRole).toString(), QStringLiteral("v1 name"));
    EXPECT_EQ(model.data(first, ClipListModel::KindRole).toString(), QStringLiteral("video"));
    EXPECT_EQ(model.data(first, ClipListModel::PathRole).toString(), QStringLiteral("/media/first.mp4"));
    // The model gives seconds where the clip stores microseconds: 2500000 becomes 2.5.
    EXPECT_DOUBLE_EQ(model.data(first, ClipListModel::StartRole).toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(model.data(first, ClipListModel::DurationRole).toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(model.data(first, ClipListModel::InPointRole).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(model.data(first, ClipListModel::OutPointRole).toDouble(), 5.0);
    EXPECT_EQ(model.data(first, ClipListModel::ThumbnailPathRole).toString(), QStringLiteral("/cache/first.jpg"));
    EXPECT_EQ(model.data(first, ClipListModel::FilmstripPathRole).toString(), QStringLiteral("/cache/first-strip.jpg"));
    EXPECT_EQ(model.data(first, ClipListModel::AssetIdRole).toString(), QStringLiteral("asset-1"));
    EXPECT_EQ(model.data(model.index(1), ClipListModel::KindRole).toString(), QStringLiteral("image"));
    // Twelve roles run from 257 to 268, so 256 and 269 are the nearest numbers outside them.
    for (int role : {int(Qt::DisplayRole), 256, 269})
        EXPECT_FALSE(model.data(first, role).isValid()) << role;
    EXPECT_EQ(model.roleNames().size(), 12);
    EXPECT_EQ(model.roleNames().value(261), QByteArray("start"));
    EXPECT_EQ(model.roleNames().value(265), QByteArray("textContent"));
    EXPECT_EQ(model.roleNames().value(268), QByteArray("assetId"));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setTrackIndex(0);
    EXPECT_TRUE(resets.isEmpty()); // the same track: nothing
    model.setTrackIndex(1);
    EXPECT_EQ(resets.size(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0), ClipListModel::TextContentRole).toString(), QStringLiteral("Hello"));
    EXPECT_EQ(model.data(model.index(0), ClipListModel::KindRole).toString(), QStringLiteral("text"));

    // Another track resets even when it holds the same clips.
    project.tracks.append(project.tracks.at(1));
    // Index 3 is the copy of track 1 just appended. The change of index alone decides the reset,
    // not a comparison of the clips.
    model.setTrackIndex(3);
    EXPECT_EQ(resets.size(), 2);
    EXPECT_EQ(model.rowCount(), 1);

    // With four tracks, 4 is the first index past the end. An index out of range empties the list
    // and is not clamped to a neighbouring track.
    for (int track : {-1, 4, 100}) {
        model.setTrackIndex(track);
        EXPECT_EQ(model.rowCount(), 0) << track;
        EXPECT_FALSE(model.data(model.index(0), ClipListModel::IdRole).isValid());
    }
    model.setTrackIndex(2);
    EXPECT_EQ(model.rowCount(), 3);
    // Both edits bypass the model, so it is not read again until refresh() has announced them.
    project.tracks[2].clips.removeLast();
    project.tracks[2].clips[0].type = static_cast<tovel::ClipType>(-3);
    model.refresh();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0), ClipListModel::KindRole).toString(), QStringLiteral("video"));

    model.setProject(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
    // Dropping the project empties the list but keeps the chosen index.
    EXPECT_EQ(model.trackIndex(), 2);
}
