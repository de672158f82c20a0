/*
 * Pins down how package parameters are read from JSON and how stored values are made fit for use.
 * parsePackageParameters() turns an array into declarations, and the other parameter functions
 * take those declarations as their reference: bounding fits a value into the declared range,
 * scaling multiplies pixel lengths by the render scale. Bounding works in the package's own units,
 * so it belongs before scaling. The remaining tests cover the names reserved for uniforms and the
 * conversion of a JSON object into a variant map.
 */
#include "compositor/packageparameter.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <limits>

namespace {

QJsonArray jsonArray(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    // A helper that returns a value cannot use the fatal ASSERT macros. After a parse error the
    // document is null and array() gives an empty array, so the caller goes on with no elements.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array();
}

// One JSON text and the fields its single parameter must end up with. The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct ParameterCase {
    const char *name;
    const char *json;
    const char *identifier;
    const char *displayName;
    double minValue;
    double maxValue;
    double defaultValue;
    bool isBoolean;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside ParameterCase.
// Failures then show the case name in place of the raw bytes of the structure.
void PrintTo(const ParameterCase &c, std::ostream *os) { *os << c.name; }

class ParameterSchema : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(ParameterSchema, ReadsFieldsWithFallbacks)
{
    const ParameterCase &c = GetParam();
    QList<PackageParameter> parameters;
    QString error;
    // Reserved names are checked in this call, so a case must not use one as its identifier.
    ASSERT_TRUE(parsePackageParameters(jsonArray(c.json), &parameters, true, &error)) << error.toStdString();
    ASSERT_EQ(parameters.size(), 1);
    const PackageParameter &p = parameters.first();
    EXPECT_EQ(p.identifier, QString::fromUtf8(c.identifier));
    EXPECT_EQ(p.displayName, QString::fromUtf8(c.displayName));
    EXPECT_DOUBLE_EQ(p.minValue, c.minValue);
    EXPECT_DOUBLE_EQ(p.maxValue, c.maxValue);
    EXPECT_DOUBLE_EQ(p.defaultValue, c.defaultValue);
    EXPECT_EQ(p.isBoolean, c.isBoolean);
    EXPECT_TRUE(error.isEmpty());
}

// A long key wins over its short form, but an empty text or a value of the wrong type falls
// through to the short key and then to the fallback: the identifier as display name, 0 to 1 as
// range, 0 as default. In WrongTypesCountAsAbsent the text "2" is no number, so "min" gives -1,
// and the maximum, with no short key beside it, becomes 1. A JSON true is no number either, so a
// switch is on by default just when its default is written as 1. Parsing neither orders the ends
// nor clamps: 5, 3 and 7 are kept as written.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterSchema,
    ::testing::Values(
        ParameterCase{"ShortKeysBoolean", R"([{"key": "amount", "type": "bool", "default": 1}])", "amount", "amount",
                      0.0, 1.0, 1.0, true},
        ParameterCase{"LongKeysWinAndRangeIsStoredAsWritten",
                      R"([{"identifier": "x", "key": "y", "displayName": "X", "label": "L", "minValue": 5, "min": -9,
                           "maxValue": 3, "max": 99, "defaultValue": 7, "default": 0.5, "type": "float"}])",
                      "x", "X", 5.0, 3.0, 7.0, false},
        ParameterCase{"EmptyLongKeysFallBack", R"([{"identifier": "", "key": "k", "displayName": "", "label": "Lab"}])",
                      "k", "Lab", 0.0, 1.0, 0.0, false},
        ParameterCase{"WrongTypesCountAsAbsent",
                      R"([{"identifier": 5, "key": "k", "displayName": 3, "minValue": "2", "min": -1,
                           "maxValue": true, "defaultValue": true, "default": 0.25}])",
                      "k", "k", -1.0, 1.0, 0.25, false},
        ParameterCase{"BooleanDefaultWrittenAsJsonTrueReadsZero",
                      R"([{"identifier": "on", "type": "boolean", "defaultValue": true}])", "on", "on", 0.0, 1.0, 0.0,
                      true},
        ParameterCase{"ShortDefaultAsJsonTrueReadsZero", R"([{"identifier": "on", "type": "bool", "default": true}])",
                      "on", "on", 0.0, 1.0, 0.0, true},
        ParameterCase{"TypeIsCaseSensitive", R"([{"identifier": "b", "type": "Bool"}])", "b", "b", 0.0, 1.0, 0.0,
                      false},
        ParameterCase{"UnknownTypeIsNumber", R"([{"identifier": "n", "type": "int", "min": -3, "max": 3}])", "n", "n",
                      -3.0, 3.0, 0.0, false}),
    [](const ::testing::TestParamInfo<ParameterCase> &info) { return std::string(info.param.name); });

