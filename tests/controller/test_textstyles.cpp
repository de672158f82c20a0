// Text styles as the inspector reads and writes them: the descriptor of a style, every key of a
// patch with its clamp and fall-back, the preset link, the presets and their round trip, one undo
// step per call and the refusals.
#include "controller/controllerharness.h"

#include "model/textstylepresets.h"

#include <QMetaType>
#include <QtNumeric>

#include <functional>

using namespace tovel;
using namespace tovel::test;

namespace {

// Short names for Qt's meta type ids, so that the key tables below can give a value's type beside
// its key.
constexpr int kString = QMetaType::QString;
constexpr int kInt = QMetaType::Int;
constexpr int kDouble = QMetaType::Double;
constexpr int kBool = QMetaType::Bool;
constexpr int kMap = QMetaType::QVariantMap;

// Track 0 holds a text clip, track 1 a subtitle clip, then one clip of every other kind.
class TextStyles : public ControllerTest {
protected:
    // The base fixture is set up first, then the controller is made and loaded. Loading comes
    // last, so a test starts from an empty undo history; the refusals rely on that when they
    // expect 0 steps.
    void SetUp() override
    {
        ControllerTest::SetUp();
        c = makeController();
        // Track indices follow the order of the track() calls: 0 text, 1 subtitle, 2 video, 3
        // audio, 4 shape. The shape track holds two clips, the picture at index 0 and the box at
        // index 1. The tests address clips by these numbers, so a new track belongs at the end,
        // and even there it makes index 5 of the refusal table a real track.
        AppControllerTestAccess::loadProject(*c, ProjectBuilder()
                                                     .track(TrackType::Text)
                                                     .clip(0, 4, "title")
                                                     .track(TrackType::Subtitle)
                                                     .clip(0, 4, "cues")
                                                     .track(TrackType::Video)
                                                     .clip(0, 4, "shot")
                                                     .track(TrackType::Audio)
                                                     .clip(0, 4, "tone")
                                                     .track(TrackType::Shape)
                                                     .clip(0, 4, ClipType::Image, "picture")
                                                     .clip(4, 4, ClipType::Shape, "box")
                                                     .build());
    }

    // Reads the model directly, not through the descriptor that clipAt() gives, so the two can be
    // checked against each other. The result is a reference into the controller's project; call
    // this again after a change instead of keeping it.
    const TextStyle &style(int track = 0) const { return c->project().tracks.at(track).clips.at(0).textStyle; }
    // Counts the steps on the stack, including undone ones that can still be redone, so an undo
    // does not lower the number.
    int steps() { return AppControllerTestAccess::undoStack(*c).count(); }
    // Gives the text of the newest step on the stack, which is not the step the next undo would
    // take once something has been undone.
    QString lastUndoText()
    {
        QUndoStack &stack = AppControllerTestAccess::undoStack(*c);
        // With an empty stack the index would be -1, so that case gives an empty string instead.
        return stack.count() ? stack.text(stack.count() - 1) : QString();
    }

