// Audio effect packages and the catalogue: manifest rules with their messages, scanning, sorting,
// lookups, parameter resolution for the rack, and reloads while other threads read.
#include "playback/audiofx/audioeffectcatalog.h"
#include "playback/audiofx/audioeffectrack.h"

#include "model/project.h"
#include "support/tempdirtest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

using tovel::AudioEffectSpec;
using tovel::EffectInstance;

namespace {

// Collects the messages logged while it lives.
class MessageLog {
public:
    // The handler is a plain function pointer, so the lambda cannot capture this object and writes
    // to the static list. Two logs alive at once would therefore share that list, and the newer
    // one would empty it.
    MessageLog()
    {
        // The static list outlives each log, so messages from an earlier one would otherwise show
        // up here.
        s_messages.clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // The severity goes in front of the text, so a test can tell a warning from a debug
            // line: a warning "skip x" is kept as "warning skip x".
            s_messages << QStringLiteral("%1 %2").arg(type == QtWarningMsg ? "warning" : type == QtDebugMsg ? "debug" : "other", text);
        });
    }
    // Until this runs, messages go to the list and not to the previous handler.
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    // The reference is to the shared list, so the next MessageLog clears what it shows.
    const QStringList &messages() const { return s_messages; }

private:
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// The catalogue is reached through static functions and so is shared by the whole program. Tests
// that look things up in it first reload it from folders they wrote under their own temporary
// directory.
class AudioEffectCatalogTest : public tovel::test::TempDirTest {
protected:
    // Reloading from a folder that was never made leaves the catalogue empty, so no test's
    // packages are visible to the next one.
    void TearDown() override { AudioEffectCatalog::reload({tempPath("none")}); }

