/*
 * Builds a real effect catalogue from package folders on disk and checks what it lists, finds and
 * turns into FFmpeg filter text. The catalogue is shared static state, so the fixture reloads it
 * before a test and replaces it afterwards. Packages flow from JSON into lookup by id, then into
 * layered parameter values, then into a filter description. Two parameterised suites cover
 * descriptions that are produced and descriptions that are refused with a warning. The last tests
 * hand a description to FFmpeg's own parser and check the text helpers without a catalogue.
 */
#include "compositor/effectcatalog.h"
#include "compositor/filterspec.h"

#include "model/keyframetrack.h"
#include "model/project.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

using tovel::test::MessageCapture;
using tovel::test::packageFixturePath;
using tovel::test::writePackageFiles;

namespace {

// With the defaults the instance carries just a filter name, so whatever else shows up in a result
// comes from the package.
tovel::EffectInstance effect(const QString &name, const QVariantMap &parameters = {}, const QString &catalogId = {})
{
    tovel::EffectInstance instance;
    instance.name = name;
    instance.parameters = parameters;
    instance.catalogId = catalogId;
    return instance;
}

// A catalogue of the fixture effects plus a few small packages of every backend.
class EffectCatalogTest : public tovel::test::TempDirTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the packages below are written under tempPath.
        TempDirTest::SetUp();
        // The order values, not the sequence written here, decide the listing: "plain" (3) comes
        // out ahead of "rgb_split" (5) although it is written after it. "hue_shift" and
        // "hue_template" share order 9, so the listing test also pins how that tie falls. Changing
        // an id, order or category here changes the expectations of the tests below.
        ASSERT_TRUE(writePackageFiles(
            tempPath("extra"),
            {{"rgb/effect.json", R"({"backend": "compositor", "id": "rgb_split", "order": 5})"},
             {"uncategorised/effect.json", R"({"backend": "compositor", "id": "plain", "order": 3})"},
             {"blurfx/effect.json", R"({"backend": "compositor", "id": "soft", "category": "Blur FX", "order": 4})"},
             {"funny/effect.json", R"({"backend": "compositor", "id": "nose", "category": "Funny", "order": 6})"},
             {"blurs/effect.json", R"({"backend": "compositor", "id": "smear", "category": "blurs", "order": 7})"},
             {"echo/effect.json", R"({"backend": "compositor", "id": "time_echo", "category": "Impact", "order": 8})"},
             {"hue/effect.json", R"({"backend": "libav", "id": "hue_shift", "order": 9, "filterName": "hue",
                 "parameters": [{"identifier": "h", "default": 0}, {"identifier": "s", "default": 1}]})"},
             {"huet/effect.json", R"({"backend": "libav", "id": "hue_template", "order": 9,
                 "graphTemplate": "hue=h={{h}}",
                 "parameters": [{"identifier": "h", "default": 0}, {"identifier": "s", "default": 1}]})"},
             {"meta/effect.json", R"({"backend": "libav", "id": "tag", "order": 10, "filterName": "metadata",
                 "fixedParams": {"mode": "add", "key": "k"}})"},
             {"chain/effect.json", R"({"backend": "libav", "id": "soft_vintage", "order": 11,
                 "graphTemplate": "[in]boxblur=lr={{r}}[a];[a] curves=preset=vintage, crop=iw/2:ih/2",
                 "fixedParams": {"r": "2"}})"},
             {"offset/effect.json", R"({"backend": "libav", "id": "shift", "order": 12, "filterName": "rgbashift",
                 "fixedParams": {"offset": 3, "chroma": 1}, "parameters": [{"identifier": "offset", "default": 5}]})"}}));
        EffectCatalog::reload({packageFixturePath("effects"), tempPath("extra")});
    }

    // Reloads from a folder that these tests never create, which leaves none of their packages
    // behind. An empty list would not do: it means the default search paths.
    void TearDown() override { EffectCatalog::reload({tempPath("none")}); }
};

