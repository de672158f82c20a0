// Shape styles as the shape inspector reads and writes them, the built-in shape rows and their
// outlines, and the sticker rows of installed packs.
#include "controller/controllerharness.h"

#include "graphics/stickercatalog.h"
#include "model/shapepresets.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaType>
#include <QRegularExpression>
#include <QSignalSpy>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Track 0 holds a shape clip named "box" and a text clip, track 1 a video clip.
class Shapes : public ControllerTest {
protected:
    // Runs before each test, so every test starts from the same three clips: (0, 0) is the shape,
    // (0, 1) the text and (1, 0) the video. The base SetUp goes first because makeController and
    // the later helpers belong to it. The shape clip is given no style, so it carries the default
    // ShapeStyle that several tests compare against.
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                     .track(TrackType::Shape)
                                                     .clip(0, 4, ClipType::Shape, "box")
                                                     .clip(4, 4, ClipType::Text, "words")
                                                     .track(TrackType::Video)
                                                     .clip(0, 4, "shot")
                                                     .build());
    }

    // The sticker catalog is reloaded through a static call and outlives the controller, so packs
    // written by one test would still be listed in the next. Pointing it at a folder that holds no
    // packs empties it. This happens before the base TearDown because tempPath comes from the base
    // fixture.
    void TearDown() override
    {
        StickerCatalog::reload({tempPath("no-stickers")});
        ControllerTest::TearDown();
    }

    // Looks the clip up anew at each call, so it follows edits, undo and a freshly loaded project.
    // Don't keep the reference across any of those.
    const Clip &shape() const { return c->project().tracks.at(0).clips.at(0); }
    // The count includes steps that were undone and still wait for a redo, so an undo alone
    // doesn't lower it.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }

    std::unique_ptr<AppController> c;
};

TEST_F(Shapes, TheDescriptorHasEveryFieldOfTheStyle)
{
    const QVariantMap map = c->clipAt(0, 0).value("shapeStyle").toMap();
    // These are the values of a default style. Colours are text with the alpha first, so
    // "#ff00b4ff" is an opaque colour. The literal types matter as well: points is an int, and the
    // other numbers are doubles even where they are whole, such as 90.0.
    const QVariantMap want{
        {"kind", "rectangle"},       {"fillKind", "solid"},       {"fill", "#ff00b4ff"},     {"fillSecondary", "#ff7a00ff"},
        {"gradientAngle", 90.0},     {"stroke", "#ffffffff"},     {"strokeWidth", 4.0},      {"strokeStyle", "solid"},
        {"cornerRadius", 0.0},       {"points", 5},               {"innerRatio", 0.5},       {"headSize", 0.4},
        {"thickness", 0.4},          {"tailX", 0.25},             {"tailSize", 0.2},
    };
    // Comparing whole maps also catches a key that was added or dropped.
    EXPECT_EQ(map, want);
    // QVariant compares numbers by value across types, so an int 4 would equal the expected 4.0
    // above. Comparing the meta types as well pins down what the reader of the map receives.
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        EXPECT_EQ(map.value(it.key()).metaType(), it.value().metaType()) << it.key().toStdString();
}