TEST(ParameterSchemaErrors, StopsAtFirstBadElementKeepingEarlierOnes)
{
    QList<PackageParameter> parameters;
    QString error;
    // The second element has a label, which does not stand in for an identifier. Parsing ends
    // there: "a" is already in the list and "c" is never reached, so a caller that gets false may
    // still hold a partial list.
    EXPECT_FALSE(parsePackageParameters(jsonArray(R"([{"identifier": "a"}, {"label": "no id"}, {"identifier": "c"}])"),
                                        &parameters, false, &error));
    EXPECT_EQ(error, "parameter missing identifier");
    ASSERT_EQ(parameters.size(), 1);
    EXPECT_EQ(parameters.first().identifier, "a");

    // A non-object element reads as an empty object; a null error pointer is allowed.
    parameters.clear();
    EXPECT_FALSE(parsePackageParameters(jsonArray(R"([3])"), &parameters, false, nullptr));
    EXPECT_TRUE(parameters.isEmpty());

    // Appends to what is already there; an error string is left alone on success.
    QString untouched = "before";
    EXPECT_TRUE(parsePackageParameters(jsonArray(R"([{"identifier": "x"}, {"identifier": "x"}])"), &parameters,
                                       false, &untouched));
    EXPECT_EQ(parameters.size(), 2) << "duplicate identifiers are not detected";
    EXPECT_EQ(untouched, "before");
}

TEST(ParameterSchemaErrors, ReservedNamesRejectedOnlyWhenAsked)
{
    struct Case {
        const char *name;
        bool rejected;
    };
    // The cases show two kinds of match. Names beginning with u_texture or u_face are refused
    // whatever follows, as with u_textureX, while u_time is refused as a whole name, so u_timeX
    // passes. Case counts, and a reserved name in the middle, as in my_u_time, does no harm.
    const Case cases[] = {
        {"u_time", true},      {"u_texture2", true},  {"u_faceCenter", true}, {"u_progress", true},
        {"u_textureX", true},  {"u_face", true},      {"u_Time", false},      {"my_u_time", false},
        {"u_timeX", false},    {"amount", false},
    };
    for (const Case &c : cases) {
        const QString id = QString::fromLatin1(c.name);
        const QJsonArray array{QJsonObject{{"identifier", id}}};
        QList<PackageParameter> parameters;
        QString error;
        EXPECT_EQ(parsePackageParameters(array, &parameters, true, &error), !c.rejected) << c.name;
        if (c.rejected) {
            EXPECT_EQ(error, QString("parameter '%1' collides with reserved uniform").arg(id));
        }
        // The parser appends, so the list is emptied before the second pass, which accepts the
        // same names because the check is switched off.
        parameters.clear();
        EXPECT_TRUE(parsePackageParameters(array, &parameters, false, &error)) << c.name;
    }
}

// "px" marks a length in canvas pixels, which the renderer scales to its size; any other unit is
// not one it knows and reads as none.
TEST(ParameterUnits, PixelLengthsScaleWithTheRenderSize)
{
    QList<PackageParameter> parameters;
    // Two pixel lengths, a plain number, a number with an unknown unit and a switch that claims to
    // be a length. The checks below rely on this order.
    ASSERT_TRUE(parsePackageParameters(jsonArray(R"([
        {"identifier": "radius", "defaultValue": 8, "unit": "px"},
        {"identifier": "shift", "defaultValue": 4, "unit": "px"},
        {"identifier": "amount", "defaultValue": 0.5},
        {"identifier": "angle", "defaultValue": 30, "unit": "deg"},
        {"identifier": "on", "type": "bool", "defaultValue": 1, "unit": "px"}])"),
                                       &parameters, false, nullptr));
    ASSERT_EQ(parameters.size(), 5);
    EXPECT_EQ(parameters[0].unit, "px");
    EXPECT_TRUE(parameters[2].unit.isEmpty());
    // The unit "deg" is dropped without failing the parse, so the angle reads like the amount,
    // which states no unit at all.
    EXPECT_TRUE(parameters[3].unit.isEmpty());

    // The shift is left out on purpose, to see what scaling does with a length that the project
    // has not stored.
    QVariantMap values{{"radius", 40.0}, {"amount", 0.25}, {"angle", 90.0}, {"on", true}};
    scalePixelParameters(&values, parameters, 0.5);
    EXPECT_DOUBLE_EQ(values.value("radius").toDouble(), 20.0);
    // The default 4 times 0.5 is written into the map as 2. Left absent, the length would be
    // filled in later at its full default and look twice as large at this render size.
    EXPECT_DOUBLE_EQ(values.value("shift").toDouble(), 2.0) << "an absent length scales from its default";
    EXPECT_DOUBLE_EQ(values.value("amount").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(values.value("angle").toDouble(), 90.0);
    // A switch stays a bool even with "px" beside it; multiplying it by 0.5 would turn it into a
    // number.
    EXPECT_EQ(values.value("on"), QVariant(true));
    // At full size nothing changes, not even the absent ones.
    QVariantMap full{{"radius", 40.0}};
    scalePixelParameters(&full, parameters, 1.0);
    EXPECT_EQ(full, (QVariantMap{{"radius", 40.0}}));
}