TEST_F(EffectCatalogTest, CategoriesFixedThenAddedInPackageOrder)
{
    // A category text from a package becomes a lower-case key with underscores: "Blur FX" turns
    // into "blur_fx", labelled "Blur_fx". "Impact" from time_echo joins the existing "impact"
    // entry and adds none. "Funny" and "blurs" get labels of their own instead of one derived from
    // the key.
    const QList<EffectCategory> expected = {
        {"glitch", "Glitch & Distortion"}, {"retro", "Retro / Analog"}, {"dreamy", "Dreamy & Stylish"},
        {"impact", "Impact"},             {"color", "Color"},          {"blur_focus", "Blur_focus"},
        {"blur_fx", "Blur_fx"},           {"funny", "Funny Face"},     {"blurs", "Blurs & Distortions"},
    };
    EXPECT_EQ(EffectCatalog::categories(), expected);
    EXPECT_EQ(EffectCatalog::categoryLabel("blur_fx"), "Blur_fx");
    EXPECT_EQ(EffectCatalog::categoryLabel("dreamy"), "Dreamy & Stylish");
    // Keys are matched with their case, and an unknown key gives an empty label, not the key
    // itself.
    EXPECT_EQ(EffectCatalog::categoryLabel("Dreamy"), "");
    EXPECT_EQ(EffectCatalog::categoryLabel("artistic"), "") << "only categories that occur are listed";

    const QList<EffectPackage> effects = EffectCatalog::effects();
    QStringList ids;
    for (const EffectPackage &package : effects)
        ids.append(package.id);
    EXPECT_EQ(ids, QStringList({"color_tint", "two_pass_blur", "plain", "soft", "rgb_split", "nose", "smear",
                                "time_echo", "hue_shift", "hue_template", "tag", "soft_vintage", "shift"}));
    // Index 2 is "plain", whose JSON names no category; it is filed under "dreamy".
    EXPECT_EQ(effects[2].category, "dreamy");
}

TEST_F(EffectCatalogTest, FindByIdWithTheRgbSplitAlias)
{
    const auto tint = EffectCatalog::find("color_tint");
    ASSERT_TRUE(tint);
    EXPECT_TRUE(tint->gpu);
    EXPECT_TRUE(tint->pipeline.valid);
    // This one prefixed id is an alias. The prefix is not stripped in general, as
    // "stylize.color_tint" finds nothing further down.
    const auto split = EffectCatalog::find("stylize.rgb_split");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->id, "rgb_split");
    // Compares the shared pointers, so both ids must lead to the very same package object and not
    // to equal copies.
    EXPECT_EQ(split, EffectCatalog::find("rgb_split"));
    EXPECT_FALSE(EffectCatalog::find("Color_Tint"));
    EXPECT_FALSE(EffectCatalog::find("stylize.color_tint"));
    EXPECT_FALSE(EffectCatalog::find(""));
}

TEST_F(EffectCatalogTest, FoundPackagesOutliveAReload)
{
    // Held across the reload: the shared pointer must keep the old package alive, and the list
    // taken next must keep its own entries.
    std::shared_ptr<const EffectPackage> blur = EffectCatalog::find("two_pass_blur");
    const QList<EffectPackage> before = EffectCatalog::effects();
    ASSERT_TRUE(blur);
    // Leaves out the fixture folder, so two_pass_blur is no longer in the catalogue while the
    // pointer above still refers to it.
    EffectCatalog::reload({tempPath("extra")});
    EXPECT_FALSE(EffectCatalog::find("two_pass_blur"));
    // Still the package of the earlier build, whole.
    ASSERT_EQ(blur->pipeline.passes.size(), 2);
    EXPECT_TRUE(blur->pipeline.passes[1].fragmentSource.contains("u_resolution.y"));
    // Two fixture packages plus the eleven written in SetUp.
    EXPECT_EQ(before.size(), 13);
    EXPECT_EQ(before[1].id, "two_pass_blur");
}

