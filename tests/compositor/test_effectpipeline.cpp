/*
 * Checks how the pipeline part of a manifest is turned into buffers, textures and passes with
 * their shader texts loaded. Fixture manifests and inline JSON go through parseEffectPipeline,
 * which fills the pipeline it is given, returns false with a message on the first fault, and sets
 * valid only on success. The highest source index passed in decides how many pictures a pass may
 * read: 0 for an effect, 1 for a transition. Further tests pin the defaults, the message of each
 * fault, what remains after a failure and the rule that files must lie inside the package.
 * parsePassInput and parsePassOutput are also called directly.
 */
#include "compositor/effectpipeline.h"

#include "packagetestutil.h"
#include "support/packagefixtures.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using tovel::test::packageFixturePath;
using tovel::test::plainShader;
using tovel::test::writePackageFiles;
using Kind = EffectPipeline::PassInput::Kind;
using Target = EffectPipeline::PassOutput::Target;

namespace {

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void. If the file
// cannot be opened, the failure is recorded and an empty object is returned, so the caller then
// fails with "pipeline has no passes".
QJsonObject readManifest(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reports a typing mistake in a test's own JSON as such. Otherwise it would become an empty
// object, and a case expecting "pipeline has no passes" would pass for the wrong reason.
QJsonObject jsonObject(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

TEST(EffectPipelineFixtures, TwoPassBlurReadsBufferPassesAndShaderTexts)
{
    const QString dir = packageFixturePath("effects/two_pass_blur");
    EffectPipeline pipeline;
    // Set before the call to show, further down, that parsing leaves it as the caller set it.
    pipeline.baseDir = dir;
    QString error;
    ASSERT_TRUE(parseEffectPipeline(readManifest(dir + "/effect.json"), dir, 0, &pipeline, &error))
        << error.toStdString();
    EXPECT_TRUE(pipeline.valid);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(pipeline.baseDir, dir);

    // Fatal size checks guard the indexing after them here and in the other tests.
    ASSERT_EQ(pipeline.buffers.size(), 1);
    EXPECT_EQ(pipeline.buffers[0].id, "half");
    EXPECT_DOUBLE_EQ(pipeline.buffers[0].scale, 0.5);
    EXPECT_TRUE(pipeline.textures.isEmpty());

    ASSERT_EQ(pipeline.passes.size(), 2);
    const EffectPipeline::Pass &first = pipeline.passes[0];
    EXPECT_EQ(first.passIndex, 0);
    EXPECT_EQ(first.fragmentShader, "shaders/blur_h.frag");
    EXPECT_TRUE(first.fragmentSource.startsWith("#version 330 core\n"));
    // Tells the two shaders apart: the first pass must hold the horizontal text, the second the
    // vertical one with u_resolution.y.
    EXPECT_TRUE(first.fragmentSource.contains("u_resolution.x"));
    ASSERT_EQ(first.inputs.size(), 1);
    EXPECT_EQ(first.inputs[0].kind, Kind::SourceTexture);
    EXPECT_EQ(first.inputs[0].sourceIndex, 0);
    EXPECT_EQ(first.output.target, Target::Buffer);
    // The first pass writes the half-size buffer, and the second reads it by the same id and
    // writes the canvas.
    EXPECT_EQ(first.output.bufferId, "half");

    const EffectPipeline::Pass &second = pipeline.passes[1];
    EXPECT_EQ(second.passIndex, 1);
    EXPECT_TRUE(second.fragmentSource.contains("u_resolution.y"));
    ASSERT_EQ(second.inputs.size(), 1);
    EXPECT_EQ(second.inputs[0].kind, Kind::Buffer);
    EXPECT_EQ(second.inputs[0].bufferId, "half");
    EXPECT_EQ(second.output.target, Target::Canvas);
}

TEST(EffectPipelineFixtures, WipeReadsBothSourcesAndPackageTexture)
{
    const QString dir = packageFixturePath("transitions/wipe");
    const QJsonObject manifest = readManifest(dir + "/transition.json");
    EffectPipeline pipeline;
    QString error;
    // A highest index of 1 lets passes read two source pictures, numbered 0 and 1.
    ASSERT_TRUE(parseEffectPipeline(manifest, dir, 1, &pipeline, &error)) << error.toStdString();
    ASSERT_EQ(pipeline.textures.size(), 1);
    EXPECT_EQ(pipeline.textures[0].id, "map");
    EXPECT_EQ(pipeline.textures[0].file, "wipe_map.png");
    // file keeps the name from the manifest, while path is the full location in the package
    // directory.
    EXPECT_EQ(pipeline.textures[0].path, QDir(dir).filePath("wipe_map.png"));
    ASSERT_EQ(pipeline.passes.size(), 1);
    const auto &inputs = pipeline.passes[0].inputs;
    // The inputs are expected in the order the manifest lists them.
    ASSERT_EQ(inputs.size(), 3);
    EXPECT_EQ(inputs[0].kind, Kind::SourceTexture);
    EXPECT_EQ(inputs[0].sourceIndex, 0);
    EXPECT_EQ(inputs[1].kind, Kind::SourceTexture);
    EXPECT_EQ(inputs[1].sourceIndex, 1);
    EXPECT_EQ(inputs[2].kind, Kind::Texture);
    EXPECT_EQ(inputs[2].textureId, "map");
    EXPECT_EQ(pipeline.passes[0].output.target, Target::Canvas);

    // The same pipeline as a video effect may read only source picture 0.
    EffectPipeline asEffect;
    // Index 1 was accepted above; only the lower limit makes the same manifest fail. The range in
    // the message is built from that limit.
    EXPECT_FALSE(parseEffectPipeline(manifest, dir, 0, &asEffect, &error));
    EXPECT_EQ(error, "source_texture index 1 out of range (0..0)");
    EXPECT_FALSE(asEffect.valid);
}

class EffectPipelineTest : public tovel::test::TempDirTest {};

// The shortest manifest that is accepted: one pass that names just its shader.
TEST_F(EffectPipelineTest, OnePassWithoutInputsOrOutputReadsSourceToCanvas)
{
    const QString dir = tempPath("fx");
    // Two files, since the second manifest in this test also uses b.frag.
    ASSERT_TRUE(writePackageFiles(dir, {{"a.frag", plainShader()}, {"b.frag", plainShader()}}));
    EffectPipeline pipeline;
    QString error;
    ASSERT_TRUE(parseEffectPipeline(jsonObject(R"({"pipeline": {"passes": [{"fragmentShader": "a.frag"}]}})"), dir, 0,
                                    &pipeline, &error));
    ASSERT_EQ(pipeline.passes.size(), 1);
    EXPECT_EQ(pipeline.passes[0].passIndex, 0);
    ASSERT_EQ(pipeline.passes[0].inputs.size(), 1);
    EXPECT_EQ(pipeline.passes[0].inputs[0].kind, Kind::SourceTexture);
    EXPECT_EQ(pipeline.passes[0].inputs[0].sourceIndex, 0);
    EXPECT_EQ(pipeline.passes[0].output.target, Target::Canvas);
    // The text is kept exactly as it is in the file, with nothing added or trimmed.
    EXPECT_EQ(pipeline.passes[0].fragmentSource, QString::fromUtf8(plainShader()));

    // Buffer scale defaults to 1; an empty inputs array and an empty output object on the last pass
    // mean the defaults; passIndex defaults to the position, an explicit one is kept.
    EffectPipeline second;
    // Pass 0 fills b, pass 1 reads b and fills c, and pass 2 leaves both its ends to the defaults.
    // The first two passes need their outputs spelled out, because only the last pass may go
    // without one.
    ASSERT_TRUE(parseEffectPipeline(jsonObject(R"({"pipeline": {
        "intermediateBuffers": [{"id": "b"}, {"id": "c"}],
        "passes": [
            {"fragmentShader": "a.frag", "passIndex": 7, "output": {"type": "buffer", "id": "b"}},
            {"fragmentShader": "b.frag", "inputs": [{"type": "buffer", "id": "b"}], "output": {"type": "buffer", "id": "c"}},
            {"fragmentShader": "b.frag", "inputs": [], "output": {}}]}})"),
                                    dir, 0, &second, &error))
        << error.toStdString();
    ASSERT_EQ(second.buffers.size(), 2);
    EXPECT_DOUBLE_EQ(second.buffers[0].scale, 1.0);
    ASSERT_EQ(second.passes.size(), 3);
    // An explicit index does not shift the others: the passes come out as 7, 1, 2, not 7, 8, 9.
    EXPECT_EQ(second.passes[0].passIndex, 7);
    EXPECT_EQ(second.passes[1].passIndex, 1);
    EXPECT_EQ(second.passes[2].passIndex, 2);
    // The empty array gives one default input, not a pass without any.
    EXPECT_EQ(second.passes[2].inputs.size(), 1);
    EXPECT_EQ(second.passes[2].output.target, Target::Canvas);
    EXPECT_EQ(second.passes[1].output.bufferId, QStringLiteral("c"));

    // The signature of the shader texts is taken once, when they are read.
    EXPECT_FALSE(pipeline.sourceSignature.isEmpty());
    // Computing the signature again from the finished pipeline must give the stored value, so it
    // may not depend on anything changed after it was taken.
    EXPECT_EQ(pipeline.sourceSignature, effectPipelineSignature(pipeline));
    EXPECT_EQ(second.sourceSignature, effectPipelineSignature(second));
    // One shader text against three, so the signatures have to differ.
    EXPECT_NE(second.sourceSignature, pipeline.sourceSignature);
}

// One pipeline that must be refused, with the message expected. The manifest has to be well-formed
// JSON, as jsonObject reports anything else as a failure of its own.
struct BrokenPipeline {
    const char *name;
    const char *manifest;
    // The highest source picture a pass may name. The message prints it as the upper end of the
    // range.
    int maxSourceIndex;
    // %DIR% stands for the package directory.
    const char *error;
};

// Gives failures a readable case name instead of the struct's raw bytes.
void PrintTo(const BrokenPipeline &c, std::ostream *os) { *os << c.name; }

// Each case gets a temporary directory of its own from TempDirTest, so the files of one cannot
// affect another.
class BrokenPipelineTest : public tovel::test::TempDirTest, public ::testing::WithParamInterface<BrokenPipeline> {};

TEST_P(BrokenPipelineTest, FailsWithItsMessage)
{
    const BrokenPipeline &c = GetParam();
    const QString dir = tempPath("pkg");
    // The files the table refers to: a usable shader, one of zero length for the "empty shader"
    // message, and a texture that is no real picture. The missing-id case names noise.png, so its
    // only fault is the absent id.
    ASSERT_TRUE(writePackageFiles(dir, {{"ok.frag", plainShader()},
                                        {"sub/empty.frag", QByteArray()},
                                        {"noise.png", "not really a picture"}}));
    // A directory with a shader's name: it exists, so it is not reported as missing, but it cannot
    // be opened as a file. That gives "cannot open" its own case.
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.frag"));

    EffectPipeline pipeline;
    QString error;
    EXPECT_FALSE(parseEffectPipeline(jsonObject(c.manifest), dir, c.maxSourceIndex, &pipeline, &error));
    // Compares the whole text, so rewording a message in the parser means changing the table as
    // well.
    EXPECT_EQ(error, QString::fromUtf8(c.error).replace("%DIR%", dir));
    EXPECT_FALSE(pipeline.valid);
    // Runs again without an error string, which may be null, and into the pipeline the failed call
    // has already touched; the result must still be false.
    EXPECT_FALSE(parseEffectPipeline(jsonObject(c.manifest), dir, c.maxSourceIndex, &pipeline, nullptr));
}

// A macro and not a constant, because the table joins it to its neighbours as adjacent string
// literals. It has to stand between raw strings, as macros are not expanded inside them.
#define PASS_OK R"({"fragmentShader": "ok.frag"})"

// Pass numbers in the messages count from 0: PassWithoutShader has a good first pass and reports
// pass 1. In PipelineNotObject the pass is fine but "pipeline" is an array, which counts as no
// pipeline. Type names are case-sensitive, so "Buffer" is unknown although buffer b exists. A
// missing id and an unknown id have separate messages. In PassReadsTheBufferItWrites reading a is
// allowed; only b, the pass's own target, is refused, since OpenGL leaves sampling a texture while
// drawing into it undefined.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPipelineTest,
    ::testing::Values(
        BrokenPipeline{"NoPipeline", R"({"id": "x"})", 0, "pipeline has no passes"},
        BrokenPipeline{"NoPasses", R"({"pipeline": {"intermediateBuffers": []}})", 0, "pipeline has no passes"},
        BrokenPipeline{"EmptyPasses", R"({"pipeline": {"passes": []}})", 0, "pipeline has no passes"},
        BrokenPipeline{"PipelineNotObject", R"({"pipeline": [)" PASS_OK R"(]})", 0, "pipeline has no passes"},
        BrokenPipeline{"BufferWithoutId", R"({"pipeline": {"intermediateBuffers": [{"scale": 0.5}], "passes": [)" PASS_OK
                                          R"(]}})",
                       0, "intermediate buffer missing id"},
        BrokenPipeline{"BufferScaleZero", R"({"pipeline": {"intermediateBuffers": [{"id": "b", "scale": 0}], "passes": [)" PASS_OK
                                          R"(]}})",
                       0, "intermediate buffer scale must be > 0"},
        BrokenPipeline{"BufferScaleNegative",
                       R"({"pipeline": {"intermediateBuffers": [{"id": "b", "scale": -1}], "passes": [)" PASS_OK R"(]}})",
                       0, "intermediate buffer scale must be > 0"},
        BrokenPipeline{"TextureWithoutFile", R"({"pipeline": {"textures": [{"id": "t"}], "passes": [)" PASS_OK R"(]}})",
                       0, "texture needs both id and file"},
        BrokenPipeline{"TextureWithoutId", R"({"pipeline": {"textures": [{"file": "noise.png"}], "passes": [)" PASS_OK
                                           R"(]}})",
                       0, "texture needs both id and file"},
        BrokenPipeline{"TextureFileMissing",
                       R"({"pipeline": {"textures": [{"id": "t", "file": "gone/noise.png"}], "passes": [)" PASS_OK
                       R"(]}})",
                       0, "missing texture file 'gone/noise.png'"},
        BrokenPipeline{"PassWithoutShader",
                       R"({"pipeline": {"intermediateBuffers": [{"id": "b"}], "passes": [
                           {"fragmentShader": "ok.frag", "output": {"type": "buffer", "id": "b"}}, {"inputs": []}]}})",
                       0, "pass 1 missing fragmentShader"},
        BrokenPipeline{"ShaderFileMissing", R"({"pipeline": {"passes": [{"fragmentShader": "nope.frag"}]}})", 0,
                       "missing shader file 'nope.frag'"},
        BrokenPipeline{"ShaderEmpty", R"({"pipeline": {"passes": [{"fragmentShader": "sub/empty.frag"}]}})", 0,
                       "empty shader 'sub/empty.frag'"},
        BrokenPipeline{"ShaderIsFolder", R"({"pipeline": {"passes": [{"fragmentShader": "folder.frag"}]}})", 0,
                       "cannot open %DIR%/folder.frag"},
        BrokenPipeline{"UnknownBufferInput",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "buffer", "id": "b"}]}]}})",
                       0, "pass references unknown buffer 'b'"},
        BrokenPipeline{"UnknownTextureInput",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "texture", "id": "t"}]}]}})",
                       0, "pass references unknown texture 't'"},
        BrokenPipeline{"FirstOfTwoPassesWithoutOutput", R"({"pipeline": {"passes": [)" PASS_OK "," PASS_OK R"(]}})", 0,
                       "pass 0 missing output"},
        BrokenPipeline{"OutputUnknownBuffer",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "output": {"type": "buffer", "id": "zz"}}]}})",
                       0, "pass output references unknown buffer 'zz'"},
        BrokenPipeline{"InputTypeCapitalised",
                       R"({"pipeline": {"intermediateBuffers": [{"id": "b"}], "passes": [
                           {"fragmentShader": "ok.frag", "inputs": [{"type": "Buffer", "id": "b"}]}]}})",
                       0, "unknown pass input type 'Buffer'"},
        BrokenPipeline{"InputWithoutType", R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{}]}]}})",
                       0, "unknown pass input type ''"},
        BrokenPipeline{"EffectReadsSecondSource",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "source_texture", "index": 1}]}]}})",
                       0, "source_texture index 1 out of range (0..0)"},
        BrokenPipeline{"TransitionReadsThirdSource",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "source_texture", "index": 2}]}]}})",
                       1, "source_texture index 2 out of range (0..1)"},
        BrokenPipeline{"NegativeSourceIndex",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "source_texture", "index": -1}]}]}})",
                       1, "source_texture index -1 out of range (0..1)"},
        BrokenPipeline{"BufferInputWithoutId",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "buffer"}]}]}})", 0,
                       "buffer input missing id"},
        BrokenPipeline{"TextureInputWithoutId",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "inputs": [{"type": "texture", "id": ""}]}]}})",
                       0, "texture input missing id"},
        BrokenPipeline{"UnknownOutputType",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "output": {"type": "screen"}}]}})", 0,
                       "unknown pass output type 'screen'"},
        BrokenPipeline{"PassReadsTheBufferItWrites",
                       R"({"pipeline": {"intermediateBuffers": [{"id": "a"}, {"id": "b"}], "passes": [
                           {"fragmentShader": "ok.frag", "output": {"type": "buffer", "id": "b"}},
                           {"fragmentShader": "ok.frag", "inputs": [{"type": "buffer", "id": "a"}, {"type": "buffer", "id": "b"}],
                            "output": {"type": "buffer", "id": "b"}}]}})",
                       0, "pass 1 reads and writes buffer 'b'"},
        BrokenPipeline{"BufferOutputWithoutId",
                       R"({"pipeline": {"passes": [{"fragmentShader": "ok.frag", "output": {"type": "buffer"}}]}})", 0,
                       "buffer output missing id"}),
    [](const ::testing::TestParamInfo<BrokenPipeline> &info) { return std::string(info.param.name); });

