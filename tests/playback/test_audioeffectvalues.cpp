// Audio effect values that a project gives outside what the package allows, on the shipped
// compressor: read from a project document (or stored by the interface, for the numbers a
// document cannot hold), each is mixed down and exported as the value brought into the range, or
// as the default, and never gives a sample that is not finite. The document keeps what it holds.
#include "mixtestutil.h"

#include "compositor/gpucompositor.h"
#include "model/projectdocument.h"
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/exportpipeline.h"
#include "playback/timelineaudiomixer.h"
#include "support/tempdirtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace tovel;
using namespace tovel::test;

namespace {

constexpr TimeUs kLength = 600000;

class AudioEffectValuesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        AudioEffectCatalog::reload({QDir(QCoreApplication::applicationDirPath()).filePath("audio-effects")});
        m_sine = audioFixture("sine", 1.0, "wav", 440.0, 0.25);
    }
    void TearDown() override { AudioEffectCatalog::reload({tempPath("none")}); }

    // One audio clip with the compressor, the parameter stored as given.
    Project projectWith(const QString &key, const QVariant &value) const
    {
        EffectInstance compressor;
        compressor.name = "Compressor";
        compressor.catalogId = "compressor";
        compressor.parameters.insert(key, value);
        Clip clip = mediaClip("a", m_sine, 0, kLength);
        clip.audioEffects = {compressor};
        Project project;
        project.id = "values";
        project.width = 64;
        project.height = 36;
        project.fps = 25;
        project.sampleRate = kMixRate;
        project.tracks = {trackOf(TrackType::Audio, {clip})};
        return project;
    }

    QString m_sine;
};

QJsonValue storedParameter(const QJsonObject &document, const QString &key)
{
    return document["tracks"][0]["clips"][0]["audioEffects"][0]["parameters"][key];
}

// The project read from its document with valueJson (JSON text) standing for the parameter.
Project readWith(const Project &project, const QString &key, const QByteArray &valueJson)
{
    QByteArray text = QJsonDocument(projectToJson(project)).toJson(QJsonDocument::Compact);
    text.replace("\"@value@\"", valueJson);
    QJsonParseError parseError;
    const QJsonObject document = QJsonDocument::fromJson(text, &parseError).object();
    EXPECT_EQ(parseError.error, QJsonParseError::NoError) << text.toStdString();
    QString error;
    Project read = projectFromJson(document, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Kept as the file has it, also when written again.
    EXPECT_EQ(storedParameter(projectToJson(read), key), storedParameter(document, key)) << valueJson.toStdString();
    return read;
}

std::vector<float> mixdownOf(const Project &project)
{
    TimelineAudioMixer mixer;
    mixer.setProject(std::make_shared<const Project>(project));
    return pullBlocks([&mixer](TimeUs s, int n, int rate, float *out) { mixer.mixTimeline(s, n, rate, out); }, 0,
                      qint64(frameAt(kLength)), 1024);
}

// The export's sound (FLAC in Matroska) decoded by the ffmpeg command, as 16-bit samples.
std::vector<qint16> exportedSound(const Project &project, const QString &path)
{
    ExportSettings settings = defaultExportSettings();
    settings.videoCodecId = "ffv1";
    settings.audioCodecId = "flac";
    QString error;
    EXPECT_TRUE(exportProjectVideo(project, settings, path, &error, [](double) { return true; })) << error.toStdString();
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<qint16> samples(size_t(bytes.size()) / sizeof(qint16));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(qint16));
    return samples;
}

bool allFinite(const std::vector<float> &samples)
{
    return std::all_of(samples.cbegin(), samples.cend(), [](float s) { return std::isfinite(s); });
}

} // namespace

