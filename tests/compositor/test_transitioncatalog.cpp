/*
 * Checks how a transition package folder is read and how the static catalogue gathers such
 * folders. The parsing tests write a manifest and a shader into a temporary folder, pass it to
 * parseTransitionPackage and compare the fields or the error message. The catalogue tests call
 * reload with several folders, then read the result back through transitions, categories, find and
 * parameterValues. The catalogue's content outlives a test, so its fixture loads a folder without
 * packages on the way out.
 */
#include "compositor/transitioncatalog.h"

#include "model/project.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>

using tovel::test::MessageCapture;
using tovel::test::packageFixturePath;
using tovel::test::plainShader;
using tovel::test::writePackageFiles;

namespace {

// The smallest pipeline these tests load without an error. It names ok.frag, so a package built
// with it needs that file beside its manifest.
const QByteArray onePass = R"("pipeline": {"passes": [{"fragmentShader": "ok.frag"}]})";

// Puts the given members before the shared pipeline in one JSON object. The comma is added when
// there are members: `"id": "s"` gives `{"id": "s", "pipeline": ...}`, while empty input gives an
// object with the pipeline alone.
QByteArray manifest(const QByteArray &members)
{
    return "{" + members + (members.isEmpty() ? "" : ", ") + onePass + "}";
}

class TransitionPackageTest : public tovel::test::TempDirTest {
protected:
    // A package with the given manifest and a plain shader.
    QString writePackage(const QString &name, const QByteArray &manifestText)
    {
        const QString dir = tempPath(name);
        EXPECT_TRUE(writePackageFiles(dir, {{"transition.json", manifestText}, {"ok.frag", plainShader()}}));
        return dir;
    }