TEST_F(EffectPipelineTest, FailureKeepsWhatWasReadBefore)
{
    const QString dir = tempPath("pkg");
    ASSERT_TRUE(writePackageFiles(dir, {{"ok.frag", plainShader()}}));
    EffectPipeline pipeline;
    QString error;
    // Both buffers and the first pass are fine; the fault comes only with the second shader.
    EXPECT_FALSE(parseEffectPipeline(jsonObject(R"({"pipeline": {
        "intermediateBuffers": [{"id": "a"}, {"id": "b", "scale": 2}],
        "passes": [{"fragmentShader": "ok.frag", "output": {"type": "buffer", "id": "a"}},
                   {"fragmentShader": "missing.frag"}]}})"),
                                     dir, 0, &pipeline, &error));
    EXPECT_EQ(error, "missing shader file 'missing.frag'");
    // Buffers are read before the passes, and each pass is added once it is complete, so two
    // buffers and one pass remain. Callers must therefore go by valid or the return value and not
    // by whether passes is empty.
    EXPECT_EQ(pipeline.buffers.size(), 2);
    EXPECT_EQ(pipeline.passes.size(), 1);
    EXPECT_FALSE(pipeline.valid);
}

// Shader and texture names come from manifests written by others: they may only reach files inside
// the package, so an existing file outside it reads as missing.
TEST_F(EffectPipelineTest, ShadersAndTexturesStayInsideThePackage)
{
    // The package is a subfolder of the temporary directory, so "../" from it still leads to a
    // place the test controls.
    const QString dir = tempPath("pkg");
    ASSERT_TRUE(writePackageFiles(dir, {{"ok.frag", plainShader()}}));
    // These files do exist and the shader is usable. If they did not, the "missing" messages would
    // appear even without any check on the location.
    ASSERT_TRUE(writePackageFiles(tempPath(), {{"outside.frag", plainShader()}, {"outside.png", "not really"}}));
    const QString outsideShader = tempPath("outside.frag");
    // Holds QString instead of plain literals because the absolute path in the second case is
    // known only at run time.
    struct Case { QString manifest; QString error; };
    // Three ways out: a relative shader path that climbs up, an absolute shader path, and a
    // texture that climbs up. The texture case uses a good shader, so only the texture can cause
    // the failure.
    const Case cases[] = {
        {R"({"pipeline": {"passes": [{"fragmentShader": "../outside.frag"}]}})", "missing shader file '../outside.frag'"},
        {QStringLiteral(R"({"pipeline": {"passes": [{"fragmentShader": "%1"}]}})").arg(outsideShader),
         QStringLiteral("missing shader file '%1'").arg(outsideShader)},
        {R"({"pipeline": {"textures": [{"id": "t", "file": "../outside.png"}], "passes": [{"fragmentShader": "ok.frag"}]}})",
         "missing texture file '../outside.png'"},
    };
    for (const Case &c : cases) {
        // Adds the manifest to any failure in the loop, as all cases share the same lines.
        SCOPED_TRACE(c.manifest.toStdString());
        EffectPipeline pipeline;
        QString error;
        // The pointer from constData() stays valid for the call, because the temporary byte array
        // lives until the end of the full expression.
        EXPECT_FALSE(parseEffectPipeline(jsonObject(c.manifest.toUtf8().constData()), dir, 0, &pipeline, &error));
        // The message repeats the name as the manifest wrote it and does not reveal that the file
        // exists elsewhere.
        EXPECT_EQ(error, c.error);
    }
}

