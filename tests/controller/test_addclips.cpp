// Every way of adding a clip: where it lands, how long it is, the box it gets on the canvas, the
// track it goes to (made when there is none, and taken away again by undo), the selection and the
// refusals. Media come from generated files probed for real; emoji are drawn with the test font.
#include "controller/controllerharness.h"

#include "graphics/emojicatalog.h"
#include "graphics/stickercatalog.h"
#include "model/shapepresets.h"
#include "model/textstylepresets.h"
#include "support/mediafixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// The asset rows of the media library in the fixture, by index.
enum AssetRow { Landscape, Portrait, Rotated, Picture, Sound, Unknown };

// Expected place and size of a clip in canvas units; a case writes it as {x, y, w, h}, so {0, 378,
// 1920, 324} starts 378 down and is 324 high.
struct Box {
    double x, y, w, h;
};

// Reads the clip's four geometry tracks as plain numbers, on the rule that a newly added clip
// holds exactly one keyframe in each of them.
Box boxOf(const Clip &clip)
{
    // An empty track or one with several keyframes gives -1. No box expected in these tests
    // contains -1, so a clip that starts out animated, or without geometry, fails the comparison
    // instead of passing on its first value.
    const auto at0 = [](const KeyframeTrack &t) { return t.keyframes.size() == 1 ? t.keyframes.value(0).value : -1.0; };
    return {at0(clip.x), at0(clip.y), at0(clip.width), at0(clip.height)};
}

// Compares with a tolerance of a few units in the last place, since sizes such as 518.4 come out
// of floating-point arithmetic. The checks are non-fatal, so one run reports every side that
// differs.
void expectBox(const Clip &clip, Box want)
{
    const Box got = boxOf(clip);
    EXPECT_DOUBLE_EQ(got.x, want.x);
    EXPECT_DOUBLE_EQ(got.y, want.y);
    EXPECT_DOUBLE_EQ(got.w, want.w);
    EXPECT_DOUBLE_EQ(got.h, want.h);
}

