// The audio effect packages shipped beside the program, found as the program finds them (no search
// folder given, no environment variable), with the content's licence beside them: each loads
// without a warning, is named in the interface's spelling with labels that agree with its sliders,
// every category of the audio browser holds presets, and each preset, run through a real rack on a
// one-second tone, changes the tone and stays finite at the ends of its parameters.
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"
#include "playback/audiofx/audioeffectregistry.h"

#include "model/project.h"
#include "support/messagecapture.h"
#include "support/qtprinters.h"
#include "support/shippedcontent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using tovel::AudioEffectRack;
using tovel::EffectInstance;

namespace {

constexpr int kRate = 48000;

// A plucked note in stereo: 220 Hz with partials up to the sibilant band, fading from 0.9 to about
// 0.02 over one second, so that the effects that follow the level (gate, leveler, compressor) meet
// both loud and quiet parts. The right channel lags a little, so that the stereo effects have two
// different sides to work on.
std::vector<float> pluckedTone()
{
    std::vector<float> out(2 * std::size_t(kRate));
    const double partials[][2] = {{220, 0.55}, {660, 0.2}, {1760, 0.12}, {4400, 0.07}, {8800, 0.06}};
    for (int i = 0; i < kRate; ++i) {
        const double t = double(i) / kRate;
        const double envelope = std::exp(-3.8 * t);
        double left = 0;
        double right = 0;
        for (const auto &p : partials) {
            left += p[1] * std::sin(2 * M_PI * p[0] * t);
            right += p[1] * std::sin(2 * M_PI * p[0] * t + 0.3);
        }
        out[2 * std::size_t(i)] = float(0.9 * envelope * left);
        out[2 * std::size_t(i) + 1] = float(0.9 * envelope * right);
    }
    return out;
}

// The tone after the package's chain with these parameter values, in the mixer's slices of 512.
std::vector<float> throughRack(const AudioEffectPackage &package, const QVariantMap &values)
{
    EffectInstance instance;
    instance.catalogId = package.id;
    instance.parameters = values;
    const QList<tovel::AudioEffectSpec> specs = AudioEffectCatalog::resolveEffects({instance});
    AudioEffectRack rack;
    EXPECT_TRUE(rack.configure(specs, kRate));
    std::vector<float> samples = pluckedTone();
    for (int start = 0; start < kRate; start += 512)
        rack.process(samples.data() + 2 * std::size_t(start), std::min(512, kRate - start));
    return samples;
}

double rms(const std::vector<float> &a)
{
    double sum = 0;
    for (float v : a)
        sum += double(v) * v;
    return std::sqrt(sum / double(a.size()));
}

// How far a lies from b, as a share of b's level.
double relativeDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(a.size())) / rms(b);
}

// The largest magnitude, or infinity when any sample is not finite.
double peakOf(const std::vector<float> &a)
{
    double peak = 0;
    for (float v : a) {
        if (!std::isfinite(v))
            return INFINITY;
        peak = std::max(peak, double(std::abs(v)));
    }
    return peak;
}

QVariantMap defaultsOf(const AudioEffectPackage &package)
{
    QVariantMap values;
    for (const PackageParameter &p : package.parameters)
        values.insert(p.identifier, p.defaultValue);
    return values;
}

QSet<QString> iconNames()
{
    QSet<QString> names;
    QFile list(QStringLiteral(TOVEL_ICON_DIR "/lucide-icons.txt"));
    if (list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                names.insert(QString::fromUtf8(line.trimmed()));
    }
    for (const QFileInfo &own : QDir(QStringLiteral(TOVEL_ICON_DIR)).entryInfoList({QStringLiteral("*.svg")}))
        names.insert(own.completeBaseName());
    return names;
}

class ShippedAudioEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        qunsetenv("TOVEL_AUDIO_EFFECTS_DIR");
        tovel::test::MessageCapture capture;
        AudioEffectCatalog::reload();
        s_loadWarnings = new QStringList(capture.warnings());
    }
    static void TearDownTestSuite()
    {
        delete s_loadWarnings;
        s_loadWarnings = nullptr;
    }
    static inline QStringList *s_loadWarnings = nullptr;
};

} // namespace

