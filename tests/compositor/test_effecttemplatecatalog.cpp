/*
 * Tests how effect templates are read from package directories and gathered into one catalogue.
 * Each test writes a template.json under a temporary directory, loads it through the static
 * functions of EffectTemplateCatalog, and compares the fields, the error text and the captured log
 * messages. Layers are accepted only if EffectCatalog knows their effect, so that catalogue has to
 * be loaded before any template is. Both catalogues are shared by the whole process, which is why
 * the fixture reloads them around each test. Single files are covered first, then broken ones,
 * then a search over several directories, and last the small parsing helpers.
 */
#include "compositor/effecttemplatecatalog.h"

#include "compositor/effectcatalog.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>

using tovel::test::MessageCapture;
using tovel::test::packageFixturePath;
using tovel::test::writePackageFiles;

namespace {

// Templates are checked against the effect catalogue: the fixture effects color_tint and
// two_pass_blur are known, anything else is not.
class EffectTemplateTest : public tovel::test::TempDirTest {
protected:
    // The base class goes first because the tests build their paths with tempPath(). The effects
    // must be in place before a test body runs: with an empty EffectCatalog every layer would
    // count as unknown and the loads would fail.
    void SetUp() override
    {
        TempDirTest::SetUp();
        EffectCatalog::reload({packageFixturePath("effects")});
    }
    void TearDown() override
    {
        // Both catalogues are static, so they are pointed at a directory that these tests do not
        // create. Otherwise entries from one test would still be found by the next.
        EffectTemplateCatalog::reload({tempPath("none")});
        EffectCatalog::reload({tempPath("none")});
    }

    // Returns the package directory, not the file, because loadTemplateJson() takes a directory
    // and also looks there for the thumbnail. The check is an EXPECT since a fatal gtest assertion
    // cannot be used in a function that returns a value; after a failed write the path is still
    // returned.
    QString writeTemplate(const QString &name, const QByteArray &json)
    {
        const QString dir = tempPath(name);
        EXPECT_TRUE(writePackageFiles(dir, {{"template.json", json}}));
        return dir;
    }
};

TEST_F(EffectTemplateTest, FullTemplateReadsEveryField)
{
    // Three of the five layer entries are dropped: one names an unknown effect, one has no
    // effectId and one is a number. The bad entries come after the good ones, so the survivors
    // keep indexes 0 and 1.
    const QString dir = writeTemplate("full", R"({
        "id": "pulse_glow", "displayName": "Pulse Glow", "category": "Hype & Fun", "order": 3, "sync": "beat",
        "requiresSegmentation": true,
        "clones": {"count": 3, "opacity": [0.8, "x", 0.4], "scale": [1.1]},
        "speedPulse": {"rest": 1.5, "peak": 0.25, "decayMs": 300},
        "layers": [
            {"effectId": "color_tint", "params": {"amount": 0.7, "label": "warm", "flag": true},
             "pulse": {"param": "amount", "rest": 0.1, "peak": 0.9, "decayMs": 250}},
            {"effectId": "two_pass_blur", "pulse": {"param": ""}},
            {"effectId": "unknown_fx"},
            {"params": {}},
            7
        ]})");
    // The thumbnail holds a single letter and is no image, yet its path is expected below: the
    // loader does not decode the file.
    ASSERT_TRUE(writePackageFiles(dir, {{"thumbnail.png", "x"}}));
    // The capture has to exist before the load, or the warnings about skipped layers would be
    // missed.
    MessageCapture capture;
    QString error;
    const std::optional<EffectTemplate> loaded = EffectTemplateCatalog::loadTemplateJson(dir, &error);
    ASSERT_TRUE(loaded) << error.toStdString();
    const EffectTemplate &t = *loaded;
    EXPECT_EQ(t.id, "pulse_glow");
    EXPECT_EQ(t.displayName, "Pulse Glow");
    // The category is normalised to an id: lower case, with the whole run " & " turned into one
    // underscore.
    EXPECT_EQ(t.category, "hype_fun");
    EXPECT_EQ(t.order, 3);
    EXPECT_EQ(t.sync, "beat");
    EXPECT_TRUE(t.requiresSegmentation);
    EXPECT_EQ(t.clones.count, 3);
    // An entry that is not a number becomes 0.0 instead of being removed, so 0.4 stays at index 2
    // and still belongs to the third clone.
    EXPECT_EQ(t.clones.opacity, QList<double>({0.8, 0.0, 0.4}));
    // The list is not padded to the count: three clones may come with one scale.
    EXPECT_EQ(t.clones.scale, QList<double>({1.1}));
    EXPECT_TRUE(t.speedPulse.enabled);
    EXPECT_DOUBLE_EQ(t.speedPulse.rest, 1.5);
    EXPECT_DOUBLE_EQ(t.speedPulse.peak, 0.25);
    EXPECT_EQ(t.speedPulse.decayMs, 300);
    EXPECT_EQ(t.dir, dir);
    EXPECT_EQ(t.thumbnail, QDir(dir).filePath("thumbnail.png"));
    EXPECT_TRUE(t.tracks.isEmpty());