class AddClips : public ControllerTest {
protected:
    // Builds a new controller for each test, wired to the fixture's own asset library, so that
    // ensureMediaCalls can be read back from the same object the controller talks to.
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController(&assets);
    }

    // The catalogues are reached through static functions and outlive the fixture. Pointing them
    // at folders these tests never fill keeps an installed font or sticker pack from reaching the
    // next test. It happens before the base class is torn down because the paths come from
    // tempPath.
    void TearDown() override
    {
        EmojiCatalog::reload({tempPath("no-fonts")});
        StickerCatalog::reload({tempPath("no-stickers")});
        ControllerTest::TearDown();
    }

    // The media library's rows in AssetRow order, from real files: a 320x180 video with sound, a
    // 180x320 one, a 320x180 one shown turned a quarter, a 64x48 picture, a sound file and an asset
    // whose size is not known.
    void loadWithMedia(const Project &project)
    {
        AppControllerTestAccess::loadProject(*c, project);
        QString error;
        VideoFixture landscape;
        landscape.withAudio = true;
        VideoFixture portrait;
        portrait.width = 180;
        portrait.height = 320;
        // The fixture is asked for a rotation of 90, and the asset record is expected to say 270:
        // the two count the turn in opposite directions, 360 - 90 = 270. The check at the end of
        // this helper pins that down before a test relies on the shown size.
        VideoFixture rotated;
        rotated.rotation = 90;
        const QStringList files{makeVideo(landscape, &error), makeVideo(portrait, &error), makeVideo(rotated, &error),
                                makeImage(64, 48, "png", &error), makeAudio(AudioFixture{}, &error)};
        // ASSERT macros can be used only in functions returning void, which is why this helper
        // fills the controller and returns nothing.
        for (const QString &file : files)
            ASSERT_FALSE(file.isEmpty()) << error.toStdString();
        // Numbers the made-up thumbnail and filmstrip paths, so that each probed asset has its own
        // and a clip that took them from the wrong asset is noticed. They are compared as strings;
        // no such images are created here.
        int row = 0;
        for (const QString &file : files) {
            Asset asset = probedAsset(file);
            asset.thumbnailPath = QStringLiteral("/thumbs/%1.jpg").arg(row);
            asset.filmstripPath = QStringLiteral("/strips/%1.jpg").arg(row);
            AppControllerTestAccess::addAsset(*c, asset);
            ++row;
        }
        // Has just a name and a path, with kind, size and duration left at their defaults. A clip
        // made from it must therefore fall back to a video of 5 s that covers the canvas.
        Asset unknown;
        unknown.name = "notes";
        unknown.path = tempPath("notes.bin");
        AppControllerTestAccess::addAsset(*c, unknown);
        ASSERT_EQ(c->project().assets.value(c->project().assetOrder.at(Rotated)).rotationDegrees, 270);
    }

    // Goes from row to id through assetOrder and from id to record. The lookup result is not
    // tested, so the row must be one that loadWithMedia filled.
    const Asset &assetRecord(int row) const
    {
        return c->project().assets.find(c->project().assetOrder.at(row)).value();
    }

    // The clip the last command added: the primary selection, alone in the list.
    const Clip &added() const
    {
        // The selection check is non-fatal and the indexing below it goes ahead regardless, so
        // call this only after a command that should have selected a clip. Comparing the whole
        // list also catches an older selection that was kept beside the new clip.
        const QVariantMap primary{{"track", c->selectedTrack()}, {"clip", c->selectedClip()}};
        EXPECT_EQ(c->selection(), QVariantList{primary});
        return c->project().tracks.at(c->selectedTrack()).clips.at(c->selectedClip());
    }

    // Gives an empty string when nothing has been pushed, so a missing command shows up as a text
    // mismatch rather than an index out of range.
    QString lastUndoText() const
    {
        const QUndoStack &stack = AppControllerTestAccess::undoStack(*c);
        return stack.count() ? stack.text(stack.count() - 1) : QString();
    }

    // Places the test emoji font where the catalogue looks.
    void installEmojiFont()
    {
        const QString dir = tempPath("emoji-fonts");
        QDir().mkpath(dir);
        // QFile::copy does not overwrite, so this works once per temporary folder; a second call
        // in the same test would fail here.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TOVEL_TEST_EMOJI_FONT), dir + "/test.ttf"));
        EmojiCatalog::reload({dir});
        ASSERT_FALSE(EmojiCatalog::fontFamily().isEmpty());
    }

    // One sticker pack "pack" with a labelled and an unlabelled sticker.
    QString installStickers()
    {
        // The pack is a subfolder, and the catalogue is given its parent. Stickers are then
        // addressed as pack id, slash, sticker id, for example "pack/star". The pack folder is
        // returned so that a test can build the expected picture path.
        const QString dir = tempPath("stickers/pack");
        QDir().mkpath(dir);
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::yellow);
        EXPECT_TRUE(picture.save(dir + "/star.png"));
        EXPECT_TRUE(picture.save(dir + "/plain.png"));
        const QJsonObject manifest{
            {"id", "pack"},
            {"name", "Pack"},
            {"stickers", QJsonArray{QJsonObject{{"id", "star"}, {"file", "star.png"}, {"label", "Star"}},
                                    QJsonObject{{"id", "plain"}, {"file", "plain.png"}}}}};
        QFile json(dir + "/pack.json");
        EXPECT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(manifest).toJson());
        // Closing writes out what is still buffered; the catalogue reads the manifest from disk
        // right afterwards.
        json.close();
        StickerCatalog::reload({tempPath("stickers")});
        return dir;
    }

    // Declared before the controller on purpose: members are destroyed in reverse order, so the
    // library outlives the controller that was given its address.
    FixtureAssetLibrary assets;
    std::unique_ptr<AppController> c;
};