// A stored value comes from a project file or the interface and may be anything: a parameter takes
// it as a number within its range, or as its default when it gives no finite number.
TEST(ParameterBounds, StoredValuesComeInRangeOrAsTheDefault)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<PackageParameter> parameters;
    // "turned" has its ends swapped and must behave as 1 to 5. "delay" writes no range and so gets
    // 0 to 1 from the parser, with a default of 300 far outside it; bounding then lets values
    // reach the default, so 120 is kept and 500 becomes 300.
    ASSERT_TRUE(parsePackageParameters(jsonArray(R"([
        {"identifier": "level", "minValue": 1, "maxValue": 5, "defaultValue": 2},
        {"identifier": "turned", "minValue": 5, "maxValue": 1, "defaultValue": 2},
        {"identifier": "delay", "defaultValue": 300},
        {"identifier": "on", "type": "bool", "defaultValue": 1},
        {"identifier": "position", "minValue": 0, "maxValue": 4, "defaultValue": 1},
        {"identifier": "tint", "minValue": 0, "maxValue": 1, "defaultValue": 0.5}])"),
                                       &parameters, false, nullptr));
    // Returns a copy of the declaration. An unknown id marks the test as failed but does not stop
    // it, and the loop goes on with an empty declaration.
    const auto parameter = [&](const char *id) {
        for (const PackageParameter &p : parameters)
            if (p.identifier == QLatin1String(id))
                return p;
        ADD_FAILURE() << id;
        return PackageParameter();
    };
    // Switches and words follow rules of their own. A number turns a switch on above one half (0.7
    // is on, 0.3 is off); a word or a value that is not a number gives the default, so "off"
    // yields true here because the default is 1. A colour text passes unchanged under "tint", and
    // "top" passes under "position" but gives the default 0.5 under "tint".
    struct Case {
        const char *name;
        const char *parameter;
        QVariant stored;
        QVariant expected; // its type too
    };
    // Finite numbers are clamped and all else takes the default: 1e89 becomes 5, the maximum, but
    // infinity becomes 2, the default. Text is read as a number first, with blanks around it
    // allowed, so " 9 " becomes 9 and then 5, while "inf" and "nan" give no finite number. True
    // counts as 1. Lists, maps, null and an unset value give the default, even a list that holds
    // one number in range.
    const Case cases[] = {
        {"above the maximum", "level", 8.0, 5.0},
        {"below the minimum", "level", -3.0, 1.0},
        {"inside", "level", 3.5, 3.5},
        {"an integer", "level", 4, 4.0},
        {"huge", "level", 1e89, 5.0},
        {"huge negative", "level", -1e89, 1.0},
        {"infinite", "level", inf, 2.0},
        {"negative infinite", "level", -inf, 2.0},
        {"not a number", "level", nan, 2.0},
        {"a numeric text", "level", QString("4.5"), 4.5},
        {"a numeric text above the maximum", "level", QString(" 9 "), 5.0},
        {"the text inf", "level", QString("inf"), 2.0},
        {"the text nan", "level", QString("nan"), 2.0},
        {"a word", "level", QString("loud"), 2.0},
        {"an empty text", "level", QString(), 2.0},
        {"true", "level", true, 1.0},
        {"a list", "level", QVariantList{3.0}, 2.0},
        {"a map", "level", QVariantMap{{"x", 3.0}}, 2.0},
        {"null", "level", QVariant::fromValue(nullptr), 2.0},
        {"nothing stored", "level", QVariant(), 2.0},
        {"ends written the other way round", "turned", 9.0, 5.0},
        {"ends written the other way round, below", "turned", 0.0, 1.0},
        {"no range written: up to the default", "delay", 500.0, 300.0},
        {"no range written: inside", "delay", 120.0, 120.0},
        {"a switch keeps its bool", "on", false, false},
        {"a switch above one half", "on", 0.7, true},
        {"a switch below one half", "on", 0.3, false},
        {"a switch given a huge number", "on", 1e89, true},
        {"a switch given a numeric text", "on", QString("0"), false},
        {"a switch given not a number", "on", nan, true},
        {"a switch given a word", "on", QString("off"), true},
        {"a colour text", "tint", QString("#ff0000"), QString("#ff0000")},
        {"a position word", "position", QString("top"), QString("top")},
        {"a word under another name", "tint", QString("top"), 0.5},
    };
    for (const Case &c : cases) {
        const QVariant bounded = boundedParameterValue(parameter(c.parameter), c.stored);
        // The type is compared on its own because QVariant finds an integer 4 and a double 4.0
        // equal, so the next check alone would let an unconverted integer through.
        EXPECT_EQ(bounded.typeId(), c.expected.typeId()) << c.name;
        EXPECT_EQ(bounded, c.expected) << c.name;
        // The plain number form is compared where the result is a double and must agree with the
        // variant form exactly. Cases that end as a bool or a text are left out.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_EQ(boundedParameterNumber(parameter(c.parameter), c.stored), c.expected.toDouble()) << c.name;
    }
}