    ASSERT_EQ(t.layers.size(), 2);
    EXPECT_EQ(t.layers[0].effectId, "color_tint");
    EXPECT_DOUBLE_EQ(t.layers[0].params.value("amount").toDouble(), 0.7);
    EXPECT_EQ(t.layers[0].params.value("label").toString(), "warm");
    // The type is checked, not just the value, because a JSON true must arrive as a bool and not
    // as a number.
    EXPECT_EQ(t.layers[0].params.value("flag").typeId(), QMetaType::Bool);
    EXPECT_TRUE(t.layers[0].pulse.enabled);
    EXPECT_EQ(t.layers[0].pulse.param, "amount");
    EXPECT_DOUBLE_EQ(t.layers[0].pulse.rest, 0.1);
    EXPECT_DOUBLE_EQ(t.layers[0].pulse.peak, 0.9);
    EXPECT_EQ(t.layers[0].pulse.decayMs, 250);
    EXPECT_EQ(t.layers[1].effectId, "two_pass_blur");
    EXPECT_FALSE(t.layers[1].pulse.enabled) << "a pulse with an empty param leaves the layer without one";

    const QString unknown = QString("EffectTemplateCatalog: skip layer in %1 (unknown effect)").arg(dir);
    // Three entries were dropped but only two warnings are expected, so not every dropped entry is
    // reported.
    EXPECT_EQ(capture.warnings(), QStringList({unknown, unknown}));
}

TEST_F(EffectTemplateTest, DefaultsOfAMinimalTemplate)
{
    // Empty objects and values of the wrong type stand in for real settings here, so the checks
    // below show what each field falls back to. None of them makes the load fail; an id and one
    // valid layer are enough.
    const QString dir = writeTemplate("min", R"({"id": "m", "sync": 5, "order": 2.5, "clones": {},
        "speedPulse": {}, "layers": [{"effectId": "color_tint", "pulse": {}}]})");
    QString error;
    const auto t = EffectTemplateCatalog::loadTemplateJson(dir, &error);
    ASSERT_TRUE(t) << error.toStdString();
    // Without a displayName the id is shown.
    EXPECT_EQ(t->displayName, "m");
    EXPECT_EQ(t->category, "rhythm");
    EXPECT_EQ(t->order, 0) << "an order that is not whole reads as 0";
    EXPECT_EQ(t->sync, "onset") << "a sync that is not a string";
    EXPECT_FALSE(t->requiresSegmentation);
    EXPECT_EQ(t->clones.count, 0);
    EXPECT_FALSE(t->speedPulse.enabled);
    EXPECT_DOUBLE_EQ(t->speedPulse.rest, 1.0);
    EXPECT_TRUE(t->thumbnail.isEmpty());
    ASSERT_EQ(t->layers.size(), 1);
    EXPECT_FALSE(t->layers[0].pulse.enabled);
    // A disabled pulse still carries its defaults, which makes them visible here.
    EXPECT_DOUBLE_EQ(t->layers[0].pulse.peak, 1.0);
    EXPECT_EQ(t->layers[0].pulse.decayMs, 100);

    // The default replaces a sync of the wrong type, such as the 5 above, but an empty string is a
    // string and is kept.
    const auto emptySync = EffectTemplateCatalog::loadTemplateJson(
        writeTemplate("sync", R"({"id": "s", "sync": "", "layers": [{"effectId": "color_tint"}]})"), &error);
    ASSERT_TRUE(emptySync);
    EXPECT_EQ(emptySync->sync, "");
}