    std::unique_ptr<AppController> c;
};

TEST_F(TextStyles, TheDescriptorOfAStyleHasEveryKeyWithItsValue)
{
    const QVariantMap map = c->clipAt(0, 0).value("textStyle").toMap();
    // Each row pairs a key with the type its value has in the map. Sizes in whole pixels and the
    // weight are integers, the other measures are doubles. A key added to the descriptor needs its
    // row here.
    expectKeys(map, {{"packId", kString},          {"fontFamily", kString},      {"pixelSize", kInt},
                     {"fontWeight", kInt},         {"italic", kBool},            {"color", kString},
                     {"align", kString},           {"valign", kString},          {"wordWrap", kBool},
                     {"lineHeight", kDouble},      {"letterSpacing", kDouble},   {"outlineWidth", kDouble},
                     {"outlineColor", kString},    {"shadowEnabled", kBool},     {"shadowOffsetX", kDouble},
                     {"shadowOffsetY", kDouble},   {"shadowBlur", kDouble},      {"shadowOpacity", kDouble},
                     {"shadowColor", kString},     {"glowEnabled", kBool},       {"glowColor", kString},
                     {"glowRadius", kDouble},      {"glowOpacity", kDouble},     {"boxEnabled", kBool},
                     {"boxColor", kString},        {"boxPadding", kDouble},      {"boxRadius", kDouble},
                     {"wordHighlight", kMap},      {"underlineEnabled", kBool},  {"underlineColor", kString},
                     {"underlineWidth", kDouble},  {"underlineOffset", kDouble}, {"accent", kMap},
                     {"animIn", kMap},             {"animOut", kMap}});
    // The nested groups are maps of their own and are checked one by one, because the table above
    // only says that their value is a map.
    expectKeys(map.value("wordHighlight").toMap(),
               {{"enabled", kBool}, {"color", kString}, {"padding", kDouble}, {"radius", kDouble}});
    const QVariantMap accent = map.value("accent").toMap();
    expectKeys(accent, {{"rule", kString},
                        {"n", kInt},
                        {"phase", kInt},
                        {"colorEnabled", kBool},
                        {"color", kString},
                        {"sizeScale", kDouble},
                        {"outlineEnabled", kBool},
                        {"outlineWidth", kDouble},
                        {"outlineColor", kString},
                        {"highlight", kMap}});
    // The accent carries a highlight group with the same four keys and types as the style's own
    // word highlight.
    expectKeys(accent.value("highlight").toMap(),
               {{"enabled", kBool}, {"color", kString}, {"padding", kDouble}, {"radius", kDouble}});
    // Entrance and exit share one layout, so a single table serves both.
    for (const char *key : {"animIn", "animOut"}) {
        expectKeys(map.value(key).toMap(), {{"kind", kString},
                                            {"duration", kDouble},
                                            {"ease", kString},
                                            {"unit", kString},
                                            {"stagger", kDouble},
                                            {"order", kString}});
    }

    // The default style's values: colours as #aarrggbb, enumerations by name, times in seconds.
    EXPECT_EQ(map.value("fontFamily"), "Inter");
    EXPECT_EQ(map.value("pixelSize"), 64);
    EXPECT_EQ(map.value("color"), "#ffffffff");
    // The alpha comes first: 0x80 is 128 of 255, so this is black at about half opacity.
    EXPECT_EQ(map.value("boxColor"), "#80000000");
    EXPECT_EQ(map.value("underlineColor"), "#ffe62828");
    EXPECT_EQ(map.value("align"), "center");
    EXPECT_EQ(map.value("valign"), "middle");
    EXPECT_EQ(map.value("lineHeight"), 1.2);
    EXPECT_EQ(accent.value("rule"), "none");
    EXPECT_EQ(accent.value("color"), "#ffffd640");
    EXPECT_EQ(accent.value("n"), 2);
    const QVariantMap animIn = map.value("animIn").toMap();
    EXPECT_EQ(animIn.value("kind"), "none");
    // The model keeps this as whole microseconds in durationUs; 400000 of them are shown as 0.4.
    EXPECT_EQ(animIn.value("duration"), 0.4);
    EXPECT_EQ(animIn.value("ease"), "easeOut");
    EXPECT_EQ(animIn.value("unit"), "block");
    EXPECT_EQ(animIn.value("stagger"), 0.06);
    EXPECT_EQ(animIn.value("order"), "forward");
}

// Each row sends one patch to a clip with a known style and states the fields that may differ
// afterwards. Since whole styles are compared, a row also proves that the fields it does not
// mention stayed as they were.
TEST_F(TextStyles, EachKeyOfAPatchIsReadAsItsTableSays)
{
    struct Case {
        const char *name;
        QVariantMap patch;
        std::function<void(TextStyle &)> expect; // applied to the style before the patch
    };
    const QVariantMap empty;
    // A number outside its range moves to the nearer end: a pixel size of 4 becomes 8 and 1000
    // becomes 800. Text that is no number counts as 0 and is then clamped, so "big" also ends at
    // 8. Measures with only a lower bound stop at 0 and stay as large as given. An unknown name or
    // an unreadable colour does not keep the old value but writes a fall-back.
    const Case cases[] = {
        {"a font family unchanged", {{"fontFamily", " Odd  Name "}}, [](TextStyle &s) { s.fontFamily = " Odd  Name "; }},
        {"pixel size below the range", {{"pixelSize", 4}}, [](TextStyle &s) { s.pixelSize = 8; }},
        {"pixel size above the range", {{"pixelSize", 1000}}, [](TextStyle &s) { s.pixelSize = 800; }},
        {"pixel size that is no number", {{"pixelSize", "big"}}, [](TextStyle &s) { s.pixelSize = 8; }},
        {"font weight below the range", {{"fontWeight", 50}}, [](TextStyle &s) { s.fontWeight = 100; }},
        {"font weight above the range", {{"fontWeight", 1200}}, [](TextStyle &s) { s.fontWeight = 900; }},
        {"italic", {{"italic", true}}, [](TextStyle &s) { s.italic = true; }},
        {"line height above", {{"lineHeight", 10}}, [](TextStyle &s) { s.lineHeight = 4.0; }},
        {"line height below", {{"lineHeight", 0.1}}, [](TextStyle &s) { s.lineHeight = 0.5; }},
        {"letter spacing not clamped", {{"letterSpacing", -37.5}}, [](TextStyle &s) { s.letterSpacing = -37.5; }},
        {"outline width at least 0", {{"outlineWidth", -3}}, [](TextStyle &s) { s.outlineWidth = 0; }},
        {"outline width kept large", {{"outlineWidth", 900}}, [](TextStyle &s) { s.outlineWidth = 900; }},
        {"shadow offsets not clamped", {{"shadowOffsetX", -500}, {"shadowOffsetY", 1e6}},
         [](TextStyle &s) {
             // Offsets have no range, so a large negative and a large positive value both arrive
             // unchanged.
             s.shadowOffsetX = -500;
             s.shadowOffsetY = 1e6;
         }},
        {"shadow blur at least 0", {{"shadowBlur", -1}}, [](TextStyle &s) { s.shadowBlur = 0; }},
        {"shadow opacity above 1", {{"shadowOpacity", 1.7}}, [](TextStyle &s) { s.shadowOpacity = 1.0; }},
        {"shadow switched on", {{"shadowEnabled", true}}, [](TextStyle &s) { s.shadowEnabled = true; }},
        {"glow radius at least 0", {{"glowRadius", -4}}, [](TextStyle &s) { s.glowRadius = 0; }},
        {"glow opacity below 0", {{"glowOpacity", -0.2}}, [](TextStyle &s) { s.glowOpacity = 0; }},
        {"box padding and radius at least 0", {{"boxPadding", -2}, {"boxRadius", -9}},
         [](TextStyle &s) {
             s.boxPadding = 0;
             s.boxRadius = 0;
         }},
        {"underline width at least 0, offset free", {{"underlineWidth", -1}, {"underlineOffset", -8}},
         [](TextStyle &s) {
             // The two underline numbers differ in their rule: a width of -1 is raised to 0, while
             // an offset of -8 is a valid position and is kept.
             s.underlineWidth = 0;
             s.underlineOffset = -8;
         }},
        {"a name outside the table", {{"align", "justify"}}, [](TextStyle &s) { s.align = TextAlign::center; }},
        {"names are case-sensitive", {{"align", "left"}, {"valign", "Top"}},
         [](TextStyle &s) {
             // "left" matches its table entry exactly. "Top" does not match "top" and gives the
             // fall-back, middle; the good key beside it is still applied.
             s.align = TextAlign::left;
             s.valign = TextVAlign::middle;
         }},
        {"valign bottom and no wrap", {{"valign", "bottom"}, {"wordWrap", false}},
         [](TextStyle &s) {
             s.valign = TextVAlign::bottom;
             s.wordWrap = false;
         }},
        {"a half-transparent colour", {{"color", "#80ff0000"}}, [](TextStyle &s) { s.color = QColor(255, 0, 0, 128); }},
        {"a short colour", {{"outlineColor", "#f00"}}, [](TextStyle &s) { s.outlineColor = QColor(255, 0, 0); }},
        {"a colour name", {{"glowColor", "navy"}}, [](TextStyle &s) { s.glowColor = QColor(0, 0, 128); }},
        {"text that is no colour", {{"shadowColor", "sunset"}}, [](TextStyle &s) { s.shadowColor = QColor(); }},
        {"an entrance longer than ten seconds", {{"animIn", QVariantMap{{"duration", 12}}}},
         [](TextStyle &s) { s.animIn.durationUs = 10000000; }},
        {"a negative stagger", {{"animOut", QVariantMap{{"stagger", -1}}}}, [](TextStyle &s) { s.animOut.staggerUs = 0; }},
        {"a stagger above two seconds", {{"animOut", QVariantMap{{"stagger", 3}}}},
         [](TextStyle &s) { s.animOut.staggerUs = 2000000; }},
        {"durations are rounded to whole microseconds", {{"animIn", QVariantMap{{"duration", 0.0000014}}}},
         [](TextStyle &s) { s.animIn.durationUs = 1; }},
        {"a half rounds away from zero", {{"animIn", QVariantMap{{"duration", 0.0000015}}}},
         [](TextStyle &s) { s.animIn.durationUs = 2; }},
        {"every animation key",
         {{"animIn", QVariantMap{{"kind", "slideUp"}, {"ease", "back"}, {"unit", "character"}, {"order", "centerOut"}}}},
         [](TextStyle &s) {
             // All four names are in their tables. The duration and the stagger are not in the
             // patch, so they keep the starting values.
             s.animIn.kind = TextAnimKind::slideUp;
             s.animIn.ease = TextAnimEase::back;
             s.animIn.unit = TextAnimUnit::character;
             s.animIn.order = TextAnimOrder::centerOut;
         }},
        {"animation names outside the tables",
         {{"animOut", QVariantMap{{"kind", "spin"}, {"ease", "Linear"}, {"unit", "words"}, {"order", "reverse"}}}},
         [](TextStyle &s) {
             // Each name falls back on its own, to the value the descriptor test expects of a
             // default style. "Linear" fails here as well, which shows that these tables are
             // case-sensitive too.
             s.animOut.kind = TextAnimKind::none;
             s.animOut.ease = TextAnimEase::easeOut;
             s.animOut.unit = TextAnimUnit::block;
             s.animOut.order = TextAnimOrder::forward;
         }},
        {"accent n below the range", {{"accent", QVariantMap{{"n", 0}}}}, [](TextStyle &s) { s.accent.n = 1; }},
        {"accent n above the range", {{"accent", QVariantMap{{"n", 40}}}}, [](TextStyle &s) { s.accent.n = 16; }},
        {"accent phase above the range", {{"accent", QVariantMap{{"phase", 20}}}}, [](TextStyle &s) { s.accent.phase = 16; }},
        {"accent phase below the range", {{"accent", QVariantMap{{"phase", -3}}}}, [](TextStyle &s) { s.accent.phase = 0; }},
        {"accent size scale below the range", {{"accent", QVariantMap{{"sizeScale", 0.1}}}},
         [](TextStyle &s) { s.accent.sizeScale = 0.25; }},
        {"accent size scale above the range", {{"accent", QVariantMap{{"sizeScale", 9}}}},
         [](TextStyle &s) { s.accent.sizeScale = 4.0; }},
        {"accent rule, colours and outline",
         {{"accent", QVariantMap{{"rule", "karaoke"},
                                 {"colorEnabled", true},
                                 {"color", "#102030"},
                                 {"outlineEnabled", true},
                                 {"outlineWidth", -2},
                                 {"outlineColor", "#40ffffff"}}}},
         [](TextStyle &s) {
             // Switches, names, colours and numbers inside a nested group follow the same rules as
             // those at the top level: the outline width of -2 becomes 0, and "#102030" without an
             // alpha is opaque.
             s.accent.rule = TextAccentRule::karaoke;
             s.accent.colorEnabled = true;
             s.accent.color = QColor(0x10, 0x20, 0x30);
             s.accent.outlineEnabled = true;
             s.accent.outlineWidth = 0;
             // The alpha leads in the text but is the last argument of QColor, so 0x40 moves from
             // the front to the end.
             s.accent.outlineColor = QColor(255, 255, 255, 0x40);
         }},
        {"an accent rule outside the table", {{"accent", QVariantMap{{"rule", "everyThird"}}}},
         [](TextStyle &s) { s.accent.rule = TextAccentRule::none; }},
        {"the accent's highlight alone", {{"accent", QVariantMap{{"highlight", QVariantMap{{"enabled", true}}}}}},
         [](TextStyle &s) { s.accent.highlight.enabled = true; }},
        {"the word highlight", {{"wordHighlight", QVariantMap{{"padding", -1}, {"radius", 12}, {"color", "#ff00ff00"}}}},
         [](TextStyle &s) {
             // The enabled switch is not in the patch, so it keeps the starting value; only the
             // three keys sent are written.
             s.wordHighlight.padding = 0;
             s.wordHighlight.radius = 12;
             s.wordHighlight.color = QColor(0, 255, 0);
         }},
        // A NaN from a script reads as a number that does not convert, so no field holds one.
        {"numbers that are not a number",
         {{"lineHeight", qQNaN()}, {"letterSpacing", qQNaN()}, {"animIn", QVariantMap{{"duration", qQNaN()}}}},
         [](TextStyle &s) {
             // The NaN counts as 0, then the field's range applies: 0 is below the smallest line
             // height and becomes 0.5, while letter spacing has no range and a duration may be 0.
             s.lineHeight = 0.5;
             s.letterSpacing = 0;
             s.animIn.durationUs = 0;
         }},
        {"a nested group that is no map", {{"accent", 5}, {"animIn", "fade"}}, [](TextStyle &) {}},
        {"keys the style does not know", {{"bold", true}, {"packId", "title"}}, [](TextStyle &) {}},
        {"an empty patch", empty, [](TextStyle &) {}},
    };
    // Every row gets a freshly loaded project, so neither the style nor the history of one row
    // reaches the next, and the order of the rows does not matter.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // A style that differs from every value the cases write.
        TextStyle start = *findTextStylePreset("neon");
        // Marks fields inside the animation groups. A patch that sends only a duration for animIn
        // must leave the wave in place, and one that sends only a stagger for animOut must leave
        // 777000 in place. Code that rebuilt the group from defaults would fail here.
        start.animIn.kind = TextAnimKind::wave;
        start.animOut.durationUs = 777000;
        Project p = c->project();
        p.tracks[0].clips[0].textStyle = start;
        AppControllerTestAccess::loadProject(*c, p);
        c->setTextStyle(0, 0, k.patch);
        // The expectation leaves packId as it is in the starting style. A patch with a look key
        // clears the link, so the comparison holds only because the preset's own style carries no
        // id.
        TextStyle want = start;
        k.expect(want);
        EXPECT_EQ(style(), want);
        // Loading emptied the history, so this is the step of the one call above. It also holds
        // for the rows that change nothing, such as the empty patch: a call on a valid clip is
        // recorded even without an effect.
        EXPECT_EQ(steps(), 1);
        EXPECT_EQ(lastUndoText(), "Edit text style");
    }
}

