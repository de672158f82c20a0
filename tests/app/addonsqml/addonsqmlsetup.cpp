// The add-on and update dialogs in the main window over the real add-on manager and update checker:
// a loopback store serves an index and packages signed at test time, a loopback release service the
// newest release. "Store" (module TovelTest) scripts both and records the links the desktop opens.
#include "ai/ortruntime.h"
#include "app/addonmanager.h"
#include "app/assetlibrary.h"
#include "app/editorstate.h"
#include "app/shellviews.h"
#include "app/startup.h"
#include "app/updatechecker.h"
#include "files/installedaddonregistry.h"
#include "files/packagefile.h"
#include "files/packagemetadata.h"
#include "model/project.h"
#include "files/packagesignature.h"
#include "support/testenvironment.h"

#include "testhttpserver.h"
#include "testpackagebuilder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QUuid>

namespace {

using tovel::test::TestHttpReply;
using tovel::test::TestHttpRequest;

// Plays both remote services for the dialogs under test. The two servers answer from the members
// below at request time, so a setter called from QML takes effect with the next request and needs
// no restart.
class Store : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList openedLinks READ openedLinks NOTIFY openedLinksChanged)

public:
    Store()
    {
        // The key comes first because offer() signs each package with it, and the servers start
        // before the offers because offer() writes store.url() into the index entries. The pair is
        // made anew for each Store, so its packages verify only against the public key installed
        // here.
        key = tovel::test::Ed25519KeyPair::generate();
        setPackageVerifyKeyForTesting(key.publicKey());
        store.start();
        releases.start();
        store.setHandler([this](const TestHttpRequest &request) { return answerStore(request); });
        releases.setHandler([this](const TestHttpRequest &) { return answerRelease(); });

        // The extra fields replace the ones offer() computes, so the rows can show 2400000 bytes
        // although the package behind them is a tiny archive.
        offer("glow-effects", "effects", "Glow effects", "Soft light leaks and bloom for any clip.", 12,
              {{"details", "Twelve looks built from blur and screen passes."},
               {"author", "Studio Lumen"}, {"license", "CC-BY-4.0"}, {"downloadSize", 2400000.0}});
        // The platform list holds just the tag of the running machine, so the entry suits
        // whichever system runs the tests.
        offer("serif-fonts", "fonts", "Serif fonts", "Four book faces for titles.", 4,
              {{"license", "OFL-1.1"}, {"platforms", QJsonArray{tovelPlatform()}}});
        // Markup from the store is text: nothing of it is fetched or drawn.
        offer("sticker-party", "stickers", "<b>Party</b> stickers <img src=\"http://127.0.0.1:9/x.png\">",
              "Confetti and <i>balloons</i>.", 40, {});
        offer("whisper-base", "whisper-model", "Speech model (base)", "Captions from speech, any language.", 0,
              {{"downloadSize", 148000000.0}});
        offer("engine-directml", "onnxruntime", "AI engine (DirectML)", "Runs the AI tools on the graphics card.", 0,
              {});
    }

    QStringList openedLinks() const { return m_opened; }

    // Only the index request is refused, with a 503. The server keeps listening, and packages and
    // the release are still answered.
    Q_INVOKABLE void setReachable(bool reachable) { m_unreachable = !reachable; }
    // The package is served with one byte changed: its check fails after the download.
    Q_INVOKABLE void setBroken(const QString &id, bool broken)
    {
        if (broken)
            m_broken.insert(id);
        else
            m_broken.remove(id);
    }
    // The package download stops after half and holds its connection open.
    Q_INVOKABLE void setHeld(const QString &id, bool held)
    {
        if (held)
            m_held.insert(id);
        else
            m_held.remove(id);
    }
    // Counts by path, so the path pattern here has to stay the same as the one in offer() and
    // answerStore().
    Q_INVOKABLE int packageRequests(const QString &id) const
    {
        return store.requestCount(QStringLiteral("/pkg/%1.tovelpkg").arg(id).toUtf8());
    }
    Q_INVOKABLE void setRelease(const QString &tag, const QString &notes, const QString &page)
    {
        // The reply body is kept ready serialised. Until the first call it is empty, and
        // answerRelease() then sends an empty body.
        m_release = QJsonDocument(QJsonObject{{"tag_name", tag}, {"draft", false}, {"prerelease", false},
                                              {"body", notes}, {"html_url", page}})
                        .toJson();
    }
    // A saved project with an image from the add-on's folder, made while the add-on counted as
    // installed; afterwards the add-on is gone again, so that opening the project finds it missing.
    Q_INVOKABLE bool writeProjectNeeding(const QString &id, const QString &name, const QString &version,
                                         const QUrl &target)
    {
        PackageMetadata metadata;
        metadata.id = id;
        metadata.version = version;
        metadata.name = name;
        PackageProvides provides;
        provides.kind = QStringLiteral("stickers");
        provides.root = QStringLiteral("stickers");
        metadata.provides = {provides};
        const QString dir = QDir(addonInstallDir(id)).filePath(QStringLiteral("stickers"));
        QString error;
        if (!QDir().mkpath(dir) || !InstalledAddonRegistry::recordInstalled(metadata, &error))
            return false;
        // The registry is read again so that the editing and saving below run while the add-on
        // counts as installed.
        InstalledAddonRegistry::reload();
        editor->editProject(QStringLiteral("Add sticker"), [&](tovel::Project &project) {
            tovel::Clip clip;
            clip.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            clip.type = tovel::ClipType::Image;
            clip.name = QStringLiteral("Confetti");
            // The image itself is not created; the clip only carries a path inside the add-on's
            // folder.
            clip.path = QDir(dir).filePath(QStringLiteral("confetti.png"));
            clip.timelineDurationUs = 2000000;
            // Timeline length and source end are both 2000000 microseconds, so the clip shows two
            // seconds.
            clip.srcOutUs = clip.timelineDurationUs;
            tovel::Track track;
            track.type = tovel::TrackType::Shape;
            track.clips.append(clip);
            project.tracks.append(track);
            return true;
        });
        editor->saveProject(target);
        // Success is read from the editor's message, so this depends on the exact wording: a
        // reworded or translated message would make the method return false.
        const bool saved = editor->lastMessage() == QLatin1String("Project saved");
        // Removal has to follow the save, since the project must be written while the add-on is
        // present. It runs after a failed save too, so the next test does not find the add-on
        // installed.
        InstalledAddonRegistry::remove(id, &error);
        QDir(addonInstallDir(id)).removeRecursively();
        InstalledAddonRegistry::reload();
        return saved;
    }

    // Loads the AI engine now, as the first AI tool would; false with the loader's error logged.
    Q_INVOKABLE bool loadRuntime() const
    {
        QString error;
        if (OrtRuntime::ensureLoaded(&error))
            return true;
        qWarning("Store: the AI engine did not load: %s", qUtf8Printable(error));
        return false;
    }

    // A value of the application's settings, as the next start reads it.
    Q_INVOKABLE QString setting(const QString &key) const { return QSettings().value(key).toString(); }
    Q_INVOKABLE void clearOpenedLinks()
    {
        m_opened.clear();
        emit openedLinksChanged();
    }

    // The address comes from the running server, so this is called on a fully constructed Store,
    // as the member order in Objects ensures.
    AddonManager::Config addonConfig() const
    {
        AddonManager::Config config;
        config.indexUrl = store.url(QStringLiteral("/v1/index"));
        return config;
    }
    UpdateChecker::Config updateConfig() const
    {
        // Starts from the build's settings and replaces two of them. The fixed version 0.1.1 keeps
        // the comparison with the scripted tag independent of the version being built.
        UpdateChecker::Config config = UpdateChecker::Config::fromBuild();
        config.releaseUrl = releases.url(QStringLiteral("/repos/studio/tovel/releases/latest"));
        config.currentVersion = QStringLiteral("0.1.1");
        return config;
    }