TEST_F(EffectCatalogTest, EmptyDirsMeanTheSearchPathsWithTheEnvironmentFirst)
{
    // The id "tag" now exists in both folders. The display name tells which one won, and the
    // folder listed first has to.
    ASSERT_TRUE(writePackageFiles(tempPath("env"), {{"x/effect.json", R"({"backend": "compositor", "id": "tag",
        "displayName": "From the environment"})"}}));
    const QByteArray previous = qgetenv("TOVEL_EFFECTS_DIR");
    qputenv("TOVEL_EFFECTS_DIR", (tempPath("env") + QDir::listSeparator() + tempPath("extra")).toLocal8Bit());
    EffectCatalog::reload();
    // Put back before the assertions, because a failing ASSERT returns from the test at once and
    // would leave the variable changed for later tests.
    qputenv("TOVEL_EFFECTS_DIR", previous);
    const auto tag = EffectCatalog::find("tag");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->displayName, "From the environment");
    EXPECT_TRUE(EffectCatalog::find("hue_shift"));
    // The fixture folder is not on the search path here, so finding color_tint would mean that the
    // earlier catalogue was merged instead of replaced.
    EXPECT_FALSE(EffectCatalog::find("color_tint"));
}

TEST_F(EffectCatalogTest, ParameterValuesLayerFixedDefaultsAndInstance)
{
    const auto shift = EffectCatalog::find("shift");
    ASSERT_TRUE(shift);
    // The instance sets nothing, so only the package speaks: fixedParams give offset 3 and chroma
    // 1, then the parameter default lifts offset to 5. The _neg values are computed after that
    // layering, hence -5 and not -3.
    QVariantMap values = EffectCatalog::parameterValues(effect("rgbashift"), *shift);
    EXPECT_DOUBLE_EQ(values.value("offset").toDouble(), 5.0) << "a parameter default replaces a fixed value";
    EXPECT_DOUBLE_EQ(values.value("offset_neg").toDouble(), -5.0);
    EXPECT_DOUBLE_EQ(values.value("chroma_neg").toDouble(), -1.0);

    // Instance values replace everything, keep their type, and derived values follow them.
    values = EffectCatalog::parameterValues(effect("x", {{"offset", "2.5"}, {"chroma", true}, {"extra", QVariantList{1}}}),
                                            *shift);
    // The text "2.5" stays text in the result, yet offset_neg is computed from it as the number
    // -2.5.
    EXPECT_EQ(values.value("offset").typeId(), QMetaType::QString);
    EXPECT_DOUBLE_EQ(values.value("offset_neg").toDouble(), -2.5);
    // A true counts as 1 when negated.
    EXPECT_DOUBLE_EQ(values.value("chroma_neg").toDouble(), -1.0);
    // A key that the package does not declare is passed through with its value.
    EXPECT_EQ(values.value("extra").toList().size(), 1);

    const auto tint = EffectCatalog::find("color_tint");
    ASSERT_TRUE(tint);
    values = EffectCatalog::parameterValues(effect("gpu"), *tint);
    // Exactly tint, amount and invert: nothing is derived for this package.
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value("tint").toString(), "#ff8000");
    EXPECT_EQ(values.value("amount").typeId(), QMetaType::Double);
    EXPECT_EQ(values.value("invert").typeId(), QMetaType::Bool);
    EXPECT_FALSE(values.value("invert").toBool());
    EXPECT_FALSE(values.contains("offset_neg"));
}

TEST_F(EffectCatalogTest, ParameterValuesOfAnAnimatedEffectAtAMoment)
{
    // An animated parameter reaches the package values as its value at the moment asked for, the
    // way the effect chain hands it over; derived values follow the animation.
    tovel::EffectInstance animated = effect("rgbashift", {{"offset", "0.3"}, {"chroma", 4}});
    // Runs from 0 at 0 us to 10 at 1000000 us, so 250000 us gives 2.5 and 500000 us gives 5. After
    // the last keyframe its value holds, so 2000000 us still gives 10.
    tovel::KeyframeTrack track;
    track.keyframes.insert(0, tovel::Keyframe{0.0});
    track.keyframes.insert(1000000, tovel::Keyframe{10.0});
    animated.paramKeyframes.insert("offset", track);
    const auto shift = EffectCatalog::find("shift");
    ASSERT_TRUE(shift);

    // parameterValues does not evaluate keyframes itself; the caller has to write the values of a
    // moment into the parameters first, as the loop below does.
    QVariantMap stored = EffectCatalog::parameterValues(animated, *shift);
    EXPECT_EQ(stored.value("offset").toString(), "0.3") << "the stored value until a moment is chosen";

    for (const auto &[timeUs, offset] : {std::pair<qint64, double>{250000, 2.5}, {500000, 5.0}, {2000000, 10.0}}) {
        // A fresh copy for each moment keeps the stored "0.3" and the keyframes of the original
        // untouched.
        tovel::EffectInstance atMoment = animated;
        for (auto it = animated.paramKeyframes.constBegin(); it != animated.paramKeyframes.constEnd(); ++it)
            atMoment.parameters.insert(it.key(), tovel::evaluateKeyframeTrack(it.value(), timeUs));
        const QVariantMap values = EffectCatalog::parameterValues(atMoment, *shift);
        EXPECT_DOUBLE_EQ(values.value("offset").toDouble(), offset) << timeUs;
        EXPECT_DOUBLE_EQ(values.value("offset_neg").toDouble(), -offset) << timeUs;
        EXPECT_DOUBLE_EQ(values.value("chroma_neg").toDouble(), -4.0);
    }
}