// Runs each patch against a fresh copy of one start style and compares the whole style afterwards.
// That checks both the patched field and that the fields the patch leaves out keep their values.
TEST_F(Shapes, EachKeyOfAPatchIsReadAsItsTableSays)
{
    struct Case {
        const char *name;
        QVariantMap patch;
        std::function<void(ShapeStyle &)> expect; // applied to the style before the patch
        // The name the clip should have afterwards: a preset's label when the patch names a
        // preset, otherwise the "box" it started with.
        const char *clipName;
    };
    // Numbers outside a field's range are moved to its nearest end: 2 points become 3 and 100
    // become 60. The gradient angle has no such range and isn't wrapped either, so -725.5 stays as
    // it is. A word outside a table gives a fixed fallback, not the previous value: the fill kind
    // "gradient" yields Solid although the start style is Linear.
    const Case cases[] = {
        {"too few points", {{"points", 2}}, [](ShapeStyle &s) { s.points = 3; }, "box"},
        {"too many points", {{"points", 100}}, [](ShapeStyle &s) { s.points = 60; }, "box"},
        {"a negative stroke", {{"strokeWidth", -1}}, [](ShapeStyle &s) { s.strokeWidth = 0; }, "box"},
        {"a very wide stroke", {{"strokeWidth", 500}}, [](ShapeStyle &s) { s.strokeWidth = 200; }, "box"},
        {"a huge corner radius", {{"cornerRadius", 5000}}, [](ShapeStyle &s) { s.cornerRadius = 2000; }, "box"},
        {"a negative corner radius", {{"cornerRadius", -5}}, [](ShapeStyle &s) { s.cornerRadius = 0; }, "box"},
        {"inner ratio at the top", {{"innerRatio", 1}}, [](ShapeStyle &s) { s.innerRatio = 0.95; }, "box"},
        {"inner ratio at the bottom", {{"innerRatio", 0}}, [](ShapeStyle &s) { s.innerRatio = 0.05; }, "box"},
        {"no arrow head", {{"headSize", 0}}, [](ShapeStyle &s) { s.headSize = 0.05; }, "box"},
        {"a head larger than the box", {{"headSize", 1.5}}, [](ShapeStyle &s) { s.headSize = 0.9; }, "box"},
        {"a thick shaft", {{"thickness", 2}}, [](ShapeStyle &s) { s.thickness = 1.0; }, "box"},
        {"a tail at the left edge", {{"tailX", 0}}, [](ShapeStyle &s) { s.tailX = 0.08; }, "box"},
        {"a tail at the right edge", {{"tailX", 1}}, [](ShapeStyle &s) { s.tailX = 0.92; }, "box"},
        {"a large tail", {{"tailSize", 0.9}}, [](ShapeStyle &s) { s.tailSize = 0.5; }, "box"},
        {"a small tail", {{"tailSize", 0.01}}, [](ShapeStyle &s) { s.tailSize = 0.05; }, "box"},
        {"any gradient angle", {{"gradientAngle", -725.5}}, [](ShapeStyle &s) { s.gradientAngle = -725.5; }, "box"},
        {"a fill kind outside the table", {{"fillKind", "gradient"}}, [](ShapeStyle &s) { s.fillKind = ShapeFillKind::Solid; },
         "box"},
        {"a radial fill", {{"fillKind", "radial"}}, [](ShapeStyle &s) { s.fillKind = ShapeFillKind::Radial; }, "box"},
        {"a stroke style outside the table", {{"strokeStyle", "dotted"}},
         [](ShapeStyle &s) { s.strokeStyle = ShapeStrokeStyle::Solid; }, "box"},
        {"dash-dot strokes", {{"strokeStyle", "dashdot"}}, [](ShapeStyle &s) { s.strokeStyle = ShapeStrokeStyle::DashDot; },
         "box"},
        {"colours in any form", {{"fill", "#80ff0000"}, {"fillSecondary", "teal"}, {"stroke", "#0f0"}},
         [](ShapeStyle &s) {
             // Alpha comes first in the eight-digit form: 80 hex is 128, followed by ff, 00, 00
             // for red.
             s.fill = QColor(255, 0, 0, 128);
             // The named colour teal is half green and half blue with no red.
             s.fillSecondary = QColor(0, 128, 128);
             // In the three-digit form each digit is doubled, so "#0f0" reads as 00ff00.
             s.stroke = QColor(0, 255, 0);
         },
         "box"},
        {"a preset id names the clip after the preset", {{"kind", "circle"}},
         [](ShapeStyle &s) { s.kind = ShapeKind::Ellipse; }, "Circle"},
        {"a kind that is also a preset id", {{"kind", "star"}}, [](ShapeStyle &s) { s.kind = ShapeKind::Star; }, "Star"},
        {"the rounded bubble", {{"kind", "speech-bubble-rect"}},
         [](ShapeStyle &s) { s.kind = ShapeKind::SpeechBubbleRect; }, "Rounded bubble"},
        {"an unknown kind draws a rectangle and keeps the name", {{"kind", "blob"}},
         [](ShapeStyle &s) { s.kind = ShapeKind::Rectangle; }, "box"},
        {"kind names are case-sensitive", {{"kind", "Heart"}}, [](ShapeStyle &s) { s.kind = ShapeKind::Rectangle; }, "box"},
        {"values that are no numbers", {{"points", "many"}, {"strokeWidth", "thick"}},
         [](ShapeStyle &s) {
             // Text that holds no number converts to 0, and the range is applied after that: 0
             // points are raised to 3, while a stroke width of 0 is within its range and stays.
             s.points = 3;
             s.strokeWidth = 0;
         },
         "box"},
        {"an empty patch", {}, [](ShapeStyle &) {}, "box"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A style whose every value differs from what the cases write.
        ShapeStyle start = findShapePreset("burst")->style;
        // The numbers from here on lie inside the ranges the cases test, not on their ends. A
        // patch that was ignored therefore leaves a value that differs from the expected one.
        start.points = 12;
        start.strokeWidth = 7;
        start.cornerRadius = 30;
        start.innerRatio = 0.3;
        start.headSize = 0.3;
        start.thickness = 0.3;
        start.tailX = 0.5;
        start.tailSize = 0.3;
        // Neither Linear here nor Dash below is a fallback or a value written by a case, so a
        // fallback to Solid shows as a change.
        start.fillKind = ShapeFillKind::Linear;
        start.strokeStyle = ShapeStrokeStyle::Dash;
        // A copy, edited outside the controller and then loaded whole, so preparing the style
        // leaves no undo step of its own.
        Project p = c->project();
        p.tracks[0].clips[0].shapeStyle = start;
        // An earlier case may have renamed the clip, for example to "Circle", so the name is put
        // back for those that expect it unchanged.
        p.tracks[0].clips[0].name = "box";
        // Loading also empties the undo stack, which is why each case can expect exactly one step
        // below.
        AppControllerTestAccess::loadProject(*c, p);
        c->setShapeStyle(0, 0, k.patch);
        ShapeStyle want = start;
        k.expect(want);
        EXPECT_EQ(shape().shapeStyle, want);
        EXPECT_EQ(shape().name, k.clipName);
        // This holds for the empty patch too: a call that changes nothing is still recorded as a
        // step.
        EXPECT_EQ(steps(), 1);
        EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Shape style changed");
    }
}

// The kind, the fill and the name derived from the kind change in one call, so a single undo must
// bring back all three.
TEST_F(Shapes, AStyleChangeIsOneUndoStepWithTheName)
{
    c->setShapeStyle(0, 0, {{"kind", "heart"}, {"fill", "#ff336699"}});
    EXPECT_EQ(shape().name, "Heart");
    // The colour comes back as the same alpha-first text that was written, so a value read from
    // the map can be passed in again.
    EXPECT_EQ(c->clipAt(0, 0).value("shapeStyle").toMap().value("fill"), "#ff336699");
    c->undo();
    EXPECT_EQ(shape().name, "box");
    EXPECT_EQ(shape().shapeStyle, ShapeStyle());
    c->redo();
    EXPECT_EQ(shape().shapeStyle.kind, ShapeKind::Heart);
}

// Between beginPreviewDrag and commitPreviewDrag, setShapeStyle changes the project at once but
// records nothing. The commit then makes one step out of the whole gesture, and a cancel drops it.
TEST_F(Shapes, ASliderDragInAGestureIsOneStepAndACancelPutsTheStyleBack)
{
    QSignalSpy changed(c.get(), &AppController::tracksChanged);
    c->beginPreviewDrag("Shape style changed");
    c->setShapeStyle(0, 0, {{"innerRatio", 0.3}});
    c->setShapeStyle(0, 0, {{"innerRatio", 0.2}, {"kind", "star"}});
    // Live: the clip's map shows each change while nothing is recorded yet.
    EXPECT_EQ(steps(), 0);
    // One signal for each setShapeStyle call. The spy was attached before the gesture began, so
    // this also shows that beginning it emits none.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(c->clipAt(0, 0).value("shapeStyle").toMap().value("innerRatio"), 0.2);
    c->commitPreviewDrag();
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(AppControllerTestAccess::undoStack(*c).text(0), "Shape style changed");
    EXPECT_DOUBLE_EQ(shape().shapeStyle.innerRatio, 0.2);
    EXPECT_EQ(shape().name, "Star");
    // One undo goes back to the style before the gesture, not to the 0.3 in the middle of it, and
    // takes the name "Star" back with it.
    c->undo();
    EXPECT_EQ(shape().shapeStyle, ShapeStyle());
    EXPECT_EQ(shape().name, "box");

    c->beginPreviewDrag("Shape style changed");
    c->setShapeStyle(0, 0, {{"headSize", 0.7}});
    c->cancelPreviewDrag();
    EXPECT_EQ(shape().shapeStyle, ShapeStyle());
    // The one step is the first drag, undone above but still on the stack. The cancelled drag adds
    // none.
    EXPECT_EQ(steps(), 1);
}

TEST_F(Shapes, OnlyShapeClipsAreStyled)
{
    const Project before = c->project();
    // In order: the text clip, the video clip, a track past the end, a negative track, a clip past
    // the end and a negative clip. The first pair is spelled out because it gives the list its
    // element type, which the bare braces after it can't do.
    for (const auto &[track, clip] : {std::pair{0, 1}, {1, 0}, {2, 0}, {-1, 0}, {0, 2}, {0, -1}})
        c->setShapeStyle(track, clip, {{"points", 9}, {"kind", "circle"}});
    // The saved project is a full copy, so this covers every clip and not only the one addressed.
    // The patch asks for a new kind as well, so a stray rename would show too.
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(steps(), 0);
}

TEST_F(Shapes, TheBuiltInRowsListEveryPresetInOrder)
{
    const QVariantList categories = c->builtinShapeCategories();
    EXPECT_EQ(categories, (QVariantList{QVariantMap{{"id", "basic"}, {"label", "Basic"}},
                                        QVariantMap{{"id", "arrows"}, {"label", "Arrows"}},
                                        QVariantMap{{"id", "bubbles"}, {"label", "Bubbles"}},
                                        QVariantMap{{"id", "fun"}, {"label", "Fun"}}}));
    struct Row {
        const char *id;
        const char *label;
        const char *category;
        const char *kind;
    };
    // The order of the rows is part of what is checked. The kind equals the id in every row but
    // one: circle is a preset of the ellipse kind.
    const Row rows[] = {
        {"rectangle", "Rectangle", "basic", "rectangle"},
        {"rounded-rectangle", "Rounded rectangle", "basic", "rounded-rectangle"},
        {"square", "Square", "basic", "square"},
        {"ellipse", "Ellipse", "basic", "ellipse"},
        {"circle", "Circle", "basic", "ellipse"},
        {"triangle", "Triangle", "basic", "triangle"},
        {"right-triangle", "Right triangle", "basic", "right-triangle"},
        {"diamond", "Diamond", "basic", "diamond"},
        {"pentagon", "Pentagon", "basic", "pentagon"},
        {"hexagon", "Hexagon", "basic", "hexagon"},
        {"octagon", "Octagon", "basic", "octagon"},
        {"parallelogram", "Parallelogram", "basic", "parallelogram"},
        {"trapezoid", "Trapezoid", "basic", "trapezoid"},
        {"arrow", "Arrow", "arrows", "arrow"},
        {"double-arrow", "Double arrow", "arrows", "double-arrow"},
        {"block-arrow", "Block arrow", "arrows", "block-arrow"},
        {"curved-arrow", "Curved arrow", "arrows", "curved-arrow"},
        {"chevron", "Chevron", "arrows", "chevron"},
        {"speech-bubble", "Speech bubble", "bubbles", "speech-bubble"},
        {"speech-bubble-rect", "Rounded bubble", "bubbles", "speech-bubble-rect"},
        {"thought-bubble", "Thought bubble", "bubbles", "thought-bubble"},
        {"callout", "Callout", "bubbles", "callout"},
        {"star", "Star", "fun", "star"},
        {"burst", "Burst", "fun", "burst"},
        {"lightning-bolt", "Lightning bolt", "fun", "lightning-bolt"},
        {"cloud", "Cloud", "fun", "cloud"},
        {"heart", "Heart", "fun", "heart"},
        {"cross", "Cross", "fun", "cross"},
        {"banner", "Banner", "fun", "banner"},
    };
    const QVariantList shapes = c->builtinShapes();
    // Stops the test on a difference, because the loop runs over the controller's rows and would
    // read past the end of this table if there were more of them.
    ASSERT_EQ(shapes.size(), int(std::size(rows)));
    for (qsizetype i = 0; i < shapes.size(); ++i) {
        const Row &r = rows[i];
        EXPECT_EQ(shapes.at(i).toMap(),
                  (QVariantMap{{"id", r.id}, {"label", r.label}, {"category", r.category}, {"kind", r.kind}}));
    }
}

// The smallest and largest x and y of the path's points.
QRectF pathBounds(const QString &path)
{
    // Works on a copy, since remove changes the string in place. With the command letters gone,
    // what is left is a flat list of x and y in turn. The control points of curves are in that
    // list too, so the bounds cover them as well as the points the curve passes through.
    const QStringList numbers =
        QString(path).remove(QRegularExpression("[MLC]")).split(' ', Qt::SkipEmptyParts);
    // A letter other than the three removed, such as a closing Z, would stay behind as an extra
    // entry and make the count odd.
    EXPECT_EQ(numbers.size() % 2, 0);
    // The limits start the wrong way round so that the first point replaces all four. A path
    // without points keeps them and gives a rectangle that matches no expected box.
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2) {
        const double x = numbers.at(i).toDouble();
        const double y = numbers.at(i + 1).toDouble();
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

TEST_F(Shapes, OutlinesFitTheViewBoxByTheirAspect)
{
    // The boxes come from fitting the preset's aspect into 100 by 100, centred, and then taking 3
    // off each side. For the rectangle at 1.6, the height is 100 / 1.6 = 62.5, from 18.75 to
    // 81.25, which leaves 21.75 to 78.25. For the bolt at 0.6, the width is 60, from 20 to 80,
    // which leaves 23 to 77.
    struct Case {
        const char *id;
        QRectF box;    // the preset's box in the view box
        bool fillsBox; // the outline reaches every side of it; else only its top and bottom
    };
    const Case cases[] = {
        {"arrow", QRectF(QPointF(3, 28), QPointF(97, 72)), true},           // twice as wide as high
        {"square", QRectF(QPointF(3, 3), QPointF(97, 97)), true},           // square
        {"rectangle", QRectF(QPointF(3, 21.75), QPointF(97, 78.25)), true}, // 1.6
        {"lightning-bolt", QRectF(QPointF(23, 3), QPointF(77, 97)), false}, // 0.6: narrower than high
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.id);
        const QRectF bounds = pathBounds(c->shapeSvgPath(k.id));
        // The path is written with three decimals, so rounding can move a coordinate by up to
        // 0.0005.
        EXPECT_NEAR(bounds.top(), k.box.top(), 0.0005);
        EXPECT_NEAR(bounds.bottom(), k.box.bottom(), 0.0005);
        if (k.fillsBox) {
            EXPECT_NEAR(bounds.left(), k.box.left(), 0.0005);
            EXPECT_NEAR(bounds.right(), k.box.right(), 0.0005);
        } else {
            // The bolt doesn't reach the sides of its box, so only staying inside and being
            // centred can be asked of it.
            EXPECT_GE(bounds.left(), k.box.left());
            EXPECT_LE(bounds.right(), k.box.right());
            EXPECT_NEAR(bounds.center().x(), 50.0, 0.0005);
        }
    }
    // An id that is neither a preset nor a kind draws a square-cornered rectangle.
    EXPECT_EQ(c->shapeSvgPath("no-such-shape"), "M 3.000 3.000 L 97.000 3.000 L 97.000 97.000 L 3.000 97.000 L 3.000 3.000");
    // An empty id is treated like an unknown one.
    EXPECT_EQ(c->shapeSvgPath(""), c->shapeSvgPath("no-such-shape"));
    // A kind name draws that kind with a square box; circle, a preset, draws an ellipse.
    EXPECT_GT(c->shapeSvgPath("circle").count('C'), 0);
    // pathBounds counts control points, so this also requires that none of the curves' control
    // points lies outside the box.
    EXPECT_EQ(pathBounds(c->shapeSvgPath("circle")), QRectF(QPointF(3, 3), QPointF(97, 97)));
}

TEST_F(Shapes, StickerRowsListTheInstalledPacksInOrder)
{
    // No pack at all: not even the one shipped beside the program.
    StickerCatalog::reload({tempPath("no-stickers")});
    // The controller was made in SetUp, before this reload, so the rows have to come from the
    // catalog as it is now and not from a list taken at construction.
    EXPECT_TRUE(c->builtinStickers().isEmpty());
    EXPECT_TRUE(c->builtinStickerCategories().isEmpty());

    // Two packs, the second first in order, both naming the category "fun".
    QImage picture(16, 16, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    picture.fill(Qt::red);
    // Writes one pack: a folder named after its id, with pack.json and a picture for each sticker
    // listed. A failed ASSERT in here returns from the lambda only.
    const auto writePack = [&](const QString &name, int order, const QJsonArray &categories, const QJsonArray &stickers) {
        const QString dir = tempPath("stickers/" + name);
        ASSERT_TRUE(QDir().mkpath(dir));
        // The pictures are named from the same list that goes into the JSON, so each entry has its
        // file. The suffix decides the image format.
        for (const QJsonValue &sticker : stickers)
            ASSERT_TRUE(picture.save(dir + "/" + sticker.toObject().value("file").toString()));
        // The file is closed when the lambda returns, so its contents are on disk before the
        // catalog is reloaded.
        QFile json(dir + "/pack.json");
        ASSERT_TRUE(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(QJsonObject{{"id", name},
                                             {"name", name},
                                             {"order", order},
                                             {"categories", categories},
                                             {"stickers", stickers}})
                       .toJson());
    };
    // Written before the other pack but with the higher order, so its rows must still come last.
    writePack("later", 2, QJsonArray{QJsonObject{{"id", "fun"}, {"label", "Later fun"}}},
              QJsonArray{QJsonObject{{"id", "cat"}, {"file", "cat.png"}, {"label", "Cat"}, {"category", "fun"}}});
    // The sticker of the second category stands first here, which shows that rows keep the pack's
    // own order and aren't grouped by category.
    writePack("first", 1,
              QJsonArray{QJsonObject{{"id", "fun"}, {"label", "Fun"}}, QJsonObject{{"id", "signs"}, {"label", "Signs"}}},
              QJsonArray{QJsonObject{{"id", "stop"}, {"file", "stop.png"}, {"label", "Stop"}, {"category", "signs"}},
                         QJsonObject{{"id", "wow"}, {"file", "wow.png"}, {"label", "Wow"}, {"category", "fun"}}});
    // Takes the parent folder: each folder inside it is a pack.
    StickerCatalog::reload({tempPath("stickers")});

    const QString first = QDir(tempPath("stickers/first")).absolutePath();
    const QString later = QDir(tempPath("stickers/later")).absolutePath();
    // An id is the pack's id, a slash and the sticker's own id, so two packs can use the same
    // sticker id. The path is absolute, built from the pack's folder and the file name.
    EXPECT_EQ(c->builtinStickers(),
              (QVariantList{QVariantMap{{"id", "first/stop"}, {"label", "Stop"}, {"category", "signs"}, {"path", first + "/stop.png"}},
                            QVariantMap{{"id", "first/wow"}, {"label", "Wow"}, {"category", "fun"}, {"path", first + "/wow.png"}},
                            QVariantMap{{"id", "later/cat"}, {"label", "Cat"}, {"category", "fun"}, {"path", later + "/cat.png"}}}));
    // The first pack to name a category gives its label.
    EXPECT_EQ(c->builtinStickerCategories(), (QVariantList{QVariantMap{{"id", "fun"}, {"label", "Fun"}},
                                                           QVariantMap{{"id", "signs"}, {"label", "Signs"}}}));

    // The rows are what adding a sticker searches.
    c->addStickerClip("later/cat", 0);
    // The new clip is found through the selection, which adding a sticker moves to it, so the test
    // doesn't depend on which track the clip lands on.
    const Clip &added = c->project().tracks.at(c->selectedTrack()).clips.at(c->selectedClip());
    EXPECT_EQ(added.name, "Cat");
    EXPECT_EQ(added.path, later + "/cat.png");
}

} // namespace
