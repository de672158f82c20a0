/*
 * Checks how OrtRuntime finds ONNX Runtime folders and provider add-ons, picks one by variant,
 * loads it and registers the add-ons. The OrtLoaderFolders tests run in this process: they build
 * folders from links and small files, point environment variables at them and compare what the
 * scans return. The OrtLoaderProcess tests start a probe program for each load, because a load and
 * its error last as long as the process. The probe answers with one JSON object that holds its
 * results and its log.
 */
#include "ai/ortruntime.h"
#include "support/childprocess.h"
#include "support/messagecapture.h"
#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>

#include <map>
#include <optional>

namespace {

using tovel::test::MessageCapture;
using tovel::test::TempDirTest;

// The build supplies these four paths as macros. The tests link or copy the files into temporary
// folders and leave the originals as they are.
const QString kRealLibrary = QStringLiteral(TOVEL_ORT_LIBRARY);
const QString kNotARuntime = QStringLiteral(TOVEL_ORT_NOT_A_RUNTIME);
const QString kOldRuntime = QStringLiteral(TOVEL_ORT_OLD_RUNTIME);
const QString kTestProvider = QStringLiteral(TOVEL_ORT_TEST_PROVIDER);

// Creates the parent folders first, so callers can name a file in a folder that does not exist
// yet. A write that stores fewer bytes than given counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the link at path, pointing to target. Linking fails when something already exists at path,
// so a layout can be built only once under the same name.
bool linkFile(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    return QFile::link(target, path);
}

// One-line text of a probe result, used to show the whole answer when a check fails.
QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<QString> &value) : m_name(name)
    {
        // Remembered separately because qgetenv returns an empty array both for a variable that is
        // unset and for one set to nothing. Without the flag, the destructor would turn an unset
        // variable into an empty one.
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object. The callers pass string
    // literals.
    const char *m_name;
    bool m_had = false;
    QByteArray m_old;
};

// A runtime folder: the library in "lib" or at the top, as a link to `library` or with `bytes`.
struct RuntimeDir {
    QString name;
    QString place = QStringLiteral("lib");            // "lib", "top" or "" (no library)
    QString libraryName = QStringLiteral("libonnxruntime.so.1");
    std::optional<QByteArray> runtimeJson;
    bool cudaProviderFile = false;
};

// Returns void because the ASSERT macros need it. A failed assertion ends this helper but not the
// calling test, which goes on with an incomplete folder. The library is linked, not copied, so the
// file behind it is shared by the layouts.
void makeRuntimeDir(const QString &root, const RuntimeDir &layout, const QString &library = kRealLibrary)
{
    const QDir dir(QDir(root).filePath(layout.name));
    QDir().mkpath(dir.path());
    // "top" and the empty place both lead to the folder itself; the empty one just gets no library
    // link below.
    const QString libDir = layout.place == QLatin1String("lib") ? dir.filePath(QStringLiteral("lib")) : dir.path();
    if (!layout.place.isEmpty()) {
        ASSERT_TRUE(linkFile(library, QDir(libDir).filePath(layout.libraryName)));
    }
    if (layout.cudaProviderFile) {
        // One byte is enough, as the scan is expected to go by the presence of this file to call a
        // runtime "cuda".
        ASSERT_TRUE(writeFile(QDir(libDir).filePath(QStringLiteral("libonnxruntime_providers_cuda.so")), "x"));
    }
    if (layout.runtimeJson) {
        ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("runtime.json")), *layout.runtimeJson));
    }
}

class OrtLoaderFolders : public TempDirTest {
protected:
    // Settings outlive a test, so a stored variant would otherwise steer the tests that follow.
    void TearDown() override { QSettings().remove(QStringLiteral("ort/variant")); }
};