public slots:
    // QDesktopServices calls this slot by its name, given as a string in objects(). Renaming it or
    // changing its parameter still compiles but breaks the link handling at run time.
    void open(const QUrl &url)
    {
        m_opened.append(url.toString());
        emit openedLinksChanged();
    }

signals:
    void openedLinksChanged();

private:
    static QString tovelPlatform() { return platformTag(); }

    void offer(const QString &id, const QString &kind, const QString &name, const QString &description, int items,
               const QJsonObject &extra)
    {
        tovel::test::TestPackage package;
        package.metadata = tovel::test::testPackageMetadata(id);
        package.metadata.insert("kind", kind);
        package.metadata.insert("provides", QJsonArray{QJsonObject{{"kind", kind}, {"root", kind}}});
        package.files = {{kind + "/readme.txt", "a pack made for the test"}};
        // The package is built and signed once and kept, so repeated downloads deliver identical
        // bytes.
        const QByteArray bytes = tovel::test::buildTestPackage(package, key);
        m_packages.insert(id, bytes);

        QJsonObject entry{{"id", id},
                          {"version", "1.0.0"},
                          {"name", name},
                          {"description", description},
                          {"kind", kind},
                          {"provides", QJsonArray{QJsonObject{{"kind", kind}, {"items", items}}}},
                          {"url", store.url(QStringLiteral("/pkg/%1.tovelpkg").arg(id)).toString()},
                          {"downloadSize", double(bytes.size())}};
        // Inserting an existing key replaces its value. For whisper-base the computed size gives
        // way to 148000000; an extra size of 100 for a 900 byte package would be raised to 900
        // again below.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            entry.insert(it.key(), it.value());
        // Only the real size lets the download finish; a bigger announced one shows in the rows.
        if (entry.value("downloadSize").toDouble() < bytes.size())
            entry.insert("downloadSize", double(bytes.size()));
        // Entries are appended in the order of the offers. An id offered twice would have two rows
        // here but only the later package in m_packages, so ids have to be unique.
        m_index.append(entry);
    }

    TestHttpReply answerStore(const TestHttpRequest &request)
    {
        if (request.path() == "/v1/index") {
            if (m_unreachable)
                return TestHttpReply{503};
            TestHttpReply reply;
            reply.addHeader("Content-Type", "application/json");
            reply.body = QJsonDocument(QJsonObject{{"schema", 1}, {"addons", m_index}}).toJson(QJsonDocument::Compact);
            return reply;
        }
        for (auto it = m_packages.begin(); it != m_packages.end(); ++it) {
            if (request.path() != QStringLiteral("/pkg/%1.tovelpkg").arg(it.key()).toUtf8())
                continue;
            // The change below is made to a copy, so the stored package stays intact and
            // setBroken(id, false) brings back the valid download.
            QByteArray bytes = it.value();
            if (m_broken.contains(it.key()))
                bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x55);
            // Half is rounded down: of 1001 bytes, the 500 at indexes 0 to 499 are sent. The byte
            // changed for a broken package sits at index 500, so a package both held and broken
            // stops just before it.
            if (m_held.contains(it.key())) {
                TestHttpReply reply;
                reply.body = bytes;
                reply.delivery = TestHttpReply::Delivery::Hold;
                reply.bodyBytes = bytes.size() / 2;
                return reply;
            }
            return tovel::test::TestHttpServer::serveBytes(request, bytes);
        }
        return TestHttpReply{404};
    }

    // The handler drops the request, so every path on the release server gets this same answer.
    TestHttpReply answerRelease() const
    {
        TestHttpReply reply;
        reply.addHeader("Content-Type", "application/json");
        reply.body = m_release;
        return reply;
    }

    tovel::test::Ed25519KeyPair key;
    tovel::test::TestHttpServer store;
    tovel::test::TestHttpServer releases;
    QJsonArray m_index;
    QHash<QString, QByteArray> m_packages;
    QSet<QString> m_broken;
    QSet<QString> m_held;
    bool m_unreachable = false;
    QByteArray m_release;
    QStringList m_opened;