// One filter description case. The name also becomes the suffix of the test name, so it must be
// unique within the suite and hold only letters, digits and underscores.
struct SpecCase {
    const char *name;
    // Empty: the effect names its filter itself.
    const char *packageId;
    const char *instanceName;
    QVariantMap parameters;
    // Set on the instance, in contrast to packageId, which makes the test pass the package in
    // directly.
    const char *catalogId;
    const char *expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const SpecCase &c, std::ostream *os) { *os << c.name; }

// Inheriting the fixture gives each case a freshly loaded catalogue; the interface adds GetParam.
class FilterSpecTest : public EffectCatalogTest, public ::testing::WithParamInterface<SpecCase> {};

TEST_P(FilterSpecTest, DescribesTheFilter)
{
    const SpecCase &c = GetParam();
    // Stays null when the case names no package, which leaves libavFilterSpec to go by the
    // instance's catalogue id or filter name.
    std::shared_ptr<const EffectPackage> package;
    if (*c.packageId) {
        package = EffectCatalog::find(QString::fromUtf8(c.packageId));
        ASSERT_TRUE(package) << c.packageId;
    }
    MessageCapture capture;
    const tovel::EffectInstance instance = effect(c.instanceName, c.parameters, c.catalogId);
    EXPECT_EQ(EffectCatalog::libavFilterSpec(instance, package.get()), QString::fromUtf8(c.expected));
    // A filter that is accepted must not log a warning, even where the result is an empty
    // description.
    EXPECT_TRUE(capture.warnings().isEmpty());
}

// With the template, s is dropped because the text has no placeholder for it; the plain filterName
// form writes h and s both. Options come out in key order. A value "1,negate" has its comma
// escaped so that it cannot begin a second filter. A GPU or compositor package gives nothing even
// though the instance names "negate", whereas an id that is not installed falls back to the named
// filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterSpecTest,
    ::testing::Values(
        SpecCase{"PackageFilterWithDefaults", "hue_shift", "hue", {}, "", "hue=h=0:s=1"},
        SpecCase{"PackageTemplate", "hue_template", "hue", {}, "", "hue=h=0"},
        SpecCase{"PackageLookedUpByCatalogId", "", "whatever", {{"h", 90}}, "hue_shift", "hue=h=90:s=1"},
        SpecCase{"InstanceValueEscaped", "hue_shift", "hue", {{"h", "1,negate"}}, "", "hue=h=1\\,negate:s=1"},
        SpecCase{"TemplateValueEscaped", "hue_template", "hue", {{"h", "a:b"}}, "", "hue=h=a\\\\:b"},
        SpecCase{"PackageTextAsItStands", "soft_vintage", "", {}, "",
                 "[in]boxblur=lr=2[a];[a] curves=preset=vintage, crop=iw/2:ih/2"},
        SpecCase{"DerivedValuesOfAPackage", "shift", "", {}, "", "rgbashift=chroma=1:chroma_neg=-1:offset=5:offset_neg=-5"},
        SpecCase{"GpuPackageHasNone", "color_tint", "negate", {}, "", ""},
        SpecCase{"CompositorPackageHasNone", "time_echo", "negate", {}, "", ""},
        SpecCase{"NamedFilterAlone", "", "negate", {}, "", "negate"},
        SpecCase{"NamedFilterWithOptionsInKeyOrder", "", "scale", {{"w", 100}, {"h", 50}}, "", "scale=h=50:w=100"},
        SpecCase{"EmptyValuesLeftOut", "", "scale", {{"w", ""}, {"h", 50}}, "", "scale=h=50"},
        SpecCase{"EmptyNameGivesNothing", "", "", {{"w", 1}}, "", ""},
        SpecCase{"UninstalledPackageRunsTheNamedFilter", "", "hflip", {}, "not_installed", "hflip"},
        SpecCase{"FilterDeclaredByAPackage", "", "metadata", {{"mode", "add"}, {"key", "k"}, {"value", "v"}}, "",
                 "metadata=key=k:mode=add:value=v"},
        SpecCase{"FilterDeclaredByAPackageTemplate", "", "curves", {{"preset", "vintage"}}, "", "curves=preset=vintage"}),
    [](const ::testing::TestParamInfo<SpecCase> &info) { return std::string(info.param.name); });