// Sizes come from the largest scale at which the shown picture fits 1920x1080. For 180x320 that is
// min(1920/180, 1080/320) = 3.375, giving 607.5x1080; for 64x48 it is 22.5, giving 1440x1080. The
// turned 320x180 video counts as 180x320.
TEST_F(AddClips, MediaClipsTakeTheirKindLengthAndTheFittedBox)
{
    struct Case {
        const char *name;
        int row;
        ClipType type;
        TrackType trackType;
        int track;    // where it lands; the project starts with one video track
        // True when the clip lasts as long as its file; false when it gets the default 5 s because
        // the asset has no length of its own to give.
        bool mediaLength;
        Box box;
    };
    const Case cases[] = {
        {"a landscape video fills the canvas", Landscape, ClipType::Video, TrackType::Video, 0, true,
         {0, 0, 1920, 1080}},
        {"a portrait video is as high as the canvas", Portrait, ClipType::Video, TrackType::Video, 0, true,
         {0, 0, 607.5, 1080}},
        {"a video shown turned a quarter is sized as shown", Rotated, ClipType::Video, TrackType::Video, 0, true,
         {0, 0, 607.5, 1080}},
        {"a picture lasts 5 s on a new shape track at the bottom", Picture, ClipType::Image, TrackType::Shape, 1, false,
         {0, 0, 1440, 1080}},
        {"a sound on a new audio track at the bottom, without size", Sound, ClipType::Audio, TrackType::Audio, 1, true,
         {0, 0, 1920, 1080}},
        {"an asset of unknown kind and size is a video the size of the canvas", Unknown, ClipType::Video,
         TrackType::Video, 0, false, {0, 0, 1920, 1080}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Loading again for each case gives an empty video track and an empty undo stack, which
        // the track count and the single undo step below depend on.
        loadWithMedia(ProjectBuilder().track(TrackType::Video).build());
        const Project before = c->project();
        // Forgets requests made so far, so that the list compared below holds what this one add
        // asked for: the asset's row, once.
        assets.ensureMediaCalls.clear();
        c->addClipFromAsset(k.row);

        // The project starts with one track, so landing on track 0 means none was made, and
        // landing on track 1 means exactly one was appended below it.
        ASSERT_EQ(c->project().tracks.size(), k.track + 1);
        EXPECT_EQ(c->project().tracks.at(k.track).type, k.trackType);
        EXPECT_EQ(c->selectedTrack(), k.track);
        const Clip &clip = added();
        const Asset &asset = assetRecord(k.row);
        EXPECT_EQ(clip.type, k.type);
        // QUuid reads an id with or without braces, so this proves only that it is a valid one;
        // the next check settles that it is stored without them.
        EXPECT_FALSE(QUuid::fromString(clip.id).isNull());
        EXPECT_FALSE(clip.id.startsWith('{'));
        EXPECT_EQ(clip.assetId, asset.id);
        EXPECT_EQ(clip.name, asset.name);
        EXPECT_EQ(clip.path, asset.path);
        EXPECT_EQ(clip.thumbnailPath, asset.thumbnailPath);
        EXPECT_EQ(clip.filmstripPath, asset.filmstripPath);
        EXPECT_FALSE(clip.suppressEmbeddedAudio);
        EXPECT_TRUE(clip.linkId.isEmpty());
        const TimeUs length = k.mediaLength ? asset.durationUs : 5000000;
        // Guards the comparisons that follow: if probing gave a duration of 0, a clip of no length
        // would match it and the case would prove nothing.
        EXPECT_GT(length, 0);
        EXPECT_EQ(clip.timelineStartUs, 0);
        EXPECT_EQ(clip.timelineDurationUs, length);
        EXPECT_EQ(clip.srcInUs, 0);
        EXPECT_EQ(clip.srcOutUs, length);
        expectBox(clip, k.box);
        EXPECT_EQ(assets.ensureMediaCalls, QList<int>{k.row});
        EXPECT_EQ(lastUndoText(), "Clip added");
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).count(), 1);
        EXPECT_TRUE(c->lastMessage().isEmpty());

        // One step, which also takes away a track made for the clip.
        c->undo();
        EXPECT_EQ(c->project(), before);
        // The selection has to go as well, because the clip it pointed to no longer exists and its
        // track may be gone too.
        EXPECT_EQ(c->selectedTrack(), -1);
    }
}