    // Saves a strip of the given size and returns its path, built with QDir::filePath so that it
    // can be compared with the parsed one. The folder has to exist already, since QImage::save
    // creates none.
    QString writeStrip(const QString &dir, const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        // A QImage made from a size starts with undefined pixels, so they are filled before
        // saving. The tests look at the size, not the colour.
        image.fill(Qt::darkCyan);
        const QString path = QDir(dir).filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(TransitionPackageTest, FixtureWipeReadsCompletely)
{
    const QString dir = packageFixturePath("transitions/wipe");
    // Starts with text in it to show that a successful parse clears the message of an earlier
    // failure.
    QString error = "stale";
    const TransitionPackage wipe = parseTransitionPackage(dir, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(wipe.id, "wipe");
    EXPECT_EQ(wipe.displayName, "Wipe");
    EXPECT_EQ(wipe.category, "wipes");
    EXPECT_EQ(wipe.order, 1);
    EXPECT_EQ(wipe.audioCurve, "crossfade");
    EXPECT_EQ(wipe.previewStripPath, QDir(dir).filePath("preview_strip.png"));
    EXPECT_EQ(wipe.previewFrames, 10) << "an 80 by 8 strip holds ten square frames";
    ASSERT_EQ(wipe.parameters.size(), 2);
    EXPECT_TRUE(wipe.parameters[1].isBoolean);
    // A fixed value is kept apart from the two adjustable parameters counted above.
    EXPECT_EQ(wipe.fixedParams.value("edgeColor").toString(), "#ffffff");
    EXPECT_TRUE(wipe.pipeline.valid);
    EXPECT_EQ(wipe.pipeline.baseDir, dir);
    ASSERT_EQ(wipe.pipeline.passes.size(), 1);
    EXPECT_EQ(wipe.pipeline.passes[0].inputs.size(), 3);
}

TEST_F(TransitionPackageTest, DefaultsAudioCurvesAndPreviewFrames)
{
    // With nothing but an id and a pipeline, the fields checked below show the defaults; the
    // display name falls back to the id.
    QString dir = writePackage("plain", manifest(R"("id": "plain")"));
    QString error;
    TransitionPackage package = parseTransitionPackage(dir, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(package.displayName, "plain");
    EXPECT_EQ(package.category, "basic");
    EXPECT_EQ(package.audioCurve, "crossfade");
    EXPECT_EQ(package.order, 0);
    EXPECT_TRUE(package.previewStripPath.isEmpty());
    EXPECT_EQ(package.previewFrames, 0);

    for (const char *curve : {"dip", "hold", "crossfade"}) {
        // The pieces join to `"id": "c", "audioCurve": "dip"` for the first name. Separate folders
        // keep one case's files out of the next.
        dir = writePackage(QString("curve_%1").arg(curve), manifest(QByteArray(R"("id": "c", "audioCurve": ")") + curve + "\""));
        EXPECT_EQ(parseTransitionPackage(dir, &error).audioCurve, curve);
        EXPECT_TRUE(error.isEmpty());
    }

    struct StripCase {
        QSize size;
        // JSON text put into the manifest as it stands, so "12" becomes the number 12. Null leaves
        // the member out.
        const char *frames;
        int expected;
    };
    // Without a usable count, the frames are the width divided by the height: 1280 / 128 = 10. For
    // 100 by 128 that would be 0, and one frame is expected instead. A positive count in the
    // manifest wins over the size, so 50 by 10 gives 12 and not 5, while 0 and -3 fall back to the
    // measured 10.
    const StripCase strips[] = {
        {{1280, 128}, nullptr, 10}, {{100, 128}, nullptr, 1}, {{1280, 128}, "12", 12},
        {{50, 10}, "12", 12},       {{1280, 128}, "0", 10},   {{1280, 128}, "-3", 10},
    };
    int n = 0;
    for (const StripCase &strip : strips) {
        // Begins with a comma because it follows the previewStrip member.
        const QByteArray frames = strip.frames ? QByteArray(R"(, "previewFrames": )") + strip.frames : QByteArray();
        dir = writePackage(QString("strip%1").arg(n++), manifest(R"("id": "s", "previewStrip": "strips/s.png")" + frames));
        // The strip lies in a subfolder, which shows that the manifest's relative path is resolved
        // against the package folder.
        QDir().mkpath(dir + "/strips");
        const QString path = writeStrip(dir, "strips/s.png", strip.size);
        package = parseTransitionPackage(dir, &error);
        EXPECT_EQ(package.previewStripPath, path);
        EXPECT_EQ(package.previewFrames, strip.expected) << strip.size.width() << "x" << strip.size.height();
    }

    // A strip whose size cannot be read counts as one frame.
    dir = writePackage("garbage", manifest(R"("id": "g")"));
    // The manifest names no strip here, so the file is picked up by its default name,
    // preview_strip.png.
    ASSERT_TRUE(writePackageFiles(dir, {{"preview_strip.png", "not a picture"}}));
    package = parseTransitionPackage(dir, &error);
    EXPECT_FALSE(package.previewStripPath.isEmpty());
    EXPECT_EQ(package.previewFrames, 1);
}

// One manifest that must be refused. A null manifest means that no file is written, an empty
// string that an empty file is. In the error, %DIR% stands for the package folder and %JSON% for
// Qt's own parse message, both known only when the test runs.
struct BrokenTransition {
    const char *name;
    const char *manifest;
    const char *error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BrokenTransition. Failures then show the case's name instead of the bytes of its pointers.
void PrintTo(const BrokenTransition &c, std::ostream *os) { *os << c.name; }

class BrokenTransitionTest : public TransitionPackageTest, public ::testing::WithParamInterface<BrokenTransition> {};

TEST_P(BrokenTransitionTest, FailsWithItsMessage)
{
    const BrokenTransition &c = GetParam();
    const QString dir = tempPath("pkg");
    // The shader is there in each case, so a failure comes from the manifest and not from a
    // missing ok.frag.
    QMap<QString, QByteArray> files{{"ok.frag", plainShader()}};
    if (c.manifest)
        files.insert("transition.json", c.manifest);
    ASSERT_TRUE(writePackageFiles(dir, files));
    QString error;
    const TransitionPackage package = parseTransitionPackage(dir, &error);
    QJsonParseError parseError;
    // Parses the same text with Qt to get the wording for %JSON%, which keeps Qt's messages out of
    // the table. Cases without the placeholder don't use the result.
    QJsonDocument::fromJson(c.manifest ? c.manifest : "", &parseError);
    const QString expected =
        QString::fromUtf8(c.error).replace("%DIR%", dir).replace("%JSON%", parseError.errorString());
    EXPECT_EQ(error, expected);
    // The message is also kept in the package, so code that holds just the package can still tell
    // why it failed.
    EXPECT_EQ(package.pipeline.error, expected);
}

// AudioCurveCapitalised has no pipeline either, yet the curve is what gets reported, so the curve
// is checked before the passes. The case names become part of the test names and must therefore be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenTransitionTest,
    ::testing::Values(
        BrokenTransition{"NoManifest", nullptr, "cannot open %DIR%/transition.json"},
        BrokenTransition{"EmptyManifest", "", "empty transition.json"},
        BrokenTransition{"NotJson", "{\"id\" \"x\"}", "invalid JSON: %JSON%"},
        BrokenTransition{"TopLevelString", "\"wipe\"", "invalid JSON: %JSON%"},
        BrokenTransition{"NoId", R"({"displayName": "Nameless", "pipeline": {"passes": [{"fragmentShader": "ok.frag"}]}})",
                         "transition.json missing id"},
        BrokenTransition{"AudioCurveCapitalised", R"({"id": "x", "audioCurve": "Hold"})", "unknown audioCurve 'Hold'"},
        BrokenTransition{"NoPipeline", R"({"id": "x"})", "pipeline has no passes"},
        BrokenTransition{"ReservedParameter", R"({"id": "x", "parameters": [{"identifier": "u_progress"}],
                             "pipeline": {"passes": [{"fragmentShader": "ok.frag"}]}})",
                         "parameter 'u_progress' collides with reserved uniform"},
        BrokenTransition{"ParameterWithoutIdentifier", R"({"id": "x", "parameters": [{}],
                             "pipeline": {"passes": [{"fragmentShader": "ok.frag"}]}})",
                         "parameter missing identifier"},
        BrokenTransition{"ThirdSource", R"({"id": "x", "pipeline": {"passes": [{"fragmentShader": "ok.frag",
                             "inputs": [{"type": "source_texture", "index": 2}]}]}})",
                         "source_texture index 2 out of range (0..1)"}),
    [](const ::testing::TestParamInfo<BrokenTransition> &info) { return std::string(info.param.name); });