// Calls the two parsers without a pipeline around them, so only the form of one input or output is
// judged.
TEST(PassInputOutput, AcceptedForms)
{
    EffectPipeline::PassInput input;
    QString error;
    ASSERT_TRUE(parsePassInput(jsonObject(R"({"type": "source_texture"})"), 1, &input, &error));
    EXPECT_EQ(input.kind, Kind::SourceTexture);
    // Without an index, source picture 0 is read.
    EXPECT_EQ(input.sourceIndex, 0);
    // The same object is parsed into again and again, so each call has to overwrite what it reads:
    // here the index goes from 0 to 1, and next the kind changes to a texture.
    ASSERT_TRUE(parsePassInput(jsonObject(R"({"type": "source_texture", "index": 1})"), 1, &input, &error));
    EXPECT_EQ(input.sourceIndex, 1);
    // No texture called lut is declared here, and it is accepted all the same: whether an id
    // exists is checked where the declared buffers and textures are known, in parseEffectPipeline.
    // The limit of 0 concerns source pictures only.
    ASSERT_TRUE(parsePassInput(jsonObject(R"({"type": "texture", "id": "lut"})"), 0, &input, &error));
    EXPECT_EQ(input.kind, Kind::Texture);
    EXPECT_EQ(input.textureId, "lut");

    EffectPipeline::PassOutput output;
    ASSERT_TRUE(parsePassOutput(jsonObject(R"({"type": "buffer", "id": "b"})"), &output, &error));
    EXPECT_EQ(output.target, Target::Buffer);
    EXPECT_EQ(output.bufferId, "b");
    // Canvas needs no id, unlike buffer.
    ASSERT_TRUE(parsePassOutput(jsonObject(R"({"type": "canvas"})"), &output, &error));
    EXPECT_EQ(output.target, Target::Canvas);
    // Type names must match in case, for outputs as for inputs.
    EXPECT_FALSE(parsePassOutput(jsonObject(R"({"type": "Canvas"})"), &output, &error));
    EXPECT_EQ(error, "unknown pass output type 'Canvas'");
}

} // namespace