TEST_F(TextStyles, ColoursComeBackInTheLongForm)
{
    // Three spellings of a colour: with alpha, with one digit per channel, and with mixed-case
    // digits.
    c->setTextStyle(0, 0, {{"color", "#80ff0000"}, {"boxColor", "#f00"}, {"glowColor", "#AbCdEf"}});
    const QVariantMap map = c->clipAt(0, 0).value("textStyle").toMap();
    EXPECT_EQ(map.value("color"), "#80ff0000");
    // Each digit of the short form is doubled, f to ff, and the missing alpha is written out as
    // ff.
    EXPECT_EQ(map.value("boxColor"), "#ffff0000");
    // The digits come back in lower case, so the text can differ from what was sent although the
    // colour is the same.
    EXPECT_EQ(map.value("glowColor"), "#ffabcdef");
}

// The keys of the patch decide about the link, not their effect. It stays while every key is
// align, valign or wordWrap, which an empty patch meets trivially, and one other key is enough to
// drop it.
TEST_F(TextStyles, OnlyLayoutKeysKeepTheLinkToThePreset)
{
    struct Case {
        const char *name;
        QVariantMap patch;
        bool keeps;
    };
    // The last three rows leave the look as it was and still drop the link: an empty group, the id
    // itself and an unknown key are all outside the layout keys. Sending "packId" therefore cannot
    // set a link; it clears one, even when the id is the current one.
    const Case cases[] = {
        {"alignment", {{"align", "left"}}, true},
        {"the three layout keys", {{"align", "right"}, {"valign", "top"}, {"wordWrap", false}}, true},
        {"nothing", {}, true},
        {"italic", {{"italic", true}}, false},
        {"a layout key and a look key", {{"align", "left"}, {"pixelSize", 80}}, false},
        {"an empty nested group", {{"animIn", QVariantMap()}}, false},
        {"the preset id itself", {{"packId", "title"}}, false},
        {"a key the style does not know", {{"shadow", true}}, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Links the clip again for each row, since an earlier row may have dropped the link.
        c->applyTextPreset(0, 0, "title");
        // Stops the test if the link was not made; otherwise the rows that expect no link would
        // pass without proving anything.
        ASSERT_EQ(style().packId, "title");
        c->setTextStyle(0, 0, k.patch);
        EXPECT_EQ(style().packId, k.keeps ? "title" : "");
        // The descriptor must tell the same as the model, because it is what the inspector reads.
        EXPECT_EQ(c->clipAt(0, 0).value("textStyle").toMap().value("packId"), k.keeps ? "title" : "");
    }
}

TEST_F(TextStyles, APresetReplacesTheWholeStyleAndLinksIt)
{
    // Writes values that a mere merge would leave behind, so that the comparison below shows
    // whether the preset replaces the style as a whole.
    c->setTextStyle(1, 0, {{"italic", true}, {"animIn", QVariantMap{{"kind", "wave"}}}});
    c->applyTextPreset(1, 0, "karaoke-pop");
    TextStyle want = *findTextStylePreset("karaoke-pop");
    // The style in the preset table has no id of its own; applying the preset adds it.
    want.packId = "karaoke-pop";
    EXPECT_EQ(style(1), want);
    EXPECT_EQ(lastUndoText(), "Apply text preset");
    EXPECT_EQ(c->clipAt(1, 0).value("textStyle").toMap().value("packId"), "karaoke-pop");

    // Goes back to the style written by the first call, not to the loaded one: italic is on again
    // and the link is gone along with the preset.
    c->undo();
    EXPECT_TRUE(style(1).italic);
    EXPECT_EQ(style(1).packId, "");
    c->redo();
    EXPECT_EQ(style(1), want);
}

TEST_F(TextStyles, EveryPresetRowSentBackAsAPatchGivesThePresetsStyle)
{
    const QVariantList rows = c->textPresets();
    const QList<TextStylePreset> &presets = textStylePresets();
    // Both lists are read with at(i) below, so the sizes must be right before the loop starts. A
    // new preset needs both counts raised and its id entered at the matching place in the list.
    ASSERT_EQ(rows.size(), 19);
    ASSERT_EQ(presets.size(), 19);
    const QStringList ids{"title",          "subtitle",       "lower-third",         "caption",     "quote",
                          "impact",         "pop",            "neon",                "handwritten", "zarbeck",
                          "one-word-color", "word-background", "sentence-background", "karaoke-pop", "karaoke-highlight",
                          "mirage",         "underline",      "bulky",               "word-outline"};
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap row = rows.at(i).toMap();
        SCOPED_TRACE(ids.at(i).toStdString());
        // A QVariantMap is sorted by key, so the expected list has to be in alphabetical order.
        EXPECT_EQ(row.keys(), (QStringList{"id", "label", "style"}));
        EXPECT_EQ(row.value("id"), ids.at(i));
        EXPECT_EQ(row.value("label"), presets.at(i).name);
        // The inspector shows the row's style and writes it back: the same style, unlinked.
        c->setTextStyle(0, 0, row.value("style").toMap());
        // All rows go to the same clip without a reload. A key missing from a row would leave the
        // previous preset's value in the style and show up here.
        EXPECT_EQ(style(), presets.at(i).style);
        // The way back is checked as well: the descriptor of the clip equals the row it was
        // written from, the key for the link included.
        EXPECT_EQ(c->clipAt(0, 0).value("textStyle").toMap(), row.value("style").toMap());
    }
}