class TransitionCatalogTest : public TransitionPackageTest {
protected:
    // Passes a folder that holds no packages, because an empty list would load the normal search
    // paths instead.
    void TearDown() override { TransitionCatalog::reload({tempPath("none")}); }
};

TEST_F(TransitionCatalogTest, LoadOrderCategoriesDuplicatesAndSkips)
{
    const QString extra = tempPath("extra");
    const QString later = tempPath("later");
    auto package = [](const QByteArray &members) { return manifest(members); };
    // The orders 0, 3 and 3 here meet the fixture wipe's 1, so the expected sequence is slide,
    // wipe, grid, melt. Package d must be skipped with a warning, and the folder without a
    // manifest must be passed over silently.
    ASSERT_TRUE(writePackageFiles(extra, {{"a/transition.json", package(R"("id": "slide", "order": 0)")},
                                          {"a/ok.frag", plainShader()},
                                          {"b/transition.json", package(R"("id": "grid", "category": "Geometric", "order": 3)")},
                                          {"b/ok.frag", plainShader()},
                                          {"c/transition.json", package(R"("id": "melt", "category": " Liquid!", "order": 3)")},
                                          {"c/ok.frag", plainShader()},
                                          {"d/transition.json", R"({"id": "broken", "audioCurve": "fade"})"},
                                          {"empty/keep.txt", ""}}));
    // Repeats the fixture's id in a folder that is searched last.
    ASSERT_TRUE(writePackageFiles(later, {{"w/transition.json", package(R"("id": "wipe", "displayName": "Second wipe")")},
                                          {"w/ok.frag", plainShader()}}));
    // Has to exist before the reload, which is when the messages are written.
    MessageCapture capture;
    TransitionCatalog::reload({packageFixturePath("transitions"), extra, later});

    QStringList ids;
    for (const TransitionPackage &p : TransitionCatalog::transitions())
        ids.append(p.id);
    EXPECT_EQ(ids, QStringList({"slide", "wipe", "grid", "melt"}));
    // Category names are normalised: "Geometric" becomes geometric, and " Liquid!" loses its space
    // and exclamation mark. The labels come from the catalogue, not from the manifests.
    const QList<EffectCategory> expected = {
        {"basic", "Basic"}, {"wipes", "Wipes"}, {"geometric", "Grid & Geometric"}, {"liquid", "Particle & Liquid"}};
    EXPECT_EQ(TransitionCatalog::categories(), expected);

    const auto wipe = TransitionCatalog::find("wipe");
    ASSERT_TRUE(wipe);
    EXPECT_EQ(wipe->displayName, "Wipe") << "the first directory wins";
    EXPECT_FALSE(TransitionCatalog::find("crossfade")) << "the built-in cross-fade is not a package";
    // Lookup goes by the exact id, so the display name finds nothing.
    EXPECT_FALSE(TransitionCatalog::find("Wipe"));
    EXPECT_FALSE(TransitionCatalog::find("broken"));

    // Whole lists are compared, so an extra message fails the test too. This comes before the
    // second reload, which reads package d again.
    EXPECT_EQ(capture.warnings(),
              QStringList({QString("TransitionPackageLoader: skip %1: unknown audioCurve 'fade'").arg(QDir(extra).filePath("d"))}));
    EXPECT_EQ(capture.debugs(), QStringList({QString("TransitionPackageLoader: duplicate id 'wipe' in %1 (ignored)")
                                                 .arg(QDir(later).filePath("w"))}));

    // A package found before a reload stays whole after it.
    TransitionCatalog::reload({extra});
    EXPECT_FALSE(TransitionCatalog::find("wipe"));
    EXPECT_EQ(wipe->pipeline.textures.size(), 1);
    EXPECT_EQ(wipe->previewFrames, 10);
}