    // Writes root/name/audio-effect.json with the given text and returns the package directory.
    QString writePackage(const QString &root, const QString &name, const QByteArray &manifest)
    {
        const QString dir = QDir(tempPath(root)).filePath(name);
        EXPECT_TRUE(QDir().mkpath(dir));
        QFile file(QDir(dir).filePath("audio-effect.json"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed, and the text flushed, when the local QFile goes out of scope on
        // return, before a caller can parse the package.
        file.write(manifest);
        return dir;
    }

    // extra holds further JSON members without braces, and the comma before them is added here.
    // With order 1 and extra "category": "lofi", the manifest ends in "order": 1, "category":
    // "lofi"}.
    QString writeEffect(const QString &root, const QString &name, const QString &id, const QString &processor,
                        int order = 0, const QString &extra = QString())
    {
        // The id and processor are put in by one call, so a place marker inside the id is not
        // replaced by the processor. extra comes last, so no later arg() call can alter its text.
        return writePackage(root, name,
                            QStringLiteral(R"({"backend": "juce", "id": "%1", "processor": "%2", "order": %3%4})")
                                .arg(id, processor)
                                .arg(order)
                                .arg(extra.isEmpty() ? QString() : ", " + extra)
                                .toUtf8());
    }

    // For packages that must be rejected. The expectation does not stop the test, so a package
    // that parses by mistake fails here and the caller still compares the message.
    static QString parseError(const QString &dir)
    {
        QString error;
        EXPECT_FALSE(parseAudioEffectPackage(dir, &error).has_value());
        return error;
    }
};

// Keeps the list's order, so comparing the result checks the sorting as well as the contents.
QStringList idsOf(const QList<AudioEffectPackage> &packages)
{
    QStringList ids;
    for (const AudioEffectPackage &p : packages)
        ids << p.id;
    return ids;
}

EffectInstance effect(const QString &catalogId, QVariantMap parameters = {})
{
    EffectInstance instance;
    instance.catalogId = catalogId;
    instance.parameters = std::move(parameters);
    return instance;
}

} // namespace

TEST_F(AudioEffectCatalogTest, ManifestFailuresNameTheFirstBrokenRule)
{
    // An array is valid JSON, so this parse succeeds and arrayError holds Qt's text for "no
    // error". Taking the text from Qt keeps the expected message independent of Qt's wording.
    QJsonParseError arrayError;
    QJsonDocument::fromJson("[1, 2]", &arrayError);
    struct Case {
        const char *manifest;
        QString message;
    };
    // Several manifests break more than one rule, which fixes the order of the checks: backend,
    // then id, then processor. The "JUCE" row has no processor either, yet the backend is what
    // gets reported; it also shows that the backend's name is case-sensitive.
    const Case cases[] = {
        {"", "empty audio-effect.json"},
        {"{\"id\": \"x\", \"processor\": \"echo\"}", "audio-effect.json missing backend"},
        {"{\"backend\": \"\", \"id\": \"x\"}", "audio-effect.json missing backend"},
        {"{\"backend\": \"avfilter\", \"id\": \"x\", \"processor\": \"echo\"}",
         "backend 'avfilter' is no longer supported; audio effects are JUCE processors"},
        {"{\"backend\": \"JUCE\", \"id\": \"x\"}", "unsupported backend 'JUCE'"},
        {"[1, 2]", "invalid JSON: " + arrayError.errorString()},
        {"{\"backend\": \"juce\"}", "audio-effect.json missing id"},
        {"{\"backend\": \"juce\", \"id\": \"x\"}", "audio-effect.json missing processor"},
        {"{\"backend\": \"juce\", \"id\": \"x\", \"processor\": \"Echo\"}", "unknown processor 'Echo'"},
        {"{\"backend\": \"juce\", \"id\": \"x\", \"processor\": \"echo\", \"parameters\": [{\"label\": \"Mix\"}]}",
         "parameter missing identifier"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.manifest);
        // The counter gives each manifest its own package folder, so no row reads a file left by
        // another.
        EXPECT_EQ(parseError(writePackage("bad", QString::number(n++), c.manifest)), c.message);
    }
    QJsonParseError syntax;
    QJsonDocument::fromJson("{\"backend\": ", &syntax);
    EXPECT_EQ(parseError(writePackage("bad", "syntax", "{\"backend\": ")), "invalid JSON: " + syntax.errorString());
    // A manifest that cannot be opened (here a directory) reports the reader's text.
    const QString dir = tempPath("bad/folder");
    // mkpath makes a directory where the manifest should be. Opening it fails for every user,
    // whereas a file without read permission could still be opened by root.
    QDir().mkpath(dir + "/audio-effect.json");
    EXPECT_EQ(parseError(dir), "cannot open " + QDir(dir).filePath("audio-effect.json"));
}

TEST_F(AudioEffectCatalogTest, ReadsFieldsAndDefaults)
{
    // The two parameters use different spellings for their name, "identifier" and "key", and both
    // must be read. The category mixes capitals, a hyphen and a space to show how it is turned
    // into an id.
    const QString full = writePackage("ok", "robot", R"({
        "backend": "juce", "id": "robot", "displayName": "Robot Voice", "category": "Lo-Fi Voices",
        "order": 4, "prerollMs": 250, "processor": "darklord", "icon": "icons/robot.svg",
        "thumbnail": "pic.png",
        "parameters": [{"identifier": "pitch", "min": 0.5, "max": 2, "default": 0.7},
                       {"key": "u_time", "type": "bool", "default": 1}]
    })");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. An empty picture is enough, since only the path is checked.
    QFile(QDir(full).filePath("pic.png")).open(QIODevice::WriteOnly);
    QString error;
    const auto package = parseAudioEffectPackage(full, &error);
    ASSERT_TRUE(package.has_value()) << error.toStdString();
    EXPECT_EQ(package->id, "robot");
    EXPECT_EQ(package->displayName, "Robot Voice");
    EXPECT_EQ(package->category, "lo_fi_voices");
    EXPECT_EQ(package->order, 4);
    EXPECT_EQ(package->prerollMs, 250);
    EXPECT_EQ(package->processor, "darklord");
    EXPECT_EQ(package->icon, "icons/robot.svg");
    EXPECT_EQ(package->packageDir, QFileInfo(full).absoluteFilePath());
    EXPECT_EQ(package->thumbnailPath, QDir(full).filePath("pic.png"));
    ASSERT_EQ(package->parameters.size(), 2);
    EXPECT_EQ(package->parameters[0].identifier, "pitch");
    EXPECT_DOUBLE_EQ(package->parameters[0].defaultValue, 0.7);
    EXPECT_EQ(package->parameters[1].identifier, "u_time") << "reserved uniform names are allowed";
    EXPECT_TRUE(package->parameters[1].isBoolean);