// Only the values of declared parameters are bounded, lengths in pixels too (in the package's
// units, before a render size scales them).
TEST(ParameterBounds, MapsBoundTheDeclaredValues)
{
    QList<PackageParameter> parameters;
    ASSERT_TRUE(parsePackageParameters(jsonArray(R"([
        {"identifier": "amount", "minValue": 0, "maxValue": 1, "defaultValue": 0.5},
        {"identifier": "radius", "minValue": 2, "maxValue": 60, "defaultValue": 16, "unit": "px"}])"),
                                       &parameters, false, nullptr));
    // 7 is cut to 1 and 1000 to 60. The undeclared "extra" has no range to be held to and keeps
    // even a huge value.
    QVariantMap values{{"amount", 7.0}, {"radius", 1000.0}, {"extra", 1e89}};
    boundParameterValues(&values, parameters);
    EXPECT_EQ(values, (QVariantMap{{"amount", 1.0}, {"radius", 60.0}, {"extra", 1e89}}));
    // A missing value stays missing: the package's default fills it in later.
    values = {};
    // Unlike scaling at a size other than 1, bounding adds no entry for a parameter that the map
    // lacks.
    boundParameterValues(&values, parameters);
    EXPECT_TRUE(values.isEmpty());
}

TEST(ReservedUniformNames, FixedListAndTexturePrefix)
{
    // Names starting with u_texture are reserved whatever follows, while the others here count as
    // whole names.
    for (const char *name : {"u_resolution", "u_time", "u_timeUs", "u_frameIndex", "u_currentTexture", "u_progress",
                             "u_fromTexture", "u_toTexture", "u_texture", "u_texture1", "u_textureAnything"})
        EXPECT_TRUE(isReservedUniformName(QString::fromLatin1(name))) << name;
    // u_faceCenter is not on this list although the parser refuses it, so the parser's check
    // covers more than this function; code that needs both must not rely on this one alone.
    // u_times and u_tex show that neither a longer nor a shorter form of a reserved name matches.
    for (const char *name : {"u_faceCenter", "u_Resolution", "u_times", "U_time", "time", "", "u_tex"})
        EXPECT_FALSE(isReservedUniformName(QString::fromLatin1(name))) << name;
}

TEST(JsonObjectToVariantMap, ConvertsByJsonTypeAndReplacesSameNames)
{
    const QJsonObject object = QJsonDocument::fromJson(
                                   R"({"flag": true, "count": 3, "text": "#ff0000", "none": null,
                                       "list": [1, "a"], "nested": {"k": 2}})")
                                   .object();
    // "count" starts as a text, to show that the object's value replaces both the value and its
    // type; "keep" has no counterpart in the object and must survive.
    QVariantMap map{{"count", QString("old")}, {"keep", 42}};
    jsonObjectToVariantMap(object, &map);
    // Six members from the object plus "keep" make seven, as "count" is replaced and not added.
    // This also proves that "none" has an entry, since the isNull() check below would hold for a
    // missing key too.
    EXPECT_EQ(map.size(), 7);
    EXPECT_EQ(map.value("flag").typeId(), QMetaType::Bool);
    EXPECT_TRUE(map.value("flag").toBool());
    // JSON has a single number type, so even the whole number 3 arrives as a double, and so does
    // the 2 inside the nested map.
    EXPECT_EQ(map.value("count").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(map.value("count").toDouble(), 3.0);
    EXPECT_EQ(map.value("text").typeId(), QMetaType::QString);
    EXPECT_TRUE(map.value("none").isNull());
    EXPECT_EQ(map.value("list").toList().size(), 2);
    EXPECT_EQ(map.value("nested").toMap().value("k").toDouble(), 2.0);
    EXPECT_EQ(map.value("keep").toInt(), 42);
}

} // namespace