TEST_F(AddClips, ANewClipLandsInTheFirstGapLongEnough)
{
    // The clips cover 0-2, 3-6 and 6.5-7.5 s, leaving gaps of 1 s and 0.5 s. The first free place
    // with room for a longer clip is therefore 7.5 s, the end of the last one.
    loadWithMedia(ProjectBuilder().track(TrackType::Video).clip(0, 2, "a").clip(3, 3, "b").clip(6.5, 1, "c").build());
    const TimeUs videoLength = assetRecord(Landscape).durationUs;
    // The lower bound carries the test: a video of 1 s or less would fit between 2 and 3 s, and
    // the expected starts of 7.5 s would be wrong.
    ASSERT_GT(videoLength, 1000000);
    ASSERT_LT(videoLength, 2500000);
    struct Case {
        const char *name;
        bool snap;
        double playhead;
        std::function<void(AppController &)> add;
        TimeUs start;
    };
    // Snapping reaches less than 0.15 s: 7.6 is 0.1 from the clip end at 7.5 and moves, 7.65 is
    // exactly 0.15 away and stays. The title at playhead 2.1 also stays, though a clip ends 0.1 s
    // before it, as the playhead is itself a snapping point at distance 0. Titles go to a track of
    // their own, so the clips on the video track do not push them along.
    const Case cases[] = {
        // From inside a, past a, then past b (no room before it), then past c (no room before it).
        {"at the playhead inside a clip", true, 1.0, [](AppController &a) { a.addClipFromAsset(Landscape); },
         7500000},
        {"snapped to a clip end 0.1 s before", true, 0,
         [](AppController &a) { a.addClipFromAssetAt(Landscape, 0, 7.6); }, 7500000},
        {"exactly the snapping distance away stays", true, 0,
         [](AppController &a) { a.addClipFromAssetAt(Landscape, 0, 7.65); }, 7650000},
        {"snapping off", false, 0, [](AppController &a) { a.addClipFromAssetAt(Landscape, 0, 7.6); }, 7600000},
        {"snapped to the playhead", true, 5.0, [](AppController &a) { a.addTextClip("x", 5.1); }, 5000000},
        {"a negative time starts at 0 and moves past the clips", true, 0,
         [](AppController &a) { a.addClipFromAssetAt(Landscape, 0, -3); }, 7500000},
        {"a title at the playhead", true, 2.1, [](AppController &a) { a.addTextClip("x", -1); }, 2100000},
        {"a title at a time", true, 5.0, [](AppController &a) { a.addTextClip("x", 0.05); }, 0}, // snapped to 0
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Snapping and playhead belong to the controller and carry over between cases, so both are
        // set every time. The undo at the end of the loop restores the gaps for the next case.
        c->setSnapEnabled(k.snap);
        c->setPlayheadSeconds(k.playhead);
        k.add(*c);
        EXPECT_EQ(added().timelineStartUs, k.start);
        c->undo();
    }
}