TEST_F(TextStyles, RefusalsChangeNothingAndRecordNothing)
{
    struct Case {
        const char *name;
        int track;
        int clip;
    };
    // The pictures and shapes are valid clips of a kind without text, the rest are places that do
    // not exist. Track 5 is one past the last track and clip 1 on track 0 is one past its only
    // clip, so both ends of the index range are tested.
    const Case cases[] = {
        {"a video clip", 2, 0}, {"an audio clip", 3, 0},   {"a picture", 4, 0},         {"a shape", 4, 1},
        {"no such track", 5, 0}, {"a negative track", -1, 0}, {"no such clip", 0, 1}, {"a negative clip", 0, -1},
    };
    // A copy, taken once before all calls; the comparison at the end therefore covers both loops
    // together.
    const Project before = c->project();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The value is within range, so only the target can be the reason for the refusal.
        c->setTextStyle(k.track, k.clip, {{"pixelSize", 99}});
        c->applyTextPreset(k.track, k.clip, "title");
    }
    // A preset id must match exactly.
    for (const char *id : {"Title", "title ", "", "no-such-preset"})
        c->applyTextPreset(0, 0, id);
    EXPECT_EQ(c->project(), before);
    EXPECT_EQ(steps(), 0);
    // A refusal is silent: it leaves no message for the user either.
    EXPECT_EQ(c->lastMessage(), "");
}

TEST_F(TextStyles, EachCallIsOneUndoStepThatPutsTheStyleBack)
{
    // Two keys, one of them a nested group, are written by one call and so make one step.
    c->setTextStyle(0, 0, {{"pixelSize", 120}, {"accent", QVariantMap{{"n", 3}}}});
    // The empty patch adds a step of its own, which is why two undos are needed below to reach the
    // start.
    c->setTextStyle(0, 0, {});
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(lastUndoText(), "Edit text style");
    EXPECT_TRUE(c->hasUnsavedChanges());
    c->undo();
    c->undo();
    // The loaded clip had the default style, so that is what must be left after both undos.
    EXPECT_EQ(style(), TextStyle());
    // Redoes only the first step, which brings back both of its values at once.
    c->redo();
    EXPECT_EQ(style().pixelSize, 120);
    EXPECT_EQ(style().accent.n, 3);
}

} // namespace