    // Neither number is an integer in JSON: "3" is a string and 1.5 has a fraction. Both fall back
    // to 0 without making the package invalid.
    const QString bare = writePackage("ok", "bare", R"({"backend": "juce", "id": "bare", "processor": "echo",
                                                        "order": "3", "prerollMs": 1.5})");
    // The error pointer may be null when the caller does not want the reason.
    const auto plain = parseAudioEffectPackage(bare, nullptr);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->displayName, "bare");
    EXPECT_EQ(plain->category, "space");
    EXPECT_EQ(plain->order, 0) << "a string is not an integer";
    EXPECT_EQ(plain->prerollMs, 0);
    EXPECT_TRUE(plain->parameters.isEmpty());
    EXPECT_TRUE(plain->thumbnailPath.isEmpty()) << "no thumbnail.png there";
    // thumbnail.png is the name used when the manifest gives none, and it counts only if the file
    // exists. The package is parsed again because the path is settled during parsing.
    QFile(QDir(bare).filePath("thumbnail.png")).open(QIODevice::WriteOnly);
    EXPECT_EQ(parseAudioEffectPackage(bare, nullptr)->thumbnailPath, QDir(bare).filePath("thumbnail.png"));
}

TEST_F(AudioEffectCatalogTest, PrerollIsKeptWithinTenSeconds)
{
    // The numbers are kept as text so that they reach the parser exactly as written. The rows sit
    // on both sides of each bound, 10000 staying and 10001 becoming 10000, and the int limits show
    // that extreme values are bounded too.
    const struct {
        const char *written;
        int expected;
    } cases[] = {{"250", 250}, {"10000", 10000}, {"10001", 10000}, {"2147483647", 10000}, {"-1", 0},
                 {"-2147483648", 0}};
    int n = 0;
    for (const auto &c : cases) {
        const QString dir = writePackage("preroll", QString::number(n++),
                                         QByteArray(R"({"backend": "juce", "id": "p", "processor": "echo", "prerollMs": )")
                                             + c.written + "}");
        QString error;
        const auto package = parseAudioEffectPackage(dir, &error);
        ASSERT_TRUE(package.has_value()) << error.toStdString();
        EXPECT_EQ(package->prerollMs, c.expected) << c.written;
    }
}

TEST_F(AudioEffectCatalogTest, ScansSortsAndSkips)
{
    // The folders' names do not give the expected order: b has order 2 and must come after a and
    // z. Those two share order 1 and come out alphabetically.
    writeEffect("first", "b", "b", "echo", 2);
    writeEffect("first", "z", "z", "chorus", 1);
    writeEffect("first", "a", "a", "eq3", 1);
    // Both robots have the same id and order, so the differing processor is what tells which of
    // them was kept.
    const QString robot = writeEffect("first", "robot1", "robot", "pitch", 5);
    const QString later = writeEffect("second", "robot2", "robot", "darklord", 5);
    const QString broken = writePackage("second", "broken", R"({"backend": "avfilter"})");
    QDir().mkpath(tempPath("second/no-manifest"));

    // Created after the packages are written, so it holds just what the scan logs.
    MessageLog log;
    const QList<AudioEffectPackage> packages =
        loadAudioEffectPackages({tempPath("first"), QString(), tempPath("missing"), tempPath("second")});
    EXPECT_EQ(idsOf(packages), (QStringList{"a", "z", "b", "robot"}));
    EXPECT_EQ(packages.last().processor, "pitch") << "the earlier directory wins";
    // The whole list is compared, so this also shows that the empty path, the missing folder and
    // the folder without a manifest are passed over silently.
    EXPECT_EQ(log.messages(),
              (QStringList{"warning AudioEffectCatalog: skip " + broken
                               + ": backend 'avfilter' is no longer supported; audio effects are JUCE processors",
                           "debug AudioEffectCatalog: duplicate id 'robot' in " + later + " (ignored)"}));
    Q_UNUSED(robot);
}

TEST_F(AudioEffectCatalogTest, CatalogueLookups)
{
    writeEffect("fx", "1", "talk", "walkie", 1, R"("category": "Transmission")");
    writeEffect("fx", "2", "hall", "echo", 2);
    writeEffect("fx", "3", "radio", "bandlimit", 3, R"("category": "transmission")");
    writeEffect("fx", "4", "tape", "tape", 4, R"("category": "lofi")");
    AudioEffectCatalog::reload({tempPath("fx")});

    EXPECT_EQ(idsOf(AudioEffectCatalog::effects()), (QStringList{"talk", "hall", "radio", "tape"}));
    const auto hall = AudioEffectCatalog::find("hall");
    ASSERT_NE(hall, nullptr);
    EXPECT_EQ(hall->processor, "echo");
    EXPECT_EQ(AudioEffectCatalog::find("Hall"), nullptr);

    // Four effects give three categories, listed in the order their first effect appears.
    // "Transmission" and "transmission" are one category, so radio adds none, and hall, which
    // names no category, brings in space.
    const QList<EffectCategory> categories = AudioEffectCatalog::categories();
    ASSERT_EQ(categories.size(), 3);
    EXPECT_EQ(categories[0], (EffectCategory{"transmission", "Transmission"}));
    EXPECT_EQ(categories[1], (EffectCategory{"space", "Space"}));
    EXPECT_EQ(categories[2], (EffectCategory{"lofi", "Lofi"}));

    struct Label {
        const char *id;
        const char *label;
    };
    for (const Label l : {Label{"voice", "Voice"}, Label{"transmission", "Transmission"}, Label{"texture", "Texture"},
                          Label{"space", "Space"}, Label{"", "Other"}, Label{"lofi", "Lofi"}})
        EXPECT_EQ(AudioEffectCatalog::categoryLabel(l.id), l.label);

    // A package found before a reload stays usable after it.
    AudioEffectCatalog::reload({tempPath("none")});
    EXPECT_TRUE(AudioEffectCatalog::effects().isEmpty());
    // hall is still held by the shared pointer from before the reload, although the catalogue no
    // longer finds it.
    EXPECT_EQ(hall->id, "hall");
    EXPECT_EQ(AudioEffectCatalog::find("hall"), nullptr);
}