public:
    // Not owned. It is null while Store is constructed, because the editor is created later in
    // Objects; objects() sets it before QML can call writeProjectNeeding(), which uses it
    // unchecked.
    EditorState *editor = nullptr;
};

// The real manager, counting the reads of its catalogue, which it builds anew on every read.
class CountingAddonManager : public AddonManager {
    Q_OBJECT
    Q_PROPERTY(QVariant catalog READ countedCatalog NOTIFY catalogChanged)
    Q_PROPERTY(int catalogReads READ catalogReads)

public:
    using AddonManager::AddonManager;

    // Redeclaring the catalog property hides the inherited one from QML, so reads through the
    // property pass here. Calls to catalog() from C++ are not counted.
    QVariant countedCatalog() const
    {
        ++m_reads;
        return catalog();
    }
    // The property has no notify signal, so a binding to it would not follow the count; tests read
    // the value when they need it.
    int catalogReads() const { return m_reads; }

private:
    // Mutable because the property's read function is const and still has to count.
    mutable int m_reads = 0;
};

// Members are constructed in the order written, and that order matters: the store must be running
// before the manager and the checker take their addresses from it, and the assets must exist
// before the editor.
struct Objects {
    Store store;
    AssetLibrary assets;
    ShellViews views;
    EditorState editor{&assets};
    CountingAddonManager addons{store.addonConfig()};
    UpdateChecker updates{store.updateConfig()};
};