TEST_F(TransitionCatalogTest, ParameterValuesAndAudioCurve)
{
    TransitionCatalog::reload({packageFixturePath("transitions")});
    const auto wipe = TransitionCatalog::find("wipe");
    ASSERT_TRUE(wipe);
    EXPECT_EQ(wipe->audioCurve, "crossfade");

    tovel::Transition transition;
    transition.kind = "wipe";
    QVariantMap values = TransitionCatalog::parameterValues(transition, *wipe);
    // The fixed edgeColor plus the defaults of softness and reverse.
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value("edgeColor").toString(), "#ffffff");
    // The types are checked as well as the values: a number must arrive as a double and a switch
    // as a bool.
    EXPECT_EQ(values.value("softness").typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(values.value("softness").toDouble(), 0.1);
    EXPECT_EQ(values.value("reverse").typeId(), QMetaType::Bool);
    EXPECT_FALSE(values.value("reverse").toBool());

    // softness is given as text and offset is not declared by the package. Both must come through,
    // which makes four values with edgeColor and reverse.
    transition.parameters = {{"reverse", true}, {"softness", "0.4"}, {"offset", 2}};
    values = TransitionCatalog::parameterValues(transition, *wipe);
    EXPECT_TRUE(values.value("reverse").toBool());
    EXPECT_EQ(values.value("softness").toString(), "0.4") << "the transition's values pass unchanged";
    EXPECT_FALSE(values.contains("offset_neg")) << "transitions derive no values";
    EXPECT_EQ(values.size(), 4);
}

TEST_F(TransitionCatalogTest, EmptyDirsMeanTheSearchPaths)
{
    const QByteArray previous = qgetenv("TOVEL_TRANSITIONS_DIR");
    qputenv("TOVEL_TRANSITIONS_DIR", packageFixturePath("transitions").toLocal8Bit());
    EXPECT_EQ(transitionSearchPaths().first(), packageFixturePath("transitions"));
    // Has to run while the variable is set, as the search paths are worked out from it. The lookup
    // at the end reads what was loaded here, so the old value can be put back first.
    TransitionCatalog::reload();
    qputenv("TOVEL_TRANSITIONS_DIR", previous);
    EXPECT_TRUE(TransitionCatalog::find("wipe"));
}

} // namespace