TEST_F(AudioEffectCatalogTest, ReloadWithoutFoldersUsesTheSearchPaths)
{
    writeEffect("env", "x", "from_env", "gate");
    qputenv("TOVEL_AUDIO_EFFECTS_DIR", tempPath("env").toLocal8Bit());
    AudioEffectCatalog::reload();
    // Unset before the first assertion, so a failing one cannot leave the variable set for later
    // tests.
    qunsetenv("TOVEL_AUDIO_EFFECTS_DIR");
    // The folder named by the variable, then the packages shipped beside the program (the user
    // folders of a test are empty).
    const QList<AudioEffectPackage> effects = AudioEffectCatalog::effects();
    ASSERT_FALSE(effects.isEmpty());
    EXPECT_EQ(effects.first().id, "from_env");
    const QString shipped = QDir(QCoreApplication::applicationDirPath()).filePath("audio-effects");
    // Starts at 1 because the package from the variable's folder is at 0. absolutePath() of a
    // package folder is the folder that contains it.
    for (qsizetype i = 1; i < effects.size(); ++i)
        EXPECT_EQ(QFileInfo(effects[i].packageDir).absolutePath(), shipped) << effects[i].id.toStdString();
}

TEST_F(AudioEffectCatalogTest, ResolvesEffectsIntoRackSpecs)
{
    writeEffect("fx", "hall", "hall", "echo", 0,
                R"("prerollMs": 1500, "parameters": [{"identifier": "mix", "default": 1},
                                                     {"identifier": "decay", "default": 0.5}])");
    writeEffect("fx", "bits", "bits", "bitcrush", 1, R"("parameters": [{"identifier": "mix", "default": 0}])");
    AudioEffectCatalog::reload({tempPath("fx")});

    const auto hall = AudioEffectCatalog::find("hall");
    ASSERT_NE(hall, nullptr);
    // Only declared parameters come out: "other" is dropped, mix keeps the stored 0.25, and decay,
    // which is not stored, takes its default of 0.5.
    const QVariantMap values = AudioEffectCatalog::parameterValues(effect("hall", {{"mix", 0.25}, {"other", 3}}), *hall);
    EXPECT_EQ(values, (QVariantMap{{"decay", 0.5}, {"mix", 0.25}}));

    // The unknown effect is left out rather than failing the list, so bits moves up to index 1.
    const QList<AudioEffectSpec> specs = AudioEffectCatalog::resolveEffects(
        {effect("hall", {{"mix", 0.25}, {"other", 3}}), effect("missing"), effect("bits", {{"mix", true}})});
    ASSERT_EQ(specs.size(), 2);
    EXPECT_EQ(specs[0].processorId, "echo");
    EXPECT_EQ(specs[0].prerollMs, 1500);
    EXPECT_EQ(specs[0].parameters.keys(), (QStringList{"decay", "mix"}));
    EXPECT_FLOAT_EQ(specs[0].parameters.value("decay"), 0.5f);
    EXPECT_FLOAT_EQ(specs[0].parameters.value("mix"), 0.25f);
    EXPECT_EQ(specs[1].processorId, "bitcrush");
    EXPECT_FLOAT_EQ(specs[1].parameters.value("mix"), 1.0f) << "a JSON true reaches the processor as 1";

    // The rack runs what the catalogue resolved: the hall's preroll is its tail.
    tovel::AudioEffectRack rack;
    EXPECT_TRUE(rack.configure(specs, 48000));
    // 1500 ms at 48000 samples a second is 1.5 × 48000 = 72000. The second effect declares no
    // preroll and adds nothing.
    EXPECT_EQ(rack.tailSamples(), 72000);
}

