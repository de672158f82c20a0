#include "ai/ortruntime.h"
#include "app/addonmanager.h"

#include "addonstorefixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace tovel::test;

namespace {

QStringList column(const QVariantList &rows, const char *key)
{
    QStringList values;
    for (const QVariant &row : rows)
        values << row.toMap().value(QLatin1String(key)).toString();
    return values;
}

// Runtime and provider folders named through the environment, and a store that offers a runtime
// add-on. The binary lives away from the runtime the build places next to the other test programs,
// so that only these folders count.
class AccelerationTest : public AddonStoreTest {
protected:
    void SetUp() override
    {
        AddonStoreTest::SetUp();
        ASSERT_TRUE(folders.isValid());
        qunsetenv("TOVEL_ONNXRUNTIME_DIR");
        qunsetenv("TOVEL_ONNXRUNTIME_EP_DIR");
        qunsetenv("TOVEL_ORT_EP");

        TestPackage runtimePackage;
        runtimePackage.metadata = testPackageMetadata("runtime-pack");
        runtimePackage.metadata.insert("provides", QJsonArray{QJsonObject{{"kind", "onnxruntime"}, {"root", "runtime"}}});
        runtimePackage.files = {{"runtime/runtime.json", R"({"variant":"directml"})"}};
        const QByteArray bytes = buildTestPackage(runtimePackage, key);
        files.insert("/pkg/runtime-pack.tovelpkg", bytes);
        QJsonObject offered = entry("runtime-pack", "1.0.0", bytes);
        offered.insert("kind", "onnxruntime");
        addons = {offered};
    }

    void TearDown() override
    {
        qunsetenv("TOVEL_ONNXRUNTIME_DIR");
        qunsetenv("TOVEL_ONNXRUNTIME_EP_DIR");
        qunsetenv("TOVEL_ORT_EP");
        AddonStoreTest::TearDown();
    }

    QString folder(const QString &name) const { return QDir(folders.path()).filePath(name); }

    // A runtime build of that variant; with `real` its library is the runtime the build unpacked.
    QString runtimeFolder(const QString &variant, bool real)
    {
        const QString dir = folder("runtimes/" + variant);
        const QString library = QDir(dir).filePath("lib/libonnxruntime.so.1");
        EXPECT_TRUE(QDir().mkpath(QFileInfo(library).path()));
        if (real)
            EXPECT_TRUE(QFile::link(QStringLiteral(TOVEL_ORT_LIBRARY), library));
        else
            EXPECT_TRUE(writeTestFile(library, "not loaded by these tests"));
        EXPECT_TRUE(writeTestFile(QDir(dir).filePath("runtime.json"),
                                  QStringLiteral(R"({"variant":"%1","ortVersion":"1.29.0"})").arg(variant).toUtf8()));
        return dir;
    }

    QString providerFolder(const QString &variant)
    {
        const QString dir = folder("providers/" + variant);
        EXPECT_TRUE(writeTestFile(QDir(dir).filePath("libprovider.so"), "provider"));
        EXPECT_TRUE(writeTestFile(QDir(dir).filePath("ep.json"),
                                  QStringLiteral(R"({"variant":"%1","library":"libprovider.so"})").arg(variant).toUtf8()));
        return dir;
    }

    static void setList(const char *name, const QStringList &dirs)
    {
        qputenv(name, dirs.join(QDir::listSeparator()).toLocal8Bit());
    }

    // Every folder kind: a CPU build (the real library), a CUDA build and two provider add-ons.
    void installEverything()
    {
        setList("TOVEL_ONNXRUNTIME_DIR", {runtimeFolder("cpu", true), runtimeFolder("cuda", false)});
        setList("TOVEL_ONNXRUNTIME_EP_DIR", {providerFolder("openvino"), providerFolder("webgpu")});
    }

    bool installRuntimeAddon()
    {
        manager->install("runtime-pack");
        return waitUntil([this] { return state("runtime-pack") == "installed"; });
    }

    QTemporaryDir folders;
};

} // namespace

// The runtime load is final for a process: the tests that need none loaded come first, and the one
// that loads it is last. CTest runs each test in a process of its own.