TEST_F(EffectTemplateTest, TracksReplaceLayers)
{
    // Of four tracks, the two with a role are kept. The top-level layer is valid on purpose: it
    // shows that layers are left out because tracks exist, not because they are faulty.
    const QString dir = writeTemplate("tracks", R"({"id": "split", "layers": [{"effectId": "color_tint"}],
        "tracks": [
            {"role": "background", "opacity": 0.5, "layers": [{"effectId": "two_pass_blur"}, {"effectId": "gone"}, "x"],
             "speedPulse": {"unrelated": 1}},
            {"role": "foreground"},
            {"opacity": 1},
            "not an object"
        ]})");
    MessageCapture capture;
    QString error;
    const auto t = EffectTemplateCatalog::loadTemplateJson(dir, &error);
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_TRUE(t->layers.isEmpty()) << "layers are not read when tracks are given";
    ASSERT_EQ(t->tracks.size(), 2);
    EXPECT_EQ(t->tracks[0].role, "background");
    EXPECT_DOUBLE_EQ(t->tracks[0].opacity, 0.5);
    ASSERT_EQ(t->tracks[0].layers.size(), 1);
    EXPECT_EQ(t->tracks[0].layers[0].effectId, "two_pass_blur");
    EXPECT_TRUE(t->tracks[0].speedPulse.enabled) << "any non-empty object enables the speed pulse";
    // These defaults differ from those of a layer's pulse, which rests at 0.0, peaks at 1.0 and
    // decays in 100 ms.
    EXPECT_DOUBLE_EQ(t->tracks[0].speedPulse.rest, 1.0);
    EXPECT_DOUBLE_EQ(t->tracks[0].speedPulse.peak, 0.4);
    EXPECT_EQ(t->tracks[0].speedPulse.decayMs, 600);
    EXPECT_EQ(t->tracks[1].role, "foreground");
    EXPECT_TRUE(t->tracks[1].layers.isEmpty()) << "a track may have no layers";
    EXPECT_DOUBLE_EQ(t->tracks[1].opacity, 1.0);
    EXPECT_FALSE(t->tracks[1].speedPulse.enabled);
    // Inside a track the warning names the role, so the layer can be located. The two entries that
    // are no valid tracks yield one warning between them, and the layer entry "x" yields none.
    EXPECT_EQ(capture.warnings(),
              QStringList({QString("EffectTemplateCatalog: skip layer in %1 track 'background' (unknown effect)").arg(dir),
                           QString("EffectTemplateCatalog: skip invalid track in %1").arg(dir)}));
}

// One failing package. A null json means that no file is written, which differs from an empty
// file. In error, %FILE% and %JSON% stand for text known only at run time: the path in the
// temporary directory and Qt's parse message.
struct BrokenTemplate {
    const char *name;
    const char *json;
    const char *error;
};

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of
// BrokenTemplate. Without it gtest would print the raw bytes of the struct, pointers included.
void PrintTo(const BrokenTemplate &c, std::ostream *os) { *os << c.name; }

class BrokenTemplateTest : public EffectTemplateTest, public ::testing::WithParamInterface<BrokenTemplate> {};

TEST_P(BrokenTemplateTest, FailsWithItsMessage)
{
    const BrokenTemplate &c = GetParam();
    const QString dir = tempPath("pkg");
    // The directory is made even when there is no file, so that NoFile tests a missing
    // template.json and not a missing package.
    QDir().mkpath(dir);
    if (c.json) {
        ASSERT_TRUE(writePackageFiles(dir, {{"template.json", c.json}}));
    }
    // The same text is parsed directly, so the expected message follows the wording of the Qt in
    // use. For JsonArray this parse succeeds, and the expected message then ends with Qt's text
    // for no error.
    QJsonParseError parseError;
    QJsonDocument::fromJson(c.json ? c.json : "", &parseError);
    QString error;
    EXPECT_FALSE(EffectTemplateCatalog::loadTemplateJson(dir, &error));
    EXPECT_EQ(error, QString::fromUtf8(c.error)
                         .replace("%FILE%", QDir(dir).filePath("template.json"))
                         .replace("%JSON%", parseError.errorString()));
    // The error pointer is optional; a failure must still show as an empty result.
    EXPECT_FALSE(EffectTemplateCatalog::loadTemplateJson(dir, nullptr));
}