TEST_F(AddClips, AssetRefusalsChangeNothingAndSayNothing)
{
    // Two tracks, so index 2 is the first one out of range, and the video track at 0 can refuse
    // both a sound and a picture.
    loadWithMedia(ProjectBuilder().track(TrackType::Video).track(TrackType::Audio).build());
    const Project before = c->project();
    struct Case {
        const char *name;
        std::function<void(AppController &)> add;
        // Rows the library is asked to prepare before the refusal. It stays empty when the asset
        // or track index is already invalid.
        QList<int> mediaAsked;
    };
    const Case cases[] = {
        {"no such asset", [](AppController &a) { a.addClipFromAsset(42); }, {}},
        {"a negative asset index", [](AppController &a) { a.addClipFromAssetOnNewTrack(-1, 0); }, {}},
        {"a track out of range", [](AppController &a) { a.addClipFromAssetAt(Landscape, 2, 0); }, {}},
        {"a negative track", [](AppController &a) { a.addClipFromAssetAt(Landscape, -1, 0); }, {}},
        // The pictures were already asked for when the track turns out wrong.
        {"a track that does not take the kind", [](AppController &a) { a.addClipFromAssetAt(Sound, 0, 0); }, {Sound}},
        {"a picture on a video track", [](AppController &a) { a.addClipFromAssetAt(Picture, 0, 0); }, {Picture}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        assets.ensureMediaCalls.clear();
        // Created just before the call, so it hears nothing of the loading. No signal at all means
        // that neither the project, the selection nor a message was reported as changed.
        SignalRecorder rec(c.get());
        k.add(*c);
        EXPECT_EQ(c->project(), before);
        EXPECT_TRUE(rec.names().isEmpty());
        EXPECT_EQ(assets.ensureMediaCalls, k.mediaAsked);
    }

    // Without a media library there is nothing to add.
    auto bare = makeController();
    // The copied project still carries the asset records, so it is the absent library, not an
    // unknown asset, that stops these three calls.
    AppControllerTestAccess::loadProject(*bare, before);
    bare->addClipFromAsset(Landscape);
    bare->addClipFromAssetAt(Landscape, 0, 0);
    bare->addClipFromAssetOnNewTrack(Landscape, 0);
    EXPECT_EQ(bare->project(), before);
}

TEST_F(AddClips, OnANewTrackAlwaysMakesOneOnTop)
{
    // The music covers 0-4 s. Asking for 1.0 on that track falls inside it, so the sound is pushed
    // to 4 s.
    loadWithMedia(ProjectBuilder().track(TrackType::Audio).clip(0, 4, "music").track(TrackType::Video).build());
    const Project before = c->project();
    c->addClipFromAssetAt(Sound, 0, 1.0);
    const TimeUs onTrack = added().timelineStartUs;
    EXPECT_EQ(onTrack, 4000000); // past the music
    c->undo();

    // A matching track exists, yet a new one is made; the time is snapped to the music's end.
    c->addClipFromAssetOnNewTrack(Sound, 4.1);
    ASSERT_EQ(c->project().tracks.size(), 3);
    EXPECT_EQ(c->project().tracks.at(0).type, TrackType::Audio);
    EXPECT_EQ(c->selectedTrack(), 0);
    // 4.1 is 0.1 s from the music's end, within snapping reach. The new track holds nothing else,
    // so this also shows that clip ends on other tracks are snapping points.
    EXPECT_EQ(added().timelineStartUs, 4000000);
    // The new track takes index 0 and moves the old ones down by one; apart from that they must be
    // unchanged.
    EXPECT_EQ(c->project().tracks.mid(1), before.tracks);
    EXPECT_EQ(lastUndoText(), "Clip added on new track");
    c->undo();
    EXPECT_EQ(c->project(), before);
}

TEST_F(AddClips, TitlesShapesAndPicturesGetTheirTracksLengthsAndBoxes)
{
    // The font and the stickers must be in place before any case runs, because the adding
    // functions look them up in the catalogues.
    installEmojiFont();
    const QString stickers = installStickers();
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const TextStyle *subtitleStyle = findTextStylePreset("subtitle");
    // Fatal, since the presets are dereferenced later: star already while the table is being
    // built, the subtitle style inside a check.
    ASSERT_NE(subtitleStyle, nullptr);
    const ShapePreset *star = findShapePreset("star");
    ASSERT_NE(star, nullptr);

    struct Case {
        const char *name;
        Project project;
        std::function<void(AppController &)> add;
        int track;          // where it lands
        int trackCount;     // afterwards
        ClipType type;
        TimeUs length;
        Box box;
        const char *undoText;
        // Further checks for this case alone; may be null, and the loop tests for that before
        // calling it.
        std::function<void(const Clip &)> check;
    };
    const Project landscape = ProjectBuilder().track(TrackType::Video).clip(0, 1).build();
    const Project portrait = ProjectBuilder().canvas(1080, 1920, 30).track(TrackType::Video).build();
    // One shape track occupied from 0 to 1 s and a second, empty one, so that choosing the first
    // matching track can be told apart from honouring a track index.
    const Project withShapes =
        ProjectBuilder().track(TrackType::Video).track(TrackType::Shape).clip(0, 1).track(TrackType::Shape).build();
    const Project withTitles = ProjectBuilder()
                                   .track(TrackType::Video).track(TrackType::Text).clip(0, 1)
                                   .track(TrackType::Subtitle).build();
    // The boxes follow the canvas. Emoji and stickers are 270 square, a quarter of the shorter
    // side on both canvases. The plain shape has ratio 1.6: at 0.3 of the height it is 518.4x324
    // on 1920x1080. On 1080x1920 that rule would give 921.6x576, so the width stops at 648, 0.6 of
    // the canvas, and the height becomes 405. A title is 324 high and centred: (1080 - 324) / 2 =
    // 378.
    const Case cases[] = {
        {"an emoji on a new shape track on top", landscape, [&](AppController &a) { a.addEmojiClip(smile, "grin", 2); },
         0, 2, ClipType::Image, 5000000, {0, 0, 270, 270}, "Emoji added",
         [&](const Clip &clip) {
             EXPECT_EQ(clip.name, "grin");
             EXPECT_EQ(clip.emoji, smile);
             EXPECT_EQ(clip.path, EmojiCatalog::imagePath(smile));
             // The drawn picture is 160 pixels square, whatever the size of the box it is shown
             // in.
             EXPECT_EQ(QImage(clip.path).size(), QSize(160, 160));
             EXPECT_EQ(clip.thumbnailPath, clip.path);
             EXPECT_EQ(clip.filmstripPath, clip.path);
             EXPECT_EQ(clip.timelineStartUs, 2000000);
         }},
        {"an emoji without a name is named by itself", withShapes,
         [&](AppController &a) { a.addEmojiClip(smile, "", -1); }, 1, 3, ClipType::Image, 5000000, {0, 0, 270, 270},
         "Emoji added", [&](const Clip &clip) {
             EXPECT_EQ(clip.name, smile);
             // A time of -1 means the playhead, here 0.5 s. That lies inside the shape covering
             // 0-1 s, so the emoji starts at 1 s.
             EXPECT_EQ(clip.timelineStartUs, 1000000); // after the shape at the playhead
         }},
        {"a sticker by its label", portrait, [](AppController &a) { a.addStickerClip("pack/star", 0); }, 0, 2,
         ClipType::Image, 5000000, {0, 0, 270, 270}, "Sticker added",
         [&](const Clip &clip) {
             EXPECT_EQ(clip.name, "Star");
             EXPECT_TRUE(clip.emoji.isEmpty());
             EXPECT_EQ(clip.path, stickers + "/star.png");
             EXPECT_EQ(clip.thumbnailPath, clip.path);
         }},
        {"a sticker without a label by its id", landscape, [](AppController &a) { a.addStickerClip("pack/plain", 0); },
         0, 2, ClipType::Image, 5000000, {0, 0, 270, 270}, "Sticker added",
         [](const Clip &clip) { EXPECT_EQ(clip.name, "pack/plain"); }},
        {"a shape no preset names", landscape, [](AppController &a) { a.addShapeClip("zigzag", 0); }, 0, 2,
         ClipType::Shape, 5000000, {0, 0, 518.4, 324}, "Shape added",
         [](const Clip &clip) {
             // An unknown preset name is no refusal: the clip becomes a rectangle with the default
             // style, and the name asked for is not kept.
             EXPECT_EQ(clip.name, "rectangle");
             EXPECT_EQ(clip.shapeStyle, ShapeStyle());
         }},
        {"the same shape limited by a narrow canvas", portrait, [](AppController &a) { a.addShapeClip("zigzag", 0); },
         0, 2, ClipType::Shape, 5000000, {0, 0, 648, 405}, "Shape added", nullptr},
        {"another preset", landscape, [](AppController &a) { a.addShapeClip("heart", 0); }, 0, 2, ClipType::Shape,
         5000000, {0, 0, 324 * findShapePreset("heart")->aspect, 324}, "Shape added",
         [](const Clip &clip) {
             EXPECT_EQ(clip.shapeStyle, findShapePreset("heart")->style);
             EXPECT_EQ(clip.name, "Heart");
         }},
        {"a preset with its style, name and ratio on the first shape track", withShapes,
         [](AppController &a) { a.addShapeClipAt("star", -1, 3); }, 1, 3, ClipType::Shape, 5000000,
         {0, 0, 324 * star->aspect, 324}, "Shape added",
         [&](const Clip &clip) {
             EXPECT_EQ(clip.shapeStyle, star->style);
             EXPECT_EQ(clip.name, star->name);
             // Track -1 leaves the choice to the controller, which takes the first shape track; 3
             // s is free there, so the time is kept.
             EXPECT_EQ(clip.timelineStartUs, 3000000);
         }},
        {"on the shape track named", withShapes, [](AppController &a) { a.addShapeClipAt("star", 2, 0); }, 2, 3,
         ClipType::Shape, 5000000, {0, 0, 324 * star->aspect, 324}, "Shape added", nullptr},
        {"a track that takes no shapes is no refusal", withShapes,
         [](AppController &a) { a.addShapeClipAt("star", 0, 0); }, 1, 3, ClipType::Shape, 5000000,
         {0, 0, 324 * star->aspect, 324}, "Shape added", nullptr},
        {"a title spans the canvas", landscape, [](AppController &a) { a.addTextClip("  Hello  ", 1); }, 0, 2,
         ClipType::Text, 5000000, {0, 378, 1920, 324}, "Text clip added",
         [](const Clip &clip) {
             // Surrounding blanks are cut from the text before it is stored, and the name is taken
             // from the cut text.
             EXPECT_EQ(clip.textContent, "Hello");
             EXPECT_EQ(clip.name, "Hello");
             EXPECT_EQ(clip.textStyle, TextStyle());
         }},
        {"a long title is named by its first 32 characters", withTitles,
         [](AppController &a) { a.addTextClip("The quick brown fox jumps over the lazy dog", 1); }, 1, 3,
         ClipType::Text, 5000000, {0, 378, 1920, 324}, "Text clip added",
         [](const Clip &clip) {
             EXPECT_EQ(clip.name, "The quick brown fox jumps over t");
             // Only the name is shortened; the text shown on the canvas keeps its full length.
             EXPECT_EQ(clip.textContent, "The quick brown fox jumps over the lazy dog");
         }},
        {"subtitles on their own track", landscape, [](AppController &a) { a.addSubtitleClip(0); }, 0, 2,
         ClipType::Subtitle, 30000000, {0, 842.4, 1920, 194.4}, "Subtitle clip added",
         [&](const Clip &clip) {
             EXPECT_EQ(clip.name, "Subtitles");
             EXPECT_TRUE(clip.subtitleCues.isEmpty());
             // Unlike a title, which starts with the default TextStyle, subtitles start with the
             // style of the "subtitle" preset.
             EXPECT_EQ(clip.textStyle, *subtitleStyle);
         }},
        {"subtitles on the first subtitle track", withTitles, [](AppController &a) { a.addSubtitleClip(0); }, 2, 3,
         ClipType::Subtitle, 30000000, {0, 842.4, 1920, 194.4}, "Subtitle clip added", nullptr},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        AppControllerTestAccess::loadProject(*c, k.project);
        // Inside the first second, so that cases adding at the playhead meet the existing 0-1 s
        // clip, and far enough from 0 and 1 not to act as a snapping point for them.
        c->setPlayheadSeconds(0.5);
        k.add(*c);
        ASSERT_EQ(c->project().tracks.size(), k.trackCount);
        ASSERT_EQ(c->selectedTrack(), k.track);
        // At the end of the track's list: the first clip of a new track.
        const bool newTrack = k.trackCount > k.project.tracks.size();
        // Clips added to an existing track start at or after the end of those already there, so
        // the new index equals the old count. For a new track the old project has no matching
        // entry: index k.track there is a different track.
        EXPECT_EQ(c->selectedClip(), newTrack ? 0 : k.project.tracks.at(k.track).clips.size());
        const Clip &clip = added();
        EXPECT_EQ(clip.type, k.type);
        EXPECT_EQ(trackTypeForClipType(clip.type), c->project().tracks.at(k.track).type);
        EXPECT_EQ(clip.timelineDurationUs, k.length);
        EXPECT_EQ(clip.srcInUs, 0);
        EXPECT_EQ(clip.srcOutUs, k.length);
        EXPECT_FALSE(QUuid::fromString(clip.id).isNull());
        expectBox(clip, k.box);
        EXPECT_EQ(lastUndoText(), k.undoText);
        EXPECT_TRUE(c->lastMessage().isEmpty());
        if (k.check)
            k.check(clip);
        c->undo();
        EXPECT_EQ(c->project(), k.project);
    }
}

TEST_F(AddClips, AnEmojiTheFontCannotDrawIsRefusedWithItsMessage)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).build());
    const Project before = c->project();
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // No emoji font at all, then a font without that emoji.
    EmojiCatalog::reload({tempPath("no-fonts")});
    c->addEmojiClip(smile, "grin", 0);
    EXPECT_EQ(c->lastMessage(), "Install the emoji sticker pack to add emoji");
    EXPECT_EQ(c->project(), before);
    // A refused emoji must not leave an empty step that the user could undo.
    EXPECT_FALSE(c->undoAvailable());
    // Both refusals use the same text, so the message is emptied in between; otherwise the first
    // one would satisfy the second check.
    AppControllerTestAccess::refuse(*c, QString());
    installEmojiFont();
    // Now the font is there, but an empty string gives it nothing to draw.
    c->addEmojiClip(QString(), "", 0);
    EXPECT_EQ(c->lastMessage(), "Install the emoji sticker pack to add emoji");
    EXPECT_EQ(c->project(), before);

    // An unknown sticker id says nothing.
    installStickers();
    // Clears the message before the recorder exists, so that this call cannot show up among the
    // recorded signals.
    AppControllerTestAccess::refuse(*c, QString());
    SignalRecorder rec(c.get());
    c->addStickerClip("pack/none", 0);
    // The sticker exists, but an id without its pack does not find it.
    c->addStickerClip("star", 0);
    EXPECT_TRUE(rec.names().isEmpty());
    EXPECT_EQ(c->project(), before);
}