// Made at the first use from QML, once the test application has its names and user folders, so that
// the add-ons folder is the isolated one. Live until the process ends, as in the program.
Objects &objects()
{
    // The static's initialiser runs once, on the first call; later calls return the same objects.
    static Objects *made = [] {
        // The npm runtime as this computer's engine, and a graphics-card build beside it that is
        // never loaded: the acceleration choice offers both.
        static QTemporaryDir runtimes;
        const QString cpu = QDir(runtimes.path()).filePath(QStringLiteral("cpu"));
        const QString cuda = QDir(runtimes.path()).filePath(QStringLiteral("cuda"));
        QDir().mkpath(cpu + QStringLiteral("/lib"));
        QDir().mkpath(cuda + QStringLiteral("/lib"));
        QFile::link(QStringLiteral(TOVEL_ORT_LIBRARY), cpu + QStringLiteral("/lib/libonnxruntime.so.1"));
        tovel::test::writeTestFile(cpu + QStringLiteral("/runtime.json"), R"({"variant":"cpu","ortVersion":"1.29.0"})");
        tovel::test::writeTestFile(cuda + QStringLiteral("/lib/libonnxruntime.so.1"), "not loaded by these tests");
        tovel::test::writeTestFile(cuda + QStringLiteral("/runtime.json"), R"({"variant":"cuda","ortVersion":"1.29.0"})");
        // Both folders go into one variable, joined by the platform's list separator, with the cpu
        // one first. The environment is complete before Objects is constructed, so its members see
        // these values from the start.
        qputenv("TOVEL_ONNXRUNTIME_DIR", (cpu + QDir::listSeparator() + cuda).toLocal8Bit());
        // Values inherited from the shell that starts the tests would otherwise reach the engine
        // selection and make results differ between machines.
        qunsetenv("TOVEL_ONNXRUNTIME_EP_DIR");
        qunsetenv("TOVEL_ORT_EP");

        auto *o = new Objects;
        o->editor.setViews(&o->views);
        o->store.editor = &o->editor;
        // These three schemes are recorded by Store instead of being opened; a link with another
        // scheme would still go to the desktop.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &o->store, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &o->store, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &o->store, "open");
        return o;
    }();
    return *made;
}

template <typename T>
void registerShared(const char *uri, const char *name, T *(*pick)(Objects &))
{
    // The callback runs when an engine first needs the singleton, so registering creates nothing.
    // Each further engine receives the same object, and state carries over between them.
    qmlRegisterSingletonType<T>(uri, 1, 0, name, [pick](QQmlEngine *, QJSEngine *) -> QObject * {
        T *object = pick(objects());
        // An engine deletes singletons it owns. These are members of Objects, not separate heap
        // allocations, so deleting one would corrupt memory; C++ ownership prevents that.
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return object;
    });
}

void registerObjects()
{
    tovel::startup::registerQmlTypes();
    registerShared<AssetLibrary>("Tovel", "AssetLibrary", [](Objects &o) { return &o.assets; });
    registerShared<EditorState>("Tovel", "EditorState", [](Objects &o) { return &o.editor; });
    // The same editor under a second name, so both share one state. The return type is spelled out
    // because the lambda would otherwise return EditorState* and not convert to the function
    // pointer expected.
    registerShared<AppController>("Tovel", "AppController", [](Objects &o) -> AppController * { return &o.editor; });
    registerShared<CountingAddonManager>("Tovel", "Addons", [](Objects &o) { return &o.addons; });
    registerShared<UpdateChecker>("Tovel", "Updates", [](Objects &o) { return &o.updates; });
    registerShared<Store>("TovelTest", "Store", [](Objects &o) { return &o.store; });
    qmlRegisterSingletonType(
        QUrl::fromLocalFile(QStringLiteral(TOVEL_QUICK_TEST_DIR "/../../qml/window/FakeFileDialogs.qml")), "Tovel",
        1, 0, "FileDialogs");
}

} // namespace

// The constant exists for its initialiser, which hands over registerObjects during static
// initialisation, before main() runs. Only the function is passed on here; the objects wait for
// their first use from QML.
[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerObjects);

#include "addonsqmlsetup.moc"