// JsonArray is well-formed JSON but not an object. In TrackWithoutRoleHidesLayers the only track
// is dropped, and the good top-level layer does not step in, so nothing remains. The names become
// part of the gtest test names and must therefore be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTemplateTest,
    ::testing::Values(
        BrokenTemplate{"NoFile", nullptr, "cannot open %FILE%"},
        BrokenTemplate{"EmptyFile", "", "empty template.json"},
        BrokenTemplate{"NotJson", "{id: 1}", "invalid JSON: %JSON%"},
        BrokenTemplate{"JsonArray", R"([{"id": "x"}])", "invalid JSON: %JSON%"},
        BrokenTemplate{"NoId", R"({"layers": [{"effectId": "color_tint"}]})", "template.json missing id"},
        BrokenTemplate{"EmptyLayers", R"({"id": "x", "layers": []})", "no valid layers remain after validation"},
        BrokenTemplate{"OnlyLayerUnknown", R"({"id": "x", "layers": [{"effectId": "nope"}]})",
                       "no valid layers remain after validation"},
        BrokenTemplate{"TrackWithoutRoleHidesLayers",
                       R"({"id": "x", "tracks": [{"layers": [{"effectId": "color_tint"}]}],
                           "layers": [{"effectId": "color_tint"}]})",
                       "no valid layers remain after validation"}),
    [](const ::testing::TestParamInfo<BrokenTemplate> &info) { return std::string(info.param.name); });

