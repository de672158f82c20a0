/*
 * Checks how a package directory with an effect.json becomes an EffectPackage, and how several
 * search directories become one ordered list. Manifests come from the fixture tree or are written
 * to a temporary directory, then read with parseEffectPackage, which reports a failure both
 * through its error argument and in pipeline.error. The table of broken manifests pins the exact
 * message of each failure, and where two faults meet, which one is reported. loadEffectPackages
 * builds on the same reading; its tests capture the log, because a skipped or duplicate package
 * shows up only there.
 */
#include "compositor/effectpackage.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using tovel::test::MessageCapture;
using tovel::test::packageFixturePath;
using tovel::test::plainShader;
using tovel::test::writePackageFiles;

namespace {

// Asks Qt for the text at run time, so the expected messages do not hard-code its wording. For
// valid JSON this is Qt's "no error" text.
QString jsonErrorText(const QByteArray &text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.errorString();
}

class EffectPackageTest : public tovel::test::TempDirTest {};

TEST_F(EffectPackageTest, FixturePackagesReadCompletely)
{
    const QString tintDir = packageFixturePath("effects/color_tint");
    // Starts non-empty to show that a successful read clears the caller's string.
    QString error = "stale";
    const EffectPackage tint = parseEffectPackage(tintDir, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(tint.pipeline.error.isEmpty());
    EXPECT_EQ(tint.id, "color_tint");
    EXPECT_EQ(tint.displayName, "Colour Tint");
    EXPECT_EQ(tint.category, "color");
    EXPECT_EQ(tint.order, 1);
    EXPECT_TRUE(tint.gpu);
    EXPECT_FALSE(tint.compositorOnly);
    EXPECT_FALSE(tint.requiresFace);
    EXPECT_TRUE(tint.thumbnailPath.isEmpty()) << "the package has no thumbnail";
    // Fatal because the entries are indexed next.
    ASSERT_EQ(tint.parameters.size(), 2);
    EXPECT_EQ(tint.parameters[0].identifier, "amount");
    EXPECT_DOUBLE_EQ(tint.parameters[0].defaultValue, 0.5);
    EXPECT_TRUE(tint.parameters[1].isBoolean);
    // Fixed values are kept apart from the two adjustable parameters: tint is not in that list.
    EXPECT_EQ(tint.fixedParams.value("tint").toString(), "#ff8000");
    EXPECT_TRUE(tint.pipeline.valid);
    EXPECT_EQ(tint.pipeline.baseDir, tintDir);
    ASSERT_EQ(tint.pipeline.passes.size(), 1);
    // The shader text itself is already loaded by the parse, not just its file name.
    EXPECT_TRUE(tint.pipeline.passes[0].fragmentSource.contains("uniform vec3 tint;"));

    const QString blurDir = packageFixturePath("effects/two_pass_blur");
    const EffectPackage blur = parseEffectPackage(blurDir, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(blur.category, "blur_focus");
    // The thumbnail is given as a path joined to the package directory, not as the bare file name.
    EXPECT_EQ(blur.thumbnailPath, QDir(blurDir).filePath("thumbnail.png"));
    ASSERT_EQ(blur.parameters.size(), 1);
    EXPECT_EQ(blur.parameters[0].displayName, "Radius");
    EXPECT_DOUBLE_EQ(blur.parameters[0].maxValue, 20.0);
    EXPECT_EQ(blur.pipeline.passes.size(), 2);
    EXPECT_EQ(blur.pipeline.buffers.size(), 1);
}

TEST_F(EffectPackageTest, BackendsAndDefaults)
{
    const QString dir = tempPath("p");
    // Each extra key would matter for another backend: a filter name, a pipeline whose shader does
    // not exist, and a parameter with a reserved name. A compositor package has to load in spite
    // of them.
    ASSERT_TRUE(writePackageFiles(dir, {{"effect.json", R"({"backend": "compositor", "id": "time_echo",
        "filterName": "ignored", "pipeline": {"passes": [{"fragmentShader": "missing.frag"}]},
        "parameters": [{"identifier": "u_time"}]})"},
                                        {"own.png", "x"}}));
    QString error;
    EffectPackage package = parseEffectPackage(dir, &error);
    EXPECT_TRUE(error.isEmpty()) << "the pipeline is read for gpu only, reserved names are refused for gpu only";
    EXPECT_TRUE(package.compositorOnly);
    EXPECT_FALSE(package.gpu);
    // The name in the manifest is dropped, so the package cannot be taken for one that runs an
    // FFmpeg filter.
    EXPECT_TRUE(package.filterName.isEmpty());
    // Not valid and yet no error: for backends other than gpu, valid being false does not mean the
    // package failed to load.
    EXPECT_FALSE(package.pipeline.valid);
    // Without a displayName the id is shown; the category and order below are likewise defaults,
    // as the manifest sets neither.
    EXPECT_EQ(package.displayName, "time_echo");
    EXPECT_EQ(package.category, "dreamy");
    EXPECT_EQ(package.order, 0);

    // Only effect.json is written again; own.png from the first write is still there and serves as
    // the thumbnail.
    ASSERT_TRUE(writePackageFiles(dir, {{"effect.json", R"({"backend": "libav", "id": "hue_shift", "order": 4,
        "category": "  Blur FX ", "requires": "face", "thumbnail": "own.png",
        "filterName": "hue", "graphTemplate": "hue=h={{h}}", "fixedParams": {"s": 1}})"}}));
    package = parseEffectPackage(dir, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(package.filterName, "hue");
    // Kept with its {{h}} placeholder; reading the package fills nothing in.
    EXPECT_EQ(package.graphTemplate, "hue=h={{h}}");
    // The category is normalised: "  Blur FX " loses its outer blanks, goes to lower case and gets
    // an underscore for the inner one.
    EXPECT_EQ(package.category, "blur_fx");
    EXPECT_EQ(package.order, 4);
    EXPECT_TRUE(package.requiresFace);
    EXPECT_EQ(package.thumbnailPath, QDir(dir).filePath("own.png"));
    EXPECT_DOUBLE_EQ(package.fixedParams.value("s").toDouble(), 1.0);

    // An absolute thumbnail path is taken as it stands when it lies inside the package.
    ASSERT_TRUE(writePackageFiles(
        dir, {{"effect.json", QString(R"({"backend": "libav", "id": "a", "filterName": "negate", "thumbnail": "%1"})")
                                  .arg(QDir(dir).absoluteFilePath("./own.png"))
                                  .toUtf8()}}));
    package = parseEffectPackage(dir, &error);
    // The manifest spelled the path with "./" in it; the stored path comes without it.
    EXPECT_EQ(package.thumbnailPath, QDir(dir).absoluteFilePath("own.png"));
}

// One manifest that must be refused, with the full message expected.
struct BrokenEffect {
    const char *name;
    // Null: no effect.json at all.
    const char *manifest;
    // %DIR% is the package directory, %JSON% the parser's text for the manifest.
    const char *error;
};

// Lets gtest print the case by name. Its fallback would dump the raw bytes of the struct, which
// are pointers and differ from run to run.
void PrintTo(const BrokenEffect &c, std::ostream *os) { *os << c.name; }

class BrokenEffectTest : public tovel::test::TempDirTest, public ::testing::WithParamInterface<BrokenEffect> {};

TEST_P(BrokenEffectTest, FailsWithItsMessage)
{
    const BrokenEffect &c = GetParam();
    const QString dir = tempPath("pkg");
    // A usable shader is always present, so a case that names ok.frag fails for its own reason and
    // not for a missing file.
    QMap<QString, QByteArray> files{{"ok.frag", plainShader()}};
    // A null manifest leaves the file out, while an empty string writes a file of zero bytes; the
    // two have different messages.
    if (c.manifest)
        files.insert("effect.json", c.manifest);
    ASSERT_TRUE(writePackageFiles(dir, files));

    QString error;
    const EffectPackage package = parseEffectPackage(dir, &error);
    // Both placeholders are filled here because neither the temporary directory nor Qt's parser
    // text is known when the table is built.
    const QString expected = QString::fromUtf8(c.error)
                                 .replace("%DIR%", dir)
                                 .replace("%JSON%", jsonErrorText(c.manifest ? c.manifest : ""));
    EXPECT_EQ(error, expected);
    // The failure also travels inside the returned package, so a caller that keeps only the
    // package can still tell why it is unusable.
    EXPECT_EQ(package.pipeline.error, expected);
    EXPECT_EQ(package.pipeline.baseDir, dir);
    // The error argument may be null; the message must then still reach pipeline.error.
    EXPECT_FALSE(parseEffectPackage(dir, nullptr).pipeline.error.isEmpty());
}

// Some rows carry two faults to pin the order of checks: RequiresCheckedBeforeId also lacks an id.
// TopLevelArray is well-formed JSON, so its message ends in Qt's "no error" text; it fails because
// the top level is not an object. The GPU rows name their parameter with "key", which is accepted
// in place of "identifier". LibavWithoutFilter shows that an empty filterName counts as none. The
// names become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEffectTest,
    ::testing::Values(
        BrokenEffect{"NoManifest", nullptr, "cannot open %DIR%/effect.json"},
        BrokenEffect{"EmptyManifest", "", "empty effect.json"},
        BrokenEffect{"NotJson", "{\"backend\": ", "invalid JSON: %JSON%"},
        BrokenEffect{"TopLevelArray", "[{\"backend\": \"gpu\"}]", "invalid JSON: %JSON%"},
        BrokenEffect{"NoBackend", R"({"id": "x"})", "effect.json missing backend"},
        BrokenEffect{"BackendCapitalised", R"({"id": "x", "backend": "Gpu"})", "unsupported backend 'Gpu'"},
        BrokenEffect{"BackendUnknown", R"({"id": "x", "backend": "opencl"})", "unsupported backend 'opencl'"},
        BrokenEffect{"RequiresFaces", R"({"id": "x", "backend": "compositor", "requires": "faces"})",
                     "unsupported requires 'faces'"},
        BrokenEffect{"RequiresCheckedBeforeId", R"({"backend": "compositor", "requires": "hands"})",
                     "unsupported requires 'hands'"},
        BrokenEffect{"NoId", R"({"backend": "compositor", "displayName": "Nameless"})", "effect.json missing id"},
        BrokenEffect{"ParameterWithoutIdentifier", R"({"id": "x", "backend": "libav", "filterName": "hue",
                         "parameters": [{"label": "H"}]})",
                     "parameter missing identifier"},
        BrokenEffect{"GpuReservedParameter", R"({"id": "x", "backend": "gpu", "parameters": [{"key": "u_progress"}],
                         "pipeline": {"passes": [{"fragmentShader": "ok.frag"}]}})",
                     "parameter 'u_progress' collides with reserved uniform"},
        BrokenEffect{"GpuFaceUniformParameter", R"({"id": "x", "backend": "gpu", "parameters": [{"key": "u_faceCount"}],
                         "pipeline": {"passes": [{"fragmentShader": "ok.frag"}]}})",
                     "parameter 'u_faceCount' collides with reserved uniform"},
        BrokenEffect{"GpuWithoutPipeline", R"({"id": "x", "backend": "gpu"})", "pipeline has no passes"},
        BrokenEffect{"GpuPipelineError", R"({"id": "x", "backend": "gpu",
                         "pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "source_texture", "index": 1}]}]}})",
                     "source_texture index 1 out of range (0..0)"},
        BrokenEffect{"LibavWithoutFilter", R"({"id": "x", "backend": "libav", "filterName": "", "pipeline": {}})",
                     "libav effect needs filterName or graphTemplate"}),
    [](const ::testing::TestParamInfo<BrokenEffect> &info) { return std::string(info.param.name); });