// One refusal case; the warning is compared as a whole, so rewording the message means changing
// these texts too.
struct RefusedCase {
    const char *name;
    const char *instanceName;
    QVariantMap parameters;
    // Empty: no package; else the package passed.
    const char *packageId;
    const char *warning;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class RefusedFilterTest : public EffectCatalogTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedFilterTest, DroppedWithOneWarning)
{
    const RefusedCase &c = GetParam();
    std::shared_ptr<const EffectPackage> package;
    if (*c.packageId)
        package = EffectCatalog::find(QString::fromUtf8(c.packageId));
    const tovel::EffectInstance instance = effect(c.instanceName, c.parameters);
    // Capturing starts after the lookup, so just the warnings of the two calls below are counted.
    MessageCapture capture;
    EXPECT_EQ(EffectCatalog::libavFilterSpec(instance, package.get()), QString());
    // The repeated call must be refused again but stay silent, which is what the count of one
    // checks.
    EXPECT_EQ(EffectCatalog::libavFilterSpec(instance, package.get()), QString());
    const QStringList warnings = capture.warnings();
    // Each refusal is warned about once, not on every frame.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), QString::fromUtf8(c.warning));
}

// Refusals come in two kinds, by filter name and by option key. Names and keys are judged whole:
// "negate" passes on its own but "negate,movie=x" does not, and "w=1:file" is not read as "w".
// Going through a package does not loosen the option check: the "tag" case is refused under the
// name of the package's filter, metadata.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFilterTest,
    ::testing::Values(
        RefusedCase{"ReadsAFile", "movie", {{"filename", "/etc/passwd"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'movie' from the project: not an allowed filter"},
        RefusedCase{"ReadsATextFile", "drawtext", {{"textfile", "/home/me/.ssh/id_ed25519"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'drawtext' from the project: not an allowed filter"},
        RefusedCase{"SmugglesASecondFilter", "negate,movie=x", {}, "",
                    "EffectCatalog: refusing FFmpeg filter 'negate,movie=x' from the project: not an allowed filter"},
        RefusedCase{"WritesStats", "psnr", {{"f", "/tmp/out"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'psnr' from the project: not an allowed filter"},
        RefusedCase{"FileOptionOnAnAllowedFilter", "hue", {{"f", "x"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'hue' from the project: option 'f' is not allowed"},
        RefusedCase{"OptionKeyCarryingAnotherOption", "scale", {{"w=1:file", "/etc/passwd"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'scale' from the project: option 'w=1:file' is not allowed"},
        RefusedCase{"FileOptionOnADeclaredFilter", "metadata", {{"file", "/tmp/leak"}}, "",
                    "EffectCatalog: refusing FFmpeg filter 'metadata' from the project: option 'file' is not allowed"},
        RefusedCase{"FileOptionThroughAPackage", "tag", {{"textfile", "/tmp/leak2"}}, "tag",
                    "EffectCatalog: refusing FFmpeg filter 'metadata' from the project: option 'textfile' is not allowed"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

// Parses a description the way the effect chain hands it to FFmpeg and returns the number of filters
// and the value of one option of the first.
std::pair<int, QString> parseWithFfmpeg(const QString &description, const char *option)
{
    AVFilterGraph *graph = avfilter_graph_alloc();
    AVFilterInOut *inputs = nullptr;
    AVFilterInOut *outputs = nullptr;
    // A count of -1 marks text that FFmpeg could not parse, distinct from a graph with no filters.
    std::pair<int, QString> result{-1, QString()};
    // Parsing only creates and links the filters; no frame is run through them. Pads left
    // unconnected come back in the two lists, which the caller then owns.
    if (avfilter_graph_parse2(graph, description.toUtf8().constData(), &inputs, &outputs) >= 0) {
        result.first = int(graph->nb_filters);
        uint8_t *value = nullptr;
        // The child search is needed because a filter's own options live in its private context,
        // not in the AVFilterContext passed here.
        if (graph->nb_filters > 0
            && av_opt_get(graph->filters[0], option, AV_OPT_SEARCH_CHILDREN, &value) >= 0) {
            // av_opt_get returns an allocated string, so it is copied before being freed.
            result.second = QString::fromUtf8(reinterpret_cast<const char *>(value));
            av_free(value);
        }
    }
    // Reached after a failed parse as well; these calls accept null pointers.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
    return result;
}

TEST_F(EffectCatalogTest, ProjectTextReachesFfmpegAsOneValue)
{
    // Holds the characters that have meaning in a filter graph: comma, brackets, semicolon, colon,
    // equals sign, quotes and a backslash, along with spaces.
    const QString hostile = QStringLiteral("a,negate[x];[x]movie=/etc/passwd:k='q' \\ end");
    for (const tovel::EffectInstance &instance :
         {effect("metadata", {{"mode", "add"}, {"key", "k"}, {"value", hostile}}),
          effect("x", {{"value", hostile}}, "tag")}) {
        // No package is passed. The first instance names its filter directly; the second is
        // resolved through the catalogue id "tag", whose fixedParams supply mode and key.
        const QString description = EffectCatalog::libavFilterSpec(instance, nullptr);
        ASSERT_FALSE(description.isEmpty());
        const auto [filters, value] = parseWithFfmpeg(description, "value");
        // Too little escaping would split the value into further filters or fail to parse, giving
        // a count other than 1.
        EXPECT_EQ(filters, 1) << description.toStdString();
        // Catches the opposite error as well: surplus escaping would leave backslashes in the
        // value that FFmpeg reads back.
        EXPECT_EQ(value, hostile) << description.toStdString();
    }
}

TEST(FilterSpec, FormattingAndGraphNames)
{
    EXPECT_EQ(formatFilterArgs("", {{"a", 1}}), "");
    // An invalid variant is skipped, the rest follow in key order, and a bool is written as a
    // word.
    EXPECT_EQ(formatFilterArgs("eq", {{"b", QVariant()}, {"a", 0.25}, {"c", true}}), "eq=a=0.25:c=true");
    // Placeholders are matched with their case and replaced wherever they occur; one without a
    // value stays in the text.
    EXPECT_EQ(substituteGraphTemplate("x={{a}}:y={{a}}:z={{b}}:w={{A}}", {{"a", 1}}), "x=1:y=1:z={{b}}:w={{A}}");
    // Two levels of FFmpeg parsing have to be survived. Colon, quote and backslash matter to the
    // option parser and again to the graph parser, so a colon gets two backslashes, a quote three,
    // and one backslash becomes four. Comma, brackets and semicolon matter to the graph alone and
    // get one.
    EXPECT_EQ(escapeFilterGraphText("a:b,c'd\\e[f]g;h"), "a\\\\:b\\,c\\\\\\'d\\\\\\\\e\\[f\\]g\\;h");
    // Pad labels, arguments and spaces are stripped, and both separators, semicolon and comma,
    // start a new filter.
    EXPECT_EQ(filterNamesOfGraph("[in] scale=w=2 [a]; [a]hue=h=1,negate[out]"), QStringList({"scale", "hue", "negate"}));
    EXPECT_EQ(filterNamesOfGraph(""), QStringList());
    for (const char *key : {"w", "h", "preset", "lr", "luma_radius", "x-y"})
        EXPECT_TRUE(isSafeFilterOptionKey(QString::fromLatin1(key))) << key;
    // Refused keys are the bare "f", names with file, path or url in them regardless of case, an
    // empty key, and keys holding the separators "=" or ":". A hyphen is accepted, as "x-y" shows
    // above.
    for (const char *key : {"f", "file", "FILE", "filename", "textfile", "fontfile", "stats_file", "url", "a=b", "a:b",
                            "", "lut_path", "logfile"})
        EXPECT_FALSE(isSafeFilterOptionKey(QString::fromLatin1(key))) << key;
}

} // namespace