// What a project or the interface stores reaches the rack within the package's range; a value that
// gives no finite number reaches it as the default.
TEST_F(AudioEffectCatalogTest, ResolvedValuesStayInTheirRange)
{
    writeEffect("fx", "squash", "squash", "compressor", 0,
                R"("parameters": [{"identifier": "makeup", "minValue": 0, "maxValue": 4, "defaultValue": 1.5},
                                  {"identifier": "threshold", "minValue": -60, "maxValue": 0, "defaultValue": -18},
                                  {"identifier": "wide", "minValue": -1e300, "maxValue": 1e300, "defaultValue": 0}])");
    AudioEffectCatalog::reload({tempPath("fx")});
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr float kLargest = std::numeric_limits<float>::max();
    struct Case {
        const char *name;
        const char *key;
        QVariant stored;
        float expected;
    };
    // A finite number outside the range goes to the nearer end, so 1e89 becomes 4, but infinity
    // becomes the default and not the maximum. The "wide" range admits 1e89, so there the float's
    // own limit must apply, because converting a double beyond it is undefined in C++.
    const Case cases[] = {
        {"above the maximum", "makeup", 6.0, 4.0f},
        {"below the minimum", "threshold", -200.0, -60.0f},
        {"huge", "makeup", 1e89, 4.0f},
        {"huge negative", "threshold", -1e89, -60.0f},
        {"infinite", "makeup", inf, 1.5f},
        {"not a number", "makeup", nan, 1.5f},
        {"the text inf", "makeup", QString("inf"), 1.5f},
        {"the text nan", "threshold", QString("nan"), -18.0f},
        {"a numeric text", "threshold", QString("-30"), -30.0f},
        {"a word", "makeup", QString("loud"), 1.5f},
        {"a list", "makeup", QVariantList{2.0}, 1.5f},
        {"null", "makeup", QVariant::fromValue(nullptr), 1.5f},
        {"inside", "makeup", 2.5, 2.5f},
        {"a range wider than a float's", "wide", 1e89, kLargest},
        {"a range wider than a float's, below", "wide", -1e89, -kLargest},
    };
    for (const Case &c : cases) {
        const QList<AudioEffectSpec> specs = AudioEffectCatalog::resolveEffects({effect("squash", {{c.key, c.stored}})});
        ASSERT_EQ(specs.size(), 1) << c.name;
        // Exact comparison works because each expected value can be held by a float without
        // rounding.
        EXPECT_EQ(specs[0].parameters.value(c.key), c.expected) << c.name;
        EXPECT_EQ(specs[0].parameters.keys(), (QStringList{"makeup", "threshold", "wide"})) << c.name;
    }
}

TEST_F(AudioEffectCatalogTest, ReadersNeverSeeAHalfBuiltList)
{
    // The big folder holds fx0 to fx5 and the small one just fx0, so a reader can tell from the
    // count which list it saw.
    for (int i = 0; i < 6; ++i)
        writeEffect("big", QString::number(i), QStringLiteral("fx%1").arg(i), "echo", i);
    writeEffect("small", "0", "fx0", "echo");
    // Loaded before the threads start, so their very first read already finds a full list.
    AudioEffectCatalog::reload({tempPath("big")});

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    // Mismatches are counted in atomics and checked on the main thread after the joins, so the
    // readers make no test assertions themselves.
    auto reader = [&] {
        while (!stop.load()) {
            const int size = int(AudioEffectCatalog::effects().size());
            if (size != 6 && size != 1)
                ++bad;
            // fx0 is in both lists and fx5 in the big one alone, so 2 or 1 is right, and 0 would
            // mean a reader met an emptied catalogue.
            const int resolved = int(AudioEffectCatalog::resolveEffects({effect("fx0"), effect("fx5")}).size());
            if (resolved != 2 && resolved != 1)
                ++bad;
            if (const auto package = AudioEffectCatalog::find("fx0"); !package || package->processor != "echo")
                ++bad;
            ++reads;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // Even steps load the small folder and odd ones the big, so every reload changes the list
    // under the readers.
    for (int i = 0; i < 60; ++i)
        AudioEffectCatalog::reload({tempPath(i % 2 ? "big" : "small")});
    stop = true;
    // Both threads use the locals by reference, so they must end before the test returns, and
    // before the counts are final.
    first.join();
    second.join();
    EXPECT_EQ(bad.load(), 0);
    // If the readers had never completed a round, the zero above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}