TEST_F(ShippedAudioEffects, OnePackageForEachProcessorLoadsFromTheProgramsFolderWithoutAWarning)
{
    EXPECT_TRUE(s_loadWarnings->isEmpty()) << s_loadWarnings->join('\n').toStdString();
    const QString shipped = tovel::test::shippedFolder(QStringLiteral("audio-effects"));
    EXPECT_EQ(tovel::test::shippedLicenceProblem(QStringLiteral("audio-effects")), QString());
    const QList<AudioEffectPackage> packages = AudioEffectCatalog::effects();

    QStringList processors;
    QSet<QString> names;
    const QSet<QString> icons = iconNames();
    for (const AudioEffectPackage &package : packages) {
        SCOPED_TRACE(package.id.toStdString());
        processors << package.processor;
        EXPECT_EQ(QFileInfo(package.packageDir).absolutePath(), QFileInfo(shipped).absoluteFilePath());
        EXPECT_NE(package.displayName, package.id) << "a name for people, not the id";
        EXPECT_FALSE(names.contains(package.displayName));
        names.insert(package.displayName);
        EXPECT_TRUE(icons.contains(package.icon)) << "icon " << package.icon.toStdString() << " is not in the icon set";
        EXPECT_FALSE(package.parameters.isEmpty());

        // Every slider reaches the chain, its default lies within its range, and what its label says
        // of its unit or range agrees with it. Names are spelt as the interface spells them.
        EXPECT_EQ(tovel::test::otherSpellings(package.displayName), QStringList());
        EXPECT_EQ(tovel::test::otherSpellings(AudioEffectCatalog::categoryLabel(package.category)), QStringList());
        const QStringList bound = tovel::createEffectChain(package.processor)->parameterNames();
        for (const PackageParameter &p : package.parameters) {
            SCOPED_TRACE(p.identifier.toStdString());
            EXPECT_TRUE(bound.contains(p.identifier)) << "the processor does not take this parameter";
            EXPECT_FALSE(p.displayName.isEmpty() || p.displayName == p.identifier);
            EXPECT_LT(p.minValue, p.maxValue);
            EXPECT_GE(p.defaultValue, p.minValue);
            EXPECT_LE(p.defaultValue, p.maxValue);
            EXPECT_EQ(tovel::test::otherSpellings(p.displayName), QStringList());
            if (!p.isBoolean)
                EXPECT_EQ(tovel::test::labelRangeProblem(p.displayName, p.minValue, p.maxValue), QString());
        }
    }
    processors.sort();
    EXPECT_EQ(processors, tovel::audioEffectProcessorIds());
}

TEST_F(ShippedAudioEffects, EveryCategoryOfTheAudioBrowserHoldsPresets)
{
    // The browser's chips are the catalogue's categories in list order, the voices first.
    QStringList ids;
    for (const EffectCategory &category : AudioEffectCatalog::categories())
        ids << category.id;
    EXPECT_EQ(ids, (QStringList{"voice", "transmission", "texture", "space"}));
    for (const QString &id : ids) {
        int count = 0;
        for (const AudioEffectPackage &package : AudioEffectCatalog::effects())
            count += package.category == id ? 1 : 0;
        EXPECT_GE(count, 3) << id.toStdString();
    }
}

TEST_F(ShippedAudioEffects, EachPresetChangesAToneAndStaysFiniteAtTheEndsOfItsParameters)
{
    const std::vector<float> dry = pluckedTone();
    const QList<AudioEffectPackage> packages = AudioEffectCatalog::effects();
    ASSERT_FALSE(packages.isEmpty());
    for (const AudioEffectPackage &package : packages) {
        SCOPED_TRACE(package.id.toStdString());
        const QVariantMap defaults = defaultsOf(package);
        const std::vector<float> wet = throughRack(package, defaults);
        EXPECT_LT(peakOf(wet), 8.0);
        EXPECT_GT(relativeDifference(wet, dry), 0.01) << "the preset at its defaults leaves the tone as it was";

        QVariantMap allLow = defaults;
        QVariantMap allHigh = defaults;
        for (const PackageParameter &p : package.parameters) {
            SCOPED_TRACE(p.identifier.toStdString());
            allLow.insert(p.identifier, p.minValue);
            allHigh.insert(p.identifier, p.maxValue);
            QVariantMap low = defaults;
            low.insert(p.identifier, p.minValue);
            QVariantMap high = defaults;
            high.insert(p.identifier, p.maxValue);
            const std::vector<float> atLow = throughRack(package, low);
            const std::vector<float> atHigh = throughRack(package, high);
            EXPECT_LT(peakOf(atLow), 100.0);
            EXPECT_LT(peakOf(atHigh), 100.0);
            // The slider does something: its two ends sound different.
            EXPECT_GT(relativeDifference(atLow, atHigh), 0.001);
        }
        EXPECT_LT(peakOf(throughRack(package, allLow)), 100.0);
        EXPECT_LT(peakOf(throughRack(package, allHigh)), 100.0);
    }
}