TEST_F(AccelerationTest, WithoutRuntimesOnlyAutomaticAndThisComputerAreOffered)
{
    startManager();
    const QVariantList options = manager->accelerationOptions();
    EXPECT_EQ(column(options, "value"), (QStringList{"auto", "cpu"}));
    EXPECT_EQ(column(options, "label"), (QStringList{"Automatic (recommended)", "This computer"}));
    EXPECT_EQ(column(options, "available"), (QStringList{"true", "true"}));
    EXPECT_EQ(options.first().toMap().keys().size(), 3);
    EXPECT_FALSE(manager->runtimeAvailable());
    EXPECT_EQ(manager->acceleration(), "auto");
}

TEST_F(AccelerationTest, InstalledBuildsAndProvidersAreOfferedWithTheirLabels)
{
    installEverything();
    startManager();
    const QVariantList options = manager->accelerationOptions();
    EXPECT_EQ(column(options, "value"), (QStringList{"auto", "cpu", "cuda", "openvino", "webgpu"}));
    EXPECT_EQ(column(options, "label"), (QStringList{"Automatic (recommended)", "This computer",
                                                     "NVIDIA graphics (faster)", "OPENVINO",
                                                     "Graphics card (faster)"}));
    for (const QVariant &option : options)
        EXPECT_TRUE(option.toMap().value("available").toBool());
    EXPECT_TRUE(manager->runtimeAvailable());
}

TEST_F(AccelerationTest, ChoiceIsStoredAndAnnouncedButNeedsNoRestartBeforeALoad)
{
    installEverything();
    startManager();
    QSignalSpy kinds(manager.get(), &AddonManager::kindChanged);

    manager->setAcceleration("auto"); // the current choice: nothing happens
    EXPECT_EQ(kinds.count(), 0);

    for (const QString &choice : {QStringLiteral(" CUDA "), QStringLiteral("openvino"), QStringLiteral("cpu")}) {
        kinds.clear();
        manager->setAcceleration(choice);
        EXPECT_EQ(manager->acceleration(), choice.trimmed().toLower());
        EXPECT_EQ(QSettings().value("ort/variant").toString(), choice.trimmed().toLower());
        ASSERT_EQ(kinds.count(), 1);
        EXPECT_EQ(kinds.first().first().toString(), "onnxruntime");
        EXPECT_FALSE(manager->runtimeRestartRequired());
    }

    // The environment's choice wins over the stored one.
    qputenv("TOVEL_ORT_EP", "webgpu");
    EXPECT_EQ(manager->acceleration(), "webgpu");
    manager->setAcceleration("cuda");
    EXPECT_EQ(manager->acceleration(), "webgpu");
    EXPECT_EQ(QSettings().value("ort/variant").toString(), "cuda");

    // A runtime add-on arriving while none is loaded needs no restart either.
    kinds.clear();
    ASSERT_TRUE(installRuntimeAddon());
    EXPECT_EQ(kinds.count(), 1);
    EXPECT_EQ(kinds.first().first().toString(), "onnxruntime");
    EXPECT_FALSE(manager->runtimeRestartRequired());
    EXPECT_TRUE(OrtRuntime::loadedVariant().isEmpty());
}

TEST_F(AccelerationTest, WithARuntimeLoadedOnlyAnotherBuildNeedsARestart)
{
    installEverything();
    QString error;
    ASSERT_TRUE(OrtRuntime::ensureLoaded(&error)) << error.toStdString();
    ASSERT_EQ(OrtRuntime::loadedVariant(), "cpu");
    startManager();

    // Automatic, or a variant that only a provider add-on brings, runs in the loaded build.
    manager->setAcceleration("auto");
    manager->setAcceleration("openvino");
    EXPECT_FALSE(manager->runtimeRestartRequired());
    manager->setAcceleration("auto");
    EXPECT_FALSE(manager->runtimeRestartRequired());
    manager->setAcceleration("cuda");
    EXPECT_TRUE(manager->runtimeRestartRequired());
    manager->setAcceleration("cpu"); // never cleared while the process runs
    EXPECT_TRUE(manager->runtimeRestartRequired());

    // A runtime add-on installed or removed now takes effect at the next start.
    manager = std::make_unique<AddonManager>(storeConfig());
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    EXPECT_FALSE(manager->runtimeRestartRequired());
    ASSERT_TRUE(installRuntimeAddon());
    EXPECT_TRUE(manager->runtimeRestartRequired());

    manager = std::make_unique<AddonManager>(storeConfig());
    ASSERT_TRUE(waitUntil([this] { return !manager->refreshing(); }));
    manager->uninstall("runtime-pack");
    EXPECT_TRUE(manager->runtimeRestartRequired());
}