TEST_F(AudioEffectValuesTest, ValuesOutOfRangeSoundAsTheBoundedValueOrTheDefault)
{
    ASSERT_TRUE(GpuCompositor::isAvailable()) << "OpenGL is needed (run under Xvfb)";
    const std::shared_ptr<const AudioEffectPackage> package = AudioEffectCatalog::find("compressor");
    ASSERT_TRUE(package);
    // The ends and defaults the rows below rely on.
    QMap<QString, std::tuple<double, double, double>> declared;
    for (const PackageParameter &p : package->parameters)
        declared.insert(p.identifier, {p.minValue, p.maxValue, p.defaultValue});
    ASSERT_EQ(declared.value("makeup"), std::make_tuple(0.0, 4.0, 1.5));
    ASSERT_EQ(declared.value("threshold"), std::make_tuple(-60.0, 0.0, -18.0));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *name;
        const char *key;
        const char *documentValue; // JSON text in the document; null: stored by the interface
        double interfaceValue;
        double heardAs;
    };
    const Case cases[] = {
        {"above the maximum", "makeup", "6", 0, 4.0},
        {"below the minimum", "threshold", "-200", 0, -60.0},
        {"1e89", "makeup", "1e89", 0, 4.0},
        {"-1e89", "threshold", "-1e89", 0, -60.0},
        {"a number in a text", "makeup", "\"6\"", 0, 4.0},
        {"the text inf", "makeup", "\"inf\"", 0, 1.5},
        {"the text nan", "threshold", "\"nan\"", 0, -18.0},
        {"a word", "makeup", "\"loud\"", 0, 1.5},
        {"a list", "makeup", "[2]", 0, 1.5},
        {"null", "makeup", "null", 0, 1.5},
        {"infinity from the interface", "makeup", nullptr, inf, 1.5},
        {"not-a-number from the interface", "threshold", nullptr, nan, -18.0},
    };
    // The sound at a value inside the range, by key and value.
    std::map<std::pair<QString, double>, std::pair<std::vector<float>, std::vector<qint16>>> references;
    int exports = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Project project = c.documentValue ? readWith(projectWith(c.key, "@value@"), c.key, c.documentValue)
                                                : projectWith(c.key, c.interfaceValue);
        auto &reference = references[{c.key, c.heardAs}];
        if (reference.first.empty()) {
            const Project inRange = projectWith(c.key, c.heardAs);
            reference = {mixdownOf(inRange), exportedSound(inRange, tempPath(QString("ref%1.mkv").arg(exports++)))};
            ASSERT_GT(rmsOf(reference.first, 0, reference.first.size()), 0.001) << "the compressed tone";
        }

        const std::vector<float> mixed = mixdownOf(project);
        EXPECT_TRUE(allFinite(mixed));
        EXPECT_TRUE(mixed == reference.first) << "the mixdown differs from the one at " << c.heardAs;
        const std::vector<qint16> exported = exportedSound(project, tempPath(QString("out%1.mkv").arg(exports++)));
        ASSERT_EQ(exported.size(), reference.second.size());
        EXPECT_TRUE(exported == reference.second) << "the export differs from the one at " << c.heardAs;
    }
}

// A value that turns bad while the clip plays is pushed into the running rack as the default.
TEST_F(AudioEffectValuesTest, AValueChangedWhileMixingIsBoundedToo)
{
    const auto mixAcrossTheChange = [&](double later) {
        TimelineAudioMixer mixer;
        mixer.setProject(std::make_shared<const Project>(projectWith("makeup", 3.0)));
        const qint64 frames = qint64(frameAt(kLength));
        std::vector<float> out(2 * size_t(frames));
        for (qint64 done = 0; done < frames; done += 1024) {
            if (done == 10 * 1024)
                mixer.setProject(std::make_shared<const Project>(projectWith("makeup", later)));
            const int n = int(std::min<qint64>(1024, frames - done));
            mixer.mixTimeline(done * 1000000 / kMixRate, n, kMixRate, out.data() + 2 * done);
        }
        return out;
    };
    const std::vector<float> reference = mixAcrossTheChange(1.5);
    const std::vector<float> mixed = mixAcrossTheChange(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(allFinite(mixed));
    EXPECT_TRUE(mixed == reference);
    EXPECT_GT(rmsOf(reference, 20 * 2048, reference.size()), 0.05);
}