TEST_F(EffectPackageTest, LoaderOrderDuplicatesAndSkips)
{
    const QString first = tempPath("first");
    const QString second = tempPath("second");
    // A template: %1 takes the id and %2 the order, filled in by the lambda below.
    const QByteArray compositor = R"({"backend": "compositor", "id": "%1", "order": %2})";
    auto manifest = [&](const char *id, int order) { return QString(compositor).arg(id).arg(order).toUtf8(); };
    // The folder zz_x holds id x, so sorting or comparing by folder name instead of by id would
    // give a different result. The notes folder has no effect.json and must be passed over without
    // a warning.
    ASSERT_TRUE(writePackageFiles(first, {{"zz_x/effect.json", manifest("x", 0)},
                                          {"c/effect.json", manifest("c", 2)},
                                          {"bad/effect.json", R"({"backend": "gpu", "id": "bad"})"},
                                          {"notes/readme.txt", "not a package"}}));
    // This x has order -5 but comes from the later directory, so it must lose to the first one.
    ASSERT_TRUE(writePackageFiles(second, {{"x/effect.json", manifest("x", -5)},
                                           {"b/effect.json", manifest("b", 1)},
                                           {"a/effect.json", manifest("a", 1)}}));

    // Has to exist before the load, as the messages are logged during it.
    MessageCapture capture;
    // An empty path and a directory that does not exist are both tolerated; the exact message
    // lists below leave no room for a complaint about them.
    const QList<EffectPackage> packages = loadEffectPackages({QString(), tempPath("missing"), first, second});
    QStringList ids;
    for (const EffectPackage &package : packages)
        ids.append(package.id);
    // Sorted by order: x has 0, a and b share 1 and come out as a, b, and c has 2.
    EXPECT_EQ(ids, QStringList({"x", "a", "b", "c"}));
    EXPECT_EQ(packages[0].pipeline.baseDir, QDir(first).filePath("zz_x")) << "the earlier search directory wins";
    // 0 and not -5: the duplicate is ignored as a whole and does not lend its order to the package
    // that won.
    EXPECT_EQ(packages[0].order, 0);

    // A broken package is a warning and does not stop the others from loading, while a duplicate
    // id is only a debug message.
    EXPECT_EQ(capture.warnings(),
              QStringList({QString("EffectPackageLoader: skip %1: pipeline has no passes").arg(QDir(first).filePath("bad"))}));
    EXPECT_EQ(capture.debugs(), QStringList({QString("EffectPackageLoader: duplicate id 'x' in %1 (ignored)")
                                                 .arg(QDir(second).filePath("x"))}));
}

TEST_F(EffectPackageTest, FixtureTreeLoadsInOrder)
{
    MessageCapture capture;
    const QList<EffectPackage> packages = loadEffectPackages({packageFixturePath("effects")});
    // An exact count, so a package added to the fixture tree has to be added here too.
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(packages[0].id, "color_tint");
    EXPECT_EQ(packages[1].id, "two_pass_blur");
    EXPECT_TRUE(capture.warnings().isEmpty()) << capture.warnings().join('\n').toStdString();
}

} // namespace