TEST_F(AddClips, AStandInTitleOpensForTypingWhereThePlayheadShowsIt)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 20).build());
    // Counts requests to open the editor on the canvas; its two arguments are the track and the
    // clip to edit.
    QSignalSpy inline_(c.get(), &AppController::inlineTextEditRequested);
    struct Case {
        const char *name;
        QString text;
        double at;
        double playhead;
        bool requested;
        double playheadAfter;
    };
    // The title lasts 5 s, so one placed at 10 is visible from 10 to 15 s. A playhead at 3 lies
    // outside and jumps to 10; at 12 it already shows the title and is left alone.
    const Case cases[] = {
        {"blanks at the playhead", "   \t", -1, 3.0, true, 3.0},
        {"empty text placed away from the playhead moves it to the start", "", 10, 3.0, true, 10.0},
        {"the playhead already inside the new clip stays", "", 10, 12.0, true, 12.0},
        {"real text asks for nothing", "Hi", 10, 3.0, false, 3.0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The spy collects across cases, so without this the count and the first entry read below
        // would belong to earlier ones.
        inline_.clear();
        c->setPlayheadSeconds(k.playhead);
        c->addTextClip(k.text, k.at);
        const Clip &clip = added();
        EXPECT_EQ(clip.textContent, k.requested ? "Your text here" : k.text);
        EXPECT_EQ(c->playheadSeconds(), k.playheadAfter);
        ASSERT_EQ(inline_.count(), k.requested ? 1 : 0);
        if (k.requested) {
            EXPECT_EQ(inline_.at(0).at(0).toInt(), c->selectedTrack());
            EXPECT_EQ(inline_.at(0).at(1).toInt(), c->selectedClip());
        }
        c->undo();
    }
}

TEST_F(AddClips, UndoTakesAwayTheTrackMadeForTheClip)
{
    AppControllerTestAccess::loadProject(*c, ProjectBuilder().track(TrackType::Video).clip(0, 3).build());
    const Project before = c->project();
    // Starts with the video clip selected, on the very index the new title track will take over
    // when it is inserted on top.
    c->selectClip(0, 0);
    c->addTextClip("Title", 0);
    ASSERT_EQ(c->project().tracks.size(), 2);
    EXPECT_EQ(c->project().tracks.at(0).type, TrackType::Text);
    c->undo();
    EXPECT_EQ(c->project(), before);
    // Loading and selecting are not undo steps, so making the track and adding the title must have
    // been a single one.
    EXPECT_FALSE(c->undoAvailable());
    c->redo();
    // Redo has to bring back the track together with its clip. The count is fatal because the next
    // checks index into that track.
    ASSERT_EQ(c->project().tracks.size(), 2);
    EXPECT_EQ(c->project().tracks.at(0).clips.at(0).textContent, "Title");
}

} // namespace