TEST_F(EffectTemplateTest, CatalogueOrderDuplicatesCategoriesAndLookups)
{
    const QString envDir = tempPath("env");
    const QString appDir = tempPath("app");
    // No displayName is written, so each template is shown under its id.
    auto json = [](const char *id, int order, const char *category) {
        return QString(R"({"id": "%1", "order": %2, "category": "%3", "layers": [{"effectId": "color_tint"}]})")
            .arg(id)
            .arg(order)
            .arg(category)
            .toUtf8();
    };
    // The empty category of "a" is to come out as "rhythm". The directory without a template.json
    // must be passed over silently, since the warnings checked below mention only "bad".
    ASSERT_TRUE(writePackageFiles(envDir, {{"one/template.json", json("b", 2, "Retro")},
                                           {"two/template.json", json("c", 1, "look")},
                                           {"three/template.json", json("a", 1, "")},
                                           {"bad/template.json", "[]"},
                                           {"nothing/readme.md", "no template here"}}));
    // This second "b" has order 0: if it won over the first one, "b" would move to the front of
    // the list.
    ASSERT_TRUE(writePackageFiles(appDir, {{"dup/template.json", json("b", 0, "chaos")},
                                           {"own/template.json", json("d", 5, "Hype & Fun")}}));

    // The templates shipped beside the program are searched last; they use the effects shipped there.
    const QDir program(QCoreApplication::applicationDirPath());
    // Both effect directories are needed: the templates written here use a fixture effect, and a
    // shipped template with an unknown effect would add warnings to the exact list checked below.
    EffectCatalog::reload({packageFixturePath("effects"), program.filePath("effects")});
    const QByteArray previous = qgetenv("TOVEL_TEMPLATES_DIR");
    // The directories are searched in the order listed, so envDir comes before appDir. The
    // separator depends on the platform, a colon on Unix and a semicolon on Windows.
    qputenv("TOVEL_TEMPLATES_DIR", (envDir + QDir::listSeparator() + appDir).toLocal8Bit());
    MessageCapture capture;
    EffectTemplateCatalog::reload({});
    // The variable is read during reload(), so it can be put back at once, before an assertion has
    // a chance to leave the test early.
    qputenv("TOVEL_TEMPLATES_DIR", previous);

    QStringList ids;
    // Shipped templates are filtered out by directory, so the expected ids do not depend on what
    // is installed beside the program.
    for (const EffectTemplate &t : EffectTemplateCatalog::templates())
        if (!t.dir.startsWith(program.filePath("effect-templates")))
            ids.append(t.id);
    // Sorted by order across both directories: "a" and "c" with 1, "b" with 2, "d" with 5.
    EXPECT_EQ(ids, QStringList({"a", "c", "b", "d"}));
    const EffectTemplate *b = EffectTemplateCatalog::find("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->category, "retro") << "the first directory's template of an id wins";
    // Lookups are case-sensitive.
    EXPECT_FALSE(EffectTemplateCatalog::find("B"));
    EXPECT_FALSE(EffectTemplateCatalog::find("missing"));

    const QList<QPair<QString, QString>> categories = {
        {"rhythm", "Hype"}, {"look", "Dreamy"}, {"retro", "Retro"}, {"hype_fun", "Hype_fun"}};
    // The four come in the sequence of the templates a, c, b, d. Only the first four are compared,
    // as shipped templates may add more; "chaos" from the ignored duplicate is not among them.
    EXPECT_EQ(EffectTemplateCatalog::usedCategories().mid(0, 4), categories);

    // "[]" parses without an error but is no object, so the reason given is the text of a default
    // QJsonParseError.
    EXPECT_EQ(capture.warnings(), QStringList({QString("EffectTemplateCatalog: skip %1: invalid JSON: %2")
                                                   .arg(QDir(envDir).filePath("bad"),
                                                        QJsonParseError().errorString())}));
    // A duplicate is logged as a debug message, not a warning, and names the directory that lost.
    EXPECT_EQ(capture.debugs(), QStringList({QString("EffectTemplateCatalog: duplicate id 'b' in %1 (ignored)")
                                                 .arg(QDir(appDir).filePath("dup"))}));
}

TEST(EffectTemplateCategoryLabel, TableThenCapitalised)
{
    // A few ids have a label of their own, such as "look", shown as "Dreamy". For the rest only
    // the first letter is raised, so "hype_fun" keeps its underscore. The "ü" takes two bytes in
    // UTF-8, so this must work on characters, hence fromUtf8() on both sides.
    const std::pair<const char *, const char *> cases[] = {
        {"retro", "Retro"},   {"look", "Dreamy"},     {"rhythm", "Hype"},           {"hype", "Hype"},
        {"dreamy", "Dreamy"}, {"transition", "Transition"}, {"", "Other"},          {"hype_fun", "Hype_fun"},
        {"ümlaut", "Ümlaut"}, {"Retro", "Retro"},      {"x", "X"},
    };
    for (const auto &[id, label] : cases)
        EXPECT_EQ(EffectTemplateCatalog::categoryLabel(QString::fromUtf8(id)), QString::fromUtf8(label)) << id;
}

TEST_F(EffectTemplateTest, PulseReaders)
{
    EXPECT_FALSE(EffectTemplateCatalog::parsePulse({}));
    // A layer's pulse needs the name of the parameter it drives; other keys alone do not make one.
    EXPECT_FALSE(EffectTemplateCatalog::parsePulse({{"rest", 1}}));
    const auto pulse = EffectTemplateCatalog::parsePulse({{"param", "amount"}, {"decayMs", 80.5}});
    ASSERT_TRUE(pulse);
    EXPECT_TRUE(pulse->enabled);
    EXPECT_DOUBLE_EQ(pulse->rest, 0.0);
    EXPECT_EQ(pulse->decayMs, 100) << "a decay that is not whole keeps its default";
    EXPECT_FALSE(EffectTemplateCatalog::parseSpeedPulse({}));
    // A speed pulse has no parameter to name, so any key enables it, even an unknown one.
    EXPECT_TRUE(EffectTemplateCatalog::parseSpeedPulse({{"x", 0}})->enabled);

    EffectTemplateLayer layer;
    EXPECT_FALSE(EffectTemplateCatalog::parseLayer({{"effectId", ""}}, layer));
    EXPECT_FALSE(EffectTemplateCatalog::parseLayer({{"effectId", "nope"}}, layer));
    // A refused layer must leave the output object without an effect id, as the same object is
    // passed in again below.
    EXPECT_TRUE(layer.effectId.isEmpty());
    EXPECT_TRUE(EffectTemplateCatalog::parseLayer({{"effectId", "two_pass_blur"}}, layer));
    EXPECT_EQ(layer.effectId, "two_pass_blur");
}

} // namespace