TEST_F(OrtLoaderFolders, RuntimeCandidatesComeInSearchOrderWithTheirVariants)
{
    // Each folder covers one rule. The provider file alone makes a runtime "cuda"; a variant in
    // runtime.json wins over that file, as "named" shows with "directml"; unreadable JSON falls
    // back to "cpu"; and a folder without a library is skipped even if its runtime.json is good.
    const std::vector<RuntimeDir> dirs{
        {QStringLiteral("cuda-by-file"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1"), std::nullopt, true},
        {QStringLiteral("no-library"), QString(), QString(), QByteArray(R"({"variant":"cpu"})"), false},
        {QStringLiteral("top-level"), QStringLiteral("top"), QStringLiteral("libonnxruntime.so.1"),
         QByteArray(R"({"variant":"  CPU ","ortVersion":" 1.29 custom "})"), false},
        {QStringLiteral("dev-link"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so"),
         QByteArray("{not json"), false},
        {QStringLiteral("named"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1"),
         QByteArray(R"({"variant":"DirectML","other":1})"), true},
    };
    QStringList listed;
    for (const RuntimeDir &d : dirs) {
        makeRuntimeDir(tempPath(), d);
        listed << tempPath(d.name);
    }
    listed << tempPath(QStringLiteral("missing"));
    const ScopedEnv env("TOVEL_ONNXRUNTIME_DIR", listed.join(QDir::listSeparator()));

    const QList<OrtRuntime::RuntimeCandidate> found = OrtRuntime::findRuntimes();
    struct Expected {
        QString name, libraryRelative, variant, version;
    };
    // Four of the six listed folders remain, in the order of the variable. The variant is trimmed
    // and lowered, "  CPU " becoming "cpu", while the version text keeps its spaces because it is
    // only shown, not compared.
    const std::vector<Expected> expected{
        {QStringLiteral("cuda-by-file"), QStringLiteral("lib/libonnxruntime.so.1"), QStringLiteral("cuda"), QString()},
        {QStringLiteral("top-level"), QStringLiteral("libonnxruntime.so.1"), QStringLiteral("cpu"),
         QStringLiteral(" 1.29 custom ")},
        {QStringLiteral("dev-link"), QStringLiteral("lib/libonnxruntime.so"), QStringLiteral("cpu"), QString()},
        {QStringLiteral("named"), QStringLiteral("lib/libonnxruntime.so.1"), QStringLiteral("directml"), QString()},
    };
    // The runtime placed next to the test programs follows the folders of the variable.
    ASSERT_GE(found.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(found[i].directory, tempPath(expected[i].name));
        EXPECT_EQ(found[i].libraryPath, QDir(tempPath(expected[i].name)).filePath(expected[i].libraryRelative));
        EXPECT_EQ(found[i].variant, expected[i].variant);
        EXPECT_EQ(found[i].ortVersion, expected[i].version);
    }
    // Whatever follows must come from outside the temporary folder. This is what proves that
    // "no-library" and "missing" were dropped and not merely moved to the end.
    for (qsizetype i = expected.size(); i < found.size(); ++i)
        EXPECT_FALSE(found[i].directory.startsWith(tempPath())) << found[i].directory.toStdString();

    const QList<OrtRuntime::InstalledRuntime> installed = OrtRuntime::installedRuntimes();
    ASSERT_EQ(installed.size(), found.size());
    // Index 1 is "top-level", not "no-library", since the skipped folder takes no place in the
    // list.
    EXPECT_EQ(installed[1].variant, QStringLiteral("cpu"));
    EXPECT_EQ(installed[1].ortVersion, QStringLiteral(" 1.29 custom "));
    EXPECT_EQ(installed[1].directory, tempPath(QStringLiteral("top-level")));
}

TEST_F(OrtLoaderFolders, AvailableVariantsStartWithCpuAndListEachOnce)
{
    makeRuntimeDir(tempPath(QStringLiteral("rt")), {QStringLiteral("a"), QStringLiteral("lib"),
                                                    QStringLiteral("libonnxruntime.so.1"),
                                                    QByteArray(R"({"variant":"cuda"})")});
    // Without runtime.json and provider file this one counts as "cpu".
    makeRuntimeDir(tempPath(QStringLiteral("rt")), {QStringLiteral("b")});
    makeRuntimeDir(tempPath(QStringLiteral("rt")), {QStringLiteral("c"), QStringLiteral("top"),
                                                    QStringLiteral("libonnxruntime.so.1"),
                                                    QByteArray(R"({"variant":"CUDA"})")});
    // The two add-ons differ in the case and spacing of the variant and in where the library lies,
    // in "lib" or beside ep.json. Both must be found and count as the same variant.
    ASSERT_TRUE(writeFile(tempPath(QStringLiteral("ep/ov/ep.json")), R"({"variant":" OpenVINO ","library":"libov.so"})"));
    ASSERT_TRUE(writeFile(tempPath(QStringLiteral("ep/ov/lib/libov.so")), "x"));
    ASSERT_TRUE(writeFile(tempPath(QStringLiteral("ep/ov2/ep.json")), R"({"variant":"openvino","library":"libov.so"})"));
    ASSERT_TRUE(writeFile(tempPath(QStringLiteral("ep/ov2/libov.so")), "x"));
    const QString sep = QDir::listSeparator();
    const ScopedEnv runtimes("TOVEL_ONNXRUNTIME_DIR", QStringList{tempPath(QStringLiteral("rt/a")),
                                                                 tempPath(QStringLiteral("rt/b")),
                                                                 tempPath(QStringLiteral("rt/c"))}.join(sep));
    const ScopedEnv addons("TOVEL_ONNXRUNTIME_EP_DIR", tempPath(QStringLiteral("ep/ov")) + sep
                                                           + tempPath(QStringLiteral("ep/ov2")));

    // "cpu" leads although the folder listed first is a "cuda" one, and "CUDA" from the third
    // folder merges with "cuda" from the first.
    EXPECT_EQ(OrtRuntime::availableVariants(),
              (QStringList{QStringLiteral("cpu"), QStringLiteral("cuda"), QStringLiteral("openvino")}));
    // Merging applies to variant names only; the add-on scan still returns both folders.
    EXPECT_EQ(OrtRuntime::findProviderAddons().size(), 2);
    // Nothing is registered before the shared environment exists.
    EXPECT_TRUE(OrtRuntime::registeredProviders().isEmpty());
    EXPECT_TRUE(OrtRuntime::registeredProviderName(QStringLiteral("openvino")).isEmpty());
}

TEST_F(OrtLoaderFolders, PreferenceComesFromTheEnvironmentBeforeTheSetting)
{
    struct Case {
        const char *name;
        // An absent value differs from an empty string in both fields: std::nullopt unsets the
        // variable or stores nothing, while an empty string is really stored.
        std::optional<QString> env;
        std::optional<QString> stored;
        QString preferred;
        bool pinned;
    };
    // The last case shows the difference: with nothing stored the preference is "auto", but a
    // stored empty string comes back empty. Neither counts as pinned. A variable of blanks does
    // not hide the setting, so "cpu" is used there.
    const std::vector<Case> cases{
        {"nothing stored", std::nullopt, std::nullopt, QStringLiteral("auto"), false},
        {"stored, trimmed and lowered", std::nullopt, QStringLiteral("  CUDA "), QStringLiteral("cuda"), true},
        {"environment overrides", QStringLiteral("  OpenVINO "), QStringLiteral("cuda"), QStringLiteral("openvino"), true},
        {"blank environment ignored", QStringLiteral("   "), QStringLiteral("cpu"), QStringLiteral("cpu"), true},
        {"auto is not pinned", std::nullopt, QStringLiteral("Auto"), QStringLiteral("auto"), false},
        {"empty setting is not pinned", std::nullopt, QString(), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop so that the variable is put back after each case. For std::nullopt
        // it also hides a value inherited from the shell that runs the tests.
        const ScopedEnv env("TOVEL_ORT_EP", c.env);
        QSettings().remove(QStringLiteral("ort/variant"));
        if (c.stored)
            OrtRuntime::setPreferredVariant(*c.stored);
        EXPECT_EQ(OrtRuntime::preferredVariant(), c.preferred);
        EXPECT_EQ(OrtRuntime::isVariantPinned(), c.pinned);
    }
    OrtRuntime::setPreferredVariant(QStringLiteral(" DirectML "));
    // The text is normalised on the way into the settings, not just when it is read: " DirectML "
    // is stored as "directml".
    EXPECT_EQ(QSettings().value(QStringLiteral("ort/variant")).toString(), QStringLiteral("directml"));
}

TEST_F(OrtLoaderFolders, ProviderManifestsNameOnlyLibrariesInsideTheirFolder)
{
    // The file has to exist, so that the manifests pointing to it are refused for where it lies
    // and not because it is missing.
    ASSERT_TRUE(writeFile(tempPath(QStringLiteral("outside.so")), "x"));
    struct Case {
        QString name;
        QByteArray manifest;
        QStringList files;    // created inside the add-on folder
        QString link;         // a link "lib/escape.so" to the file outside
        QString library;      // expected library, relative to the add-on folder; empty: skipped
        QString variant;
        // The expected value when the manifest gives no whole number: it is 23 for the text "24"
        // and for 24.5 as well as for a missing entry, while 25 is taken as written.
        int minApi = 23;
        bool warned = false;  // a refused library name is logged
    };
    // A library must be a bare file name. "lib/libep.so" is refused although the file is there,
    // while "libep.so" is looked up in "lib" first and then at the top, as "in-lib" with both
    // files shows. A link that leads out of the folder, a missing file, a folder of that name, a
    // blank variant and broken JSON are skipped without the warning about file names.
    const std::vector<Case> cases{
        {QStringLiteral("in-lib"), R"({"variant":"A","library":"libep.so","minApiVersion":25})",
         {QStringLiteral("lib/libep.so"), QStringLiteral("libep.so")}, QString(), QStringLiteral("lib/libep.so"),
         QStringLiteral("a"), 25},
        {QStringLiteral("at-top"), R"({"variant":"b","library":"libep.so","minApiVersion":"24"})",
         {QStringLiteral("libep.so")}, QString(), QStringLiteral("libep.so"), QStringLiteral("b"), 23},
        {QStringLiteral("fractional-api"), R"({"variant":"c","library":"libep.so","minApiVersion":24.5})",
         {QStringLiteral("libep.so")}, QString(), QStringLiteral("libep.so"), QStringLiteral("c"), 23},
        {QStringLiteral("parent"), R"({"variant":"d","library":"../outside.so"})", {}, QString(), QString(), QString(), 23, true},
        {QStringLiteral("absolute"), R"({"variant":"e","library":")" + tempPath(QStringLiteral("outside.so")).toUtf8() + R"("})",
         {}, QString(), QString(), QString(), 23, true},
        {QStringLiteral("subfolder"), R"({"variant":"f","library":"lib/libep.so"})", {QStringLiteral("lib/libep.so")},
         QString(), QString(), QString(), 23, true},
        {QStringLiteral("link-out"), R"({"variant":"g","library":"escape.so"})", {}, QStringLiteral("lib/escape.so"),
         QString()},
        {QStringLiteral("missing-file"), R"({"variant":"h","library":"libep.so"})", {}, QString(), QString()},
        {QStringLiteral("a-folder"), R"({"variant":"i","library":"libep.so"})", {QStringLiteral("libep.so/x")}, QString(),
         QString()},
        {QStringLiteral("no-variant"), R"({"variant":"  ","library":"libep.so"})", {QStringLiteral("libep.so")}, QString(),
         QString()},
        {QStringLiteral("not-json"), R"({"variant":"j",)", {QStringLiteral("libep.so")}, QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString dir = tempPath(QStringLiteral("ep/") + c.name);
        ASSERT_TRUE(writeFile(QDir(dir).filePath(QStringLiteral("ep.json")), c.manifest));
        for (const QString &f : c.files)
            ASSERT_TRUE(writeFile(QDir(dir).filePath(f), "x"));
        if (!c.link.isEmpty()) {
            ASSERT_TRUE(linkFile(tempPath(QStringLiteral("outside.so")), QDir(dir).filePath(c.link)));
        }

        // The variable names just this case's folder, so add-ons made by earlier cases cannot
        // appear in the result.
        const ScopedEnv env("TOVEL_ONNXRUNTIME_EP_DIR", dir);
        MessageCapture capture;
        const QList<OrtRuntime::ProviderAddon> addons = OrtRuntime::findProviderAddons();
        if (c.library.isEmpty()) {
            EXPECT_TRUE(addons.isEmpty());
        } else {
            ASSERT_EQ(addons.size(), 1);
            EXPECT_EQ(addons[0].variant, c.variant);
            // The path comes back with links resolved, so the expected one is resolved too.
            // Otherwise the check would fail wherever the temporary folder is itself reached
            // through a link.
            EXPECT_EQ(addons[0].libraryPath, QFileInfo(QDir(dir).filePath(c.library)).canonicalFilePath());
            EXPECT_EQ(addons[0].minApiVersion, c.minApi);
            // A scan reads only the manifest. The provider's name shows up in the last test, after
            // the library has been registered.
            EXPECT_TRUE(addons[0].epName.isEmpty());
        }
        // Exactly one message for a refused name, and none for the other cases, including the ones
        // that find their add-on.
        EXPECT_EQ(capture.count(QStringLiteral("must be a file name inside the add-on folder")), c.warned ? 1 : 0);
    }
}

// One load in a process of its own.
class OrtLoaderProcess : public TempDirTest {
protected:
    // Runs the probe with a controlled environment and returns its JSON answer. The checks are
    // EXPECT, as ASSERT cannot be used in a function that returns a value. If the probe prints no
    // object, the caller gets an empty one, in which flags read as false, texts as empty and lists
    // as having no entries.
    QJsonObject probe(const std::map<QString, QString> &env, const QStringList &args = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Variables inherited from the shell would change which runtime, add-ons or variant the
        // probe chooses.
        for (const char *name : {"TOVEL_ONNXRUNTIME_DIR", "TOVEL_ONNXRUNTIME_EP_DIR", "TOVEL_ORT_EP"})
            environment.remove(QString::fromLatin1(name));
        // A home of its own: no stored preference, nothing in the application-data folder.
        const QString home = tempPath(QStringLiteral("home"));
        QDir().mkpath(home);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        // Inserted last, so a test's own values win over the defaults set above.
        for (const auto &[name, value] : env)
            environment.insert(name, value);
        QProcess process;
        process.setProcessEnvironment(environment);
        tovel::test::endWithThisProcess(process);
        process.start(QStringLiteral(TOVEL_ORT_PROBE), args);
        EXPECT_TRUE(tovel::test::finishOrKill(process, 60000)) << "the probe did not end by itself";
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray out = process.readAllStandardOutput();
        // Standard output must be a single JSON document. The probe's log messages therefore
        // arrive inside it, under "log", and not as loose lines.
        const QJsonDocument doc = QJsonDocument::fromJson(out);
        EXPECT_TRUE(doc.isObject()) << out.toStdString();
        return doc.object();
    }

    // Texts of one log level in the order they were logged. A result without a "log" list gives an
    // empty list.
    static QStringList lines(const QJsonObject &result, const QString &level)
    {
        QStringList texts;
        for (const QJsonValue &v : result.value(QStringLiteral("log")).toArray()) {
            if (v.toObject().value(QStringLiteral("level")).toString() == level)
                texts << v.toObject().value(QStringLiteral("text")).toString();
        }
        return texts;
    }
};

TEST_F(OrtLoaderProcess, FailedLoadsGiveTheirMessageForGood)
{
    makeRuntimeDir(tempPath(), {QStringLiteral("garbage"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1")},
                   kRealLibrary);
    // Replace the link by a file that is no library at all.
    const QString garbage = tempPath(QStringLiteral("garbage/lib/libonnxruntime.so.1"));
    // The link has to go before the text is written. Opening it for writing would follow the link
    // and overwrite the real library.
    QFile::remove(garbage);
    ASSERT_TRUE(writeFile(garbage, "not a library"));
    makeRuntimeDir(tempPath(), {QStringLiteral("no-entry")}, kNotARuntime);
    makeRuntimeDir(tempPath(), {QStringLiteral("old"), QStringLiteral("top")}, kOldRuntime);
    QDir().mkpath(tempPath(QStringLiteral("empty")));

    struct Case {
        QString dir;
        QString error;
        // Tells whether a runtime was found, not whether it can be loaded: a broken library still
        // gives true, and only the empty folder gives false.
        bool available;
    };
    // The cases follow the steps of a load: nothing found, a file the system cannot load, a
    // library without the runtime's entry point, and a runtime that is too old. The messages after
    // the first name the library file, so the user can tell which folder is meant.
    const std::vector<Case> cases{
        {tempPath(QStringLiteral("empty")),
         QStringLiteral("No ONNX Runtime installed. Install one from the Addon Manager, or point TOVEL_ONNXRUNTIME_DIR "
                        "at an extracted onnxruntime release."),
         false},
        {tempPath(QStringLiteral("garbage")), QStringLiteral("Cannot load %1 (error 8)").arg(garbage), true},
        {tempPath(QStringLiteral("no-entry")),
         QStringLiteral("%1 is not an ONNX Runtime library").arg(tempPath(QStringLiteral("no-entry/lib/libonnxruntime.so.1"))),
         true},
        {tempPath(QStringLiteral("old")),
         QStringLiteral("%1 is ONNX Runtime 1.11.0, which is older than this build of Tovel can drive. Update it from "
                        "the Addon Manager.")
             .arg(tempPath(QStringLiteral("old/libonnxruntime.so.1"))),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dir.toStdString());
        const QJsonObject r = probe({{QStringLiteral("TOVEL_ONNXRUNTIME_DIR"), c.dir}});
        EXPECT_FALSE(r.value(QStringLiteral("loaded")).toBool());
        EXPECT_EQ(r.value(QStringLiteral("error")).toString(), c.error);
        // The probe asks a second time. The answer must be the same failure with the same text,
        // not a new attempt or an empty error.
        EXPECT_FALSE(r.value(QStringLiteral("loadedAgain")).toBool());
        EXPECT_EQ(r.value(QStringLiteral("errorAgain")).toString(), c.error);
        EXPECT_EQ(r.value(QStringLiteral("loadedVariant")).toString(), QString());
        EXPECT_EQ(r.value(QStringLiteral("isAvailable")).toBool(), c.available);
        EXPECT_TRUE(lines(r, QStringLiteral("warning")).isEmpty()) << json(r).toStdString();
    }
}

TEST_F(OrtLoaderProcess, LoadsTheChosenRuntimeOnceAndSaysWhatAndWhence)
{
    makeRuntimeDir(tempPath(), {QStringLiteral("custom"), QStringLiteral("top"), QStringLiteral("libonnxruntime.so.1"),
                                QByteArray(R"({"variant":" CPU ","ortVersion":"1.29-custom"})")});
    // No runtime.json here. The provider file alone names the variant "cuda", although the link
    // leads to the same library as in "custom".
    makeRuntimeDir(tempPath(), {QStringLiteral("cuda"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1"),
                                std::nullopt, true});
    struct Case {
        QString dir, variant, logged;
    };
    const std::vector<Case> cases{
        {tempPath(QStringLiteral("custom")), QStringLiteral("cpu"),
         QStringLiteral("[ort] loaded cpu runtime 1.29-custom (OrtApi 27) from %1").arg(tempPath(QStringLiteral("custom")))},
        // Without runtime.json the runtime's own version text is logged.
        {tempPath(QStringLiteral("cuda")), QStringLiteral("cuda"),
         QStringLiteral("[ort] loaded cuda runtime 1.29.0 (OrtApi 27) from %1").arg(tempPath(QStringLiteral("cuda")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dir.toStdString());
        const QJsonObject r = probe({{QStringLiteral("TOVEL_ONNXRUNTIME_DIR"), c.dir}});
        // Asking for the environment before a load gives an error text; it does not trigger the
        // load.
        EXPECT_EQ(r.value(QStringLiteral("envBeforeLoad")).toString(), QStringLiteral("ONNX Runtime is not loaded"));
        EXPECT_TRUE(r.value(QStringLiteral("loaded")).toBool()) << json(r).toStdString();
        EXPECT_TRUE(r.value(QStringLiteral("loadedAgain")).toBool());
        EXPECT_EQ(r.value(QStringLiteral("error")).toString(), QString());
        EXPECT_EQ(r.value(QStringLiteral("loadedVariant")).toString(), c.variant);
        EXPECT_TRUE(r.value(QStringLiteral("isAvailable")).toBool());
        // Two load requests but one message, which shows that the second was answered from the
        // first. The version in it is the one from runtime.json where there is one.
        EXPECT_EQ(lines(r, QStringLiteral("info")).count(c.logged), 1) << json(r).toStdString();
        EXPECT_TRUE(r.value(QStringLiteral("sameEnv")).toBool());
        EXPECT_EQ(r.value(QStringLiteral("memoryName")).toString(), QStringLiteral("Cpu"));
        EXPECT_TRUE(r.value(QStringLiteral("registered")).toArray().isEmpty());
        // A CPU build offers no CUDA provider, so "auto" gives the CPU.
        EXPECT_EQ(r.value(QStringLiteral("effectiveVariant")).toString(), QString());
    }
}

TEST_F(OrtLoaderProcess, PinnedVariantChoosesItsRuntimeElseTheFirst)
{
    // "first" has no runtime.json and counts as "cpu". "second" and "third" both claim "special",
    // so the choice between them rests on the folder order alone.
    makeRuntimeDir(tempPath(), {QStringLiteral("first")});
    makeRuntimeDir(tempPath(), {QStringLiteral("second"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1"),
                                QByteArray(R"({"variant":"Special"})")});
    makeRuntimeDir(tempPath(), {QStringLiteral("third"), QStringLiteral("lib"), QStringLiteral("libonnxruntime.so.1"),
                                QByteArray(R"({"variant":"special"})")});
    const QString dirs = QStringList{tempPath(QStringLiteral("first")), tempPath(QStringLiteral("second")),
                                     tempPath(QStringLiteral("third"))}
                             .join(QDir::listSeparator());
    struct Case {
        std::optional<QString> pinned;
        QString dir, variant;
    };
    // No pin takes the first folder. " SPECIAL " is trimmed and lowered and matches "second"
    // before "third". "cuda" matches no folder, and then the first one is loaded instead of giving
    // an error.
    const std::vector<Case> cases{
        {std::nullopt, QStringLiteral("first"), QStringLiteral("cpu")},
        {QStringLiteral(" SPECIAL "), QStringLiteral("second"), QStringLiteral("special")},
        {QStringLiteral("cuda"), QStringLiteral("first"), QStringLiteral("cpu")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dir.toStdString());
        std::map<QString, QString> env{{QStringLiteral("TOVEL_ONNXRUNTIME_DIR"), dirs}};
        if (c.pinned)
            env[QStringLiteral("TOVEL_ORT_EP")] = *c.pinned;
        const QJsonObject r = probe(env);
        EXPECT_EQ(r.value(QStringLiteral("loadedVariant")).toString(), c.variant);
        const QStringList infos = lines(r, QStringLiteral("info"));
        ASSERT_FALSE(infos.isEmpty());
        // The variant alone could not tell "second" from "third", so the folder is read from the
        // end of the first info message.
        EXPECT_TRUE(infos.first().endsWith(QStringLiteral(" from ") + tempPath(c.dir))) << infos.first().toStdString();
    }
}

TEST_F(OrtLoaderProcess, ProviderAddonsAreRegisteredWithTheEnvironment)
{
    makeRuntimeDir(tempPath(), {QStringLiteral("rt")});
    struct Addon {
        QString dir;
        QByteArray manifest;
        QString library;
    };
    // Four outcomes in one run: "future" asks for a newer API than the runtime has, "nodevice"
    // registers but offers no device, "broken" is not a provider library, and "testep" works. The
    // failing ones come first, so the last also shows that a failure does not stop the add-ons
    // after it.
    const std::vector<Addon> addons{
        {QStringLiteral("future"), R"({"variant":"future","library":"libep.so","minApiVersion":99})", kTestProvider},
        {QStringLiteral("nodevice"), R"({"variant":"nodevice","library":"libep.so"})", kTestProvider},
        {QStringLiteral("broken"), R"({"variant":"broken","library":"libep.so"})", kNotARuntime},
        {QStringLiteral("testep"), R"({"variant":" TestEP ","library":"libep.so"})", kTestProvider},
    };
    QStringList dirs;
    for (const Addon &a : addons) {
        const QString dir = tempPath(QStringLiteral("ep/") + a.dir);
        ASSERT_TRUE(writeFile(QDir(dir).filePath(QStringLiteral("ep.json")), a.manifest));
        // QFile::copy does not create folders, and writing ep.json has only made the add-on folder
        // itself.
        ASSERT_TRUE(QDir().mkpath(QDir(dir).filePath(QStringLiteral("lib"))));
        // The test provider is copied under three folders, so the same code can only behave
        // differently through the variant or path it is registered with.
        ASSERT_TRUE(QFile::copy(a.library, QDir(dir).filePath(QStringLiteral("lib/libep.so"))));
        dirs << dir;
    }
    const std::map<QString, QString> env{{QStringLiteral("TOVEL_ONNXRUNTIME_DIR"), tempPath(QStringLiteral("rt"))},
                                         {QStringLiteral("TOVEL_ONNXRUNTIME_EP_DIR"), dirs.join(QDir::listSeparator())}};
    const QString model = QDir(tovel::test::standinModelDir(QStringLiteral("deepfilternet3")))
                              .filePath(QStringLiteral("deepfilter.onnx"));
    const QJsonObject r = probe(env, {QStringLiteral("--session"), QStringLiteral("denoise"), model});
    ASSERT_TRUE(r.value(QStringLiteral("loaded")).toBool()) << json(r).toStdString();

    const QStringList warnings = lines(r, QStringLiteral("warning"));
    // The runtime provides 27, less than the 99 the manifest asks for, so the add-on is left out
    // with a message naming both numbers.
    EXPECT_EQ(warnings.count(QStringLiteral(
                  "[ort] the future provider needs OrtApi 99 but the loaded runtime provides 27; skipping it.")),
              1)
        << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(warnings.count(QStringLiteral("[ort] the nodevice provider registered but offers no device here; ignoring it.")), 1);
    int refused = 0;
    // Only the beginning is compared, as the text in the brackets describes the failure itself and
    // is not fixed by this test.
    for (const QString &w : warnings)
        refused += w.startsWith(QStringLiteral("[ort] the broken provider could not be registered (")) ? 1 : 0;
    EXPECT_EQ(refused, 1);

    const QJsonArray registered = r.value(QStringLiteral("registered")).toArray();
    // Of the four add-ons only "testep" may be reported: one that registers without a device does
    // not count as registered.
    ASSERT_EQ(registered.size(), 1) << json(r).toStdString();
    EXPECT_EQ(registered[0].toObject().value(QStringLiteral("variant")).toString(), QStringLiteral("testep"));
    EXPECT_EQ(registered[0].toObject().value(QStringLiteral("epName")).toString(), QStringLiteral("TovelTest-testep"));
    const QStringList infos = lines(r, QStringLiteral("info"));
    EXPECT_EQ(infos.count(QStringLiteral("[ort] registered execution provider TovelTest-testep (testep).")), 1);

    // "auto": the registered add-on wins; it cannot make the session, which is made again on the CPU.
    EXPECT_EQ(r.value(QStringLiteral("effectiveVariant")).toString(), QStringLiteral("testep"));
    EXPECT_EQ(infos.count(QStringLiteral("[denoise] execution provider testep enabled.")), 1);
    int retried = 0;
    for (const QString &line : infos) {
        // The start and end of the message are fixed, and the provider's own error has to appear
        // in between. The count must be 1, so the fallback is logged and happens a single time.
        retried += line.startsWith(QStringLiteral("[denoise] the auto-selected execution provider could not create a "
                                                  "session ("))
                && line.contains(QStringLiteral("the test provider runs no model"))
                && line.endsWith(QStringLiteral("); retrying on CPU."));
    }
    EXPECT_EQ(retried, 1) << infos.join(QLatin1Char('\n')).toStdString();
    // Despite the failed attempt with the add-on the session exists in the end, made by the retry
    // on the CPU.
    EXPECT_TRUE(r.value(QStringLiteral("session")).toObject().value(QStringLiteral("ok")).toBool());

    // Pinned, the add-on is never replaced by the CPU: the engine fails with the runtime's message.
    std::map<QString, QString> pinnedEnv = env;
    // The same folders and model as before; the pin is the only difference, so the changed outcome
    // comes from it.
    pinnedEnv[QStringLiteral("TOVEL_ORT_EP")] = QStringLiteral("testep");
    const QJsonObject pinned = probe(pinnedEnv, {QStringLiteral("--session"), QStringLiteral("denoise"), model});
    const QJsonObject session = pinned.value(QStringLiteral("session")).toObject();
    EXPECT_FALSE(session.value(QStringLiteral("ok")).toBool());
    EXPECT_TRUE(session.value(QStringLiteral("error")).toString().contains(QStringLiteral("the test provider runs no model")))
        << json(pinned).toStdString();
    // The failed session alone would not rule out that a retry was made and failed too, so the log
    // is searched for one.
    for (const QString &line : lines(pinned, QStringLiteral("info")))
        EXPECT_FALSE(line.contains(QStringLiteral("retrying on CPU"))) << line.toStdString();
}

} // namespace
