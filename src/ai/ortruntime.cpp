/*
 * Finds, loads and shares one ONNX Runtime library for the process. ensureLoaded searches the
 * runtime folders, chooses a candidate by the preferred variant and hands its API table to the C++
 * wrapper. sharedEnv then builds the environment and registers the provider add-ons with it; both
 * it and cpuMemoryInfo throw when they need to create their object and no runtime is loaded.
 * loaderMutex guards the load result and sharedMutex the shared objects; where both are held,
 * sharedMutex is taken first, an order that new code must keep to avoid a deadlock.
 */
#include "ai/ortruntime.h"

#include "ai/dynamiclibrary.h"
#include "files/resourcesearchpaths.h"
#include "files/settingsstore.h"

#include <QBasicMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OrtRuntime {
namespace {

const char *const kRuntimeEnv = "TOVEL_ONNXRUNTIME_DIR";
const char *const kProviderEnv = "TOVEL_ONNXRUNTIME_EP_DIR";
const char *const kVariantKey = "ort/variant";
// Newest first; provider add-ons need at least 23.
constexpr int kNewestApi = 27;
constexpr int kOldestApi = 22;
constexpr int kProviderApiFloor = 23;

// The runtime library's names in a runtime folder, in the order they are tried: the name the
// library is linked under, then the development link.
const QStringList &runtimeLibraryNames()
{
    static const QStringList names{QStringLiteral("libonnxruntime.so.1"), QStringLiteral("libonnxruntime.so")};
    return names;
}

// The outcome of the single load attempt. The version and variant fields are filled before the
// state becomes Loaded, and the error before it becomes Failed.
struct LoaderState {
    LoadState state = LoadState::NotTried;
    int apiVersion = 0;
    QString loadedVariant;
    QString loadedVersion;
    QString error;
};

QBasicMutex loaderMutex;

// Callers hold loaderMutex for as long as they use the reference.
LoaderState &loader()
{
    static LoaderState s;
    return s;
}

// Written once, while the shared environment is made; read without the lock afterwards.
QList<ProviderAddon> &registered()
{
    static QList<ProviderAddon> list;
    return list;
}

// A missing, unreadable or malformed file, or one whose top level is not an object, gives an empty
// object, so callers see it as a folder without a manifest.
QJsonObject readJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

// Applied to manifests, the environment and the settings alike, so that " CUDA " in one matches
// "cuda" in another by plain comparison.
QString normalisedVariant(const QString &text)
{
    return text.trimmed().toLower();
}

// Refuses both kinds of slash and the two dot names, so that a name such as "../x.so" cannot lead
// out of the folder it is joined to.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// A provider manifest is outside input: its library must be a plain file name, found in the add-on's
// "lib" folder or at its top, and lie inside the add-on folder once links are followed. Gives the
// canonical path, so that the file loaded is the file checked; empty when there is none.
QString providerLibraryPath(const QString &directory, const QString &library)
{
    for (const QString &relative : {QStringLiteral("lib/") + library, library}) {
        const QString found = resolvePackageFile(directory, relative);
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return QFileInfo(found).canonicalFilePath();
    }
    return QString();
}

// Collects the provider names behind the devices the environment offers. As a set it holds a
// provider with two devices once. Throws when the runtime refuses the list.
std::set<std::string> epDeviceNames(const Ort::Env &env)
{
    const OrtEpDevice *const *devices = nullptr;
    size_t count = 0;
    Ort::ThrowOnError(Ort::GetApi().GetEpDevices(env, &devices, &count));
    std::set<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        if (const char *name = Ort::GetApi().EpDevice_EpName(devices[i]))
            names.insert(name);
    }
    return names;
}

// Registers each add-on and learns its provider name by comparing the device names before and
// after. An add-on that is too new, fails to register or adds no new name is logged and skipped,
// so it does not cost the others their place.
QList<ProviderAddon> registerProviderAddons(Ort::Env &env, int apiVersion)
{
    QList<ProviderAddon> done;
    if (apiVersion < kProviderApiFloor)
        return done;
    const OrtApi &api = Ort::GetApi();
    for (ProviderAddon addon : findProviderAddons()) {
        const QByteArray variant = addon.variant.toUtf8();
        if (apiVersion < addon.minApiVersion) {
            qWarning("[ort] the %s provider needs OrtApi %d but the loaded runtime provides %d; skipping it.",
                     variant.constData(), addon.minApiVersion, apiVersion);
            continue;
        }
        // Read again for each add-on, so that names brought by an earlier one already count as
        // known.
        const std::set<std::string> before = epDeviceNames(env);
        try {
            Ort::ThrowOnError(api.RegisterExecutionProviderLibrary(
                env, variant.constData(), QFile::encodeName(addon.libraryPath).constData()));
        } catch (const Ort::Exception &e) {
            qWarning("[ort] the %s provider could not be registered (%s).", variant.constData(), e.what());
            continue;
        }
        std::set<std::string> added;
        for (const std::string &name : epDeviceNames(env)) {
            if (!before.count(name))
                added.insert(name);
        }
        if (added.empty()) {
            qWarning("[ort] the %s provider registered but offers no device here; ignoring it.",
                     variant.constData());
            continue;
        }
        // The set is sorted, so if a library brings several new names the first in byte order
        // stands for the add-on.
        addon.epName = QString::fromStdString(*added.begin());
        done.append(addon);
        qInfo("[ort] registered execution provider %s (%s).", qUtf8Printable(addon.epName), variant.constData());
    }
    return done;
}

// The environment and what depends on it, with the releasers of the engines' sessions. Held by a
// pointer that the exit handlers leave alone: releaseShared() releases them in order.
struct SharedObjects {
    std::unique_ptr<Ort::Env> env;
    std::unique_ptr<Ort::MemoryInfo> cpuInfo;
    std::vector<std::function<void()>> releasers;
};

QBasicMutex sharedMutex;

SharedObjects &sharedObjects()
{
    static SharedObjects *objects = new SharedObjects;
    return *objects;
}

Ort::Env createEnv()
{
    int apiVersion = 0;
    {
        // The version is copied under the lock, which is gone again before the add-ons are
        // searched for and registered.
        QMutexLocker lock(&loaderMutex);
        if (loader().state != LoadState::Loaded)
            throw Ort::Exception("ONNX Runtime is not loaded", ORT_FAIL);
        apiVersion = loader().apiVersion;
    }
    const OrtApi &api = Ort::GetApi();
    OrtEnv *raw = nullptr;
    Ort::ThrowOnError(api.CreateEnv(ORT_LOGGING_LEVEL_ERROR, "tovel", &raw));
    Ort::Env env(raw); // released if anything below throws
    Ort::ThrowOnError(api.SetLanguageProjection(env, ORT_PROJECTION_CPLUSPLUS));
    // Published only once the environment is complete: a refusal to list devices ends the creation.
    registered() = registerProviderAddons(env, apiVersion);
    return env;
}

} // namespace

// isFile follows links, so a link whose target is missing is passed over and the next name is
// tried.
QString findRuntimeLibrary(const QString &directory)
{
    const QDir dir(directory);
    for (const QString &name : runtimeLibraryNames()) {
        const QString path = dir.filePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// Accepts a folder with the library in "lib" or, failing that, at its top. On false the candidate
// is left untouched; it may be null when the caller just wants the answer.
bool probeRuntimeDir(const QString &directory, RuntimeCandidate *candidate)
{
    QString libraryDir = QDir(directory).filePath(QStringLiteral("lib"));
    QString library = findRuntimeLibrary(libraryDir);
    if (library.isEmpty()) {
        libraryDir = directory;
        library = findRuntimeLibrary(libraryDir);
    }
    if (library.isEmpty())
        return false;

    RuntimeCandidate found;
    found.directory = directory;
    found.libraryPath = library;
    const QJsonObject manifest = readJsonObject(QDir(directory).filePath(QStringLiteral("runtime.json")));
    found.variant = normalisedVariant(manifest.value(QLatin1String("variant")).toString());
    found.ortVersion = manifest.value(QLatin1String("ortVersion")).toString();
    // Without a variant in the manifest, as in a plain extracted release, the files decide: a CUDA
    // provider library beside the runtime makes it "cuda", otherwise it is "cpu".
    if (found.variant.isEmpty()) {
        const QStringList cuda = QDir(libraryDir).entryList({QStringLiteral("*onnxruntime_providers_cuda*.so")},
                                                            QDir::Files);
        found.variant = cuda.isEmpty() ? QStringLiteral("cpu") : QStringLiteral("cuda");
    }
    if (candidate)
        *candidate = found;
    return true;
}

ModelFolderSearch runtimeFolderSearch()
{
    return {QString::fromLatin1(kRuntimeEnv), QStringLiteral("onnxruntime"), QStringLiteral("onnxruntime"),
            {QStringLiteral("lib/") + runtimeLibraryNames().constLast()}};
}

// Keeps the order of the search path, on which ensureLoaded relies when it falls back to the first
// candidate.
QList<RuntimeCandidate> findRuntimes()
{
    QList<RuntimeCandidate> candidates;
    for (const QString &dir : runtimeFolderSearch().paths()) {
        RuntimeCandidate candidate;
        if (probeRuntimeDir(dir, &candidate))
            candidates.append(candidate);
    }
    return candidates;
}

QList<ProviderAddon> findProviderAddons()
{
    QList<ProviderAddon> addons;
    const QStringList dirs = resourceSearchPaths(QString::fromLatin1(kProviderEnv), QStringLiteral("onnxruntime-ep"),
                                                 QStringLiteral("onnxruntime-ep"));
    for (const QString &dir : dirs) {
        const QJsonObject manifest = readJsonObject(QDir(dir).filePath(QStringLiteral("ep.json")));
        if (manifest.isEmpty())
            continue;
        ProviderAddon addon;
        addon.variant = normalisedVariant(manifest.value(QLatin1String("variant")).toString());
        // QJsonValue::toInt gives 0 for a fraction, so 23.5 is compared with 0 and rejected, while
        // 24 equals its integer form and is taken.
        const QJsonValue minApi = manifest.value(QLatin1String("minApiVersion"));
        // Integers only: 23.5 or "24" keep the default.
        if (minApi.isDouble() && minApi.toDouble() == static_cast<double>(minApi.toInt()))
            addon.minApiVersion = minApi.toInt();
        const QString library = manifest.value(QLatin1String("library")).toString();
        if (addon.variant.isEmpty() || library.isEmpty())
            continue;
        if (!isPlainFileName(library)) {
            qWarning("[ort] %s: the provider library must be a file name inside the add-on folder, not \"%s\"; "
                     "skipping it.", qUtf8Printable(dir), qUtf8Printable(library));
            continue;
        }
        // The manifest may name a file that is not there; the empty path then drops the add-on.
        addon.libraryPath = providerLibraryPath(dir, library);
        if (addon.libraryPath.isEmpty())
            continue;
        addons.append(addon);
    }
    return addons;
}

// Tries to load once per process. The lock is held throughout, so a second thread waits and gets
// the same result. A failure is kept as well: a runtime installed afterwards is not picked up
// until the program restarts.
bool ensureLoaded(QString *error)
{
    QMutexLocker lock(&loaderMutex);
    LoaderState &s = loader();
    // Hands out the stored error, so that callers arriving after a failed attempt get the same
    // message as the first.
    const auto finish = [&](bool ok) {
        if (!ok && error)
            *error = s.error;
        return ok;
    };
    if (s.state != LoadState::NotTried)
        return finish(s.state == LoadState::Loaded);

    const auto fail = [&](const QString &message) {
        s.error = message;
        s.state = LoadState::Failed;
        return finish(false);
    };

    const QList<RuntimeCandidate> candidates = findRuntimes();
    if (candidates.isEmpty()) {
        return fail(QStringLiteral("No ONNX Runtime installed. Install one from the Addon Manager, or point "
                                   "TOVEL_ONNXRUNTIME_DIR at an extracted onnxruntime release."));
    }
    // The first candidate stands unless a pinned variant matches another. A pinned variant that is
    // not installed therefore does not fail the load; loadedVariant tells what was really taken.
    RuntimeCandidate chosen = candidates.first();
    if (isVariantPinned()) {
        const QString wanted = preferredVariant();
        for (const RuntimeCandidate &c : candidates) {
            if (c.variant == wanted) {
                chosen = c;
                break;
            }
        }
    }

    const DynamicLibrary::Loaded library = DynamicLibrary::load(chosen.libraryPath);
    if (!library.handle)
        return fail(QStringLiteral("Cannot load %1 (error %2)").arg(chosen.libraryPath).arg(library.errorCode));

    using GetApiBase = const OrtApiBase *(ORT_API_CALL *)();
    const auto getApiBase = reinterpret_cast<GetApiBase>(DynamicLibrary::symbol(library.handle, "OrtGetApiBase"));
    if (!getApiBase)
        return fail(QStringLiteral("%1 is not an ONNX Runtime library").arg(chosen.libraryPath));

    // A runtime returns null for API versions newer than itself, so the loop walks down to the
    // highest one both sides know: a library that stops at 24 refuses 27, 26 and 25 and is driven
    // with 24. If the loop runs out, api is null and the version is not stored.
    const OrtApiBase *base = getApiBase();
    const OrtApi *api = nullptr;
    int version = kNewestApi;
    for (; base && version >= kOldestApi; --version) {
        api = base->GetApi(static_cast<uint32_t>(version));
        if (api)
            break;
    }
    // Read before the check on api because the message for a runtime that is too old names its
    // version.
    const QString runtimeVersion =
        base && base->GetVersionString ? QString::fromUtf8(base->GetVersionString()) : QString();
    if (!api) {
        return fail(QStringLiteral("%1 is ONNX Runtime %2, which is older than this build of Tovel can drive. "
                                   "Update it from the Addon Manager.")
                        .arg(chosen.libraryPath, runtimeVersion));
    }

    // The wrapper's calls go through this table, so it has to be in place before the state says
    // Loaded and lets createEnv and cpuMemoryInfo proceed.
    Ort::InitApi(api);
    s.apiVersion = version;
    s.loadedVariant = chosen.variant;
    s.loadedVersion = chosen.ortVersion.isEmpty() ? runtimeVersion : chosen.ortVersion;
    s.state = LoadState::Loaded;
    qInfo("[ort] loaded %s runtime %s (OrtApi %d) from %s", qUtf8Printable(s.loadedVariant),
          qUtf8Printable(s.loadedVersion), s.apiVersion, qUtf8Printable(chosen.directory));
    return true;
}

// Created on first use under the lock, so that threads arriving together share one environment. If
// createEnv throws, nothing is stored and the next call tries again. The reference is good until
// releaseShared.
Ort::Env &sharedEnv()
{
    QMutexLocker lock(&sharedMutex);
    if (!sharedObjects().env)
        sharedObjects().env = std::make_unique<Ort::Env>(createEnv());
    return *sharedObjects().env;
}

// The callbacks run in reverse order of their registration.
void addSessionReleaser(std::function<void()> release)
{
    QMutexLocker lock(&sharedMutex);
    sharedObjects().releasers.push_back(std::move(release));
}

// The list is copied and the callbacks run without the lock, because one that called back into
// sharedEnv or addSessionReleaser would otherwise wait for itself. The list is not emptied, so a
// second call runs the callbacks again and they must bear that.
void releaseShared()
{
    std::vector<std::function<void()>> releasers;
    {
        QMutexLocker lock(&sharedMutex);
        releasers = sharedObjects().releasers;
    }
    // Sessions before the environment they run in.
    for (auto it = releasers.rbegin(); it != releasers.rend(); ++it)
        (*it)();
    QMutexLocker lock(&sharedMutex);
    sharedObjects().cpuInfo.reset();
    sharedObjects().env.reset();
}

const Ort::MemoryInfo &cpuMemoryInfo()
{
    QMutexLocker shared(&sharedMutex);
    if (!sharedObjects().cpuInfo) {
        {
            // Checked before the object is created, because CreateCpu calls through the API table
            // that ensureLoaded installs.
            QMutexLocker lock(&loaderMutex);
            if (loader().state != LoadState::Loaded)
                throw Ort::Exception("ONNX Runtime is not loaded", ORT_FAIL);
        }
        sharedObjects().cpuInfo =
            std::make_unique<Ort::MemoryInfo>(Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault));
    }
    return *sharedObjects().cpuInfo;
}

// The environment variable wins over the saved setting; blank text in it counts as not set.
QString preferredVariant()
{
    const QString fromEnv = normalisedVariant(QString::fromLocal8Bit(qgetenv("TOVEL_ORT_EP")));
    if (!fromEnv.isEmpty())
        return fromEnv;
    return normalisedVariant(SettingsStore::value(QLatin1String(kVariantKey), QStringLiteral("auto")).toString());
}

// A choice saved after ensureLoaded has run does not change the runtime in use, since the load is
// not repeated.
void setPreferredVariant(const QString &variant)
{
    SettingsStore::setValue(QLatin1String(kVariantKey), normalisedVariant(variant));
}

// "auto" and an empty setting both leave the choice to the order of the search path.
bool isVariantPinned()
{
    const QString p = preferredVariant();
    return !p.isEmpty() && p != QLatin1String("auto");
}

QString loadedVariant()
{
    QMutexLocker lock(&loaderMutex);
    return loader().state == LoadState::Loaded ? loader().loadedVariant : QString();
}

// Loads nothing. Unless a runtime is already loaded it looks at the folders, so true can also mean
// that a library was found which may yet fail to load, or already has.
bool isAvailable()
{
    QMutexLocker lock(&loaderMutex);
    if (loader().state == LoadState::Loaded)
        return true;
    return !findRuntimes().isEmpty();
}

QList<InstalledRuntime> installedRuntimes()
{
    QList<InstalledRuntime> list;
    for (const RuntimeCandidate &c : findRuntimes())
        list.append({c.variant, c.ortVersion, c.directory});
    return list;
}

// "cpu" comes first even when nothing is installed, and repeats are dropped: a "cuda" runtime and
// a "cuda" add-on give "cpu", "cuda".
QStringList availableVariants()
{
    QStringList variants{QStringLiteral("cpu")};
    const auto add = [&](const QString &v) {
        if (!variants.contains(v))
            variants.append(v);
    };
    for (const RuntimeCandidate &c : findRuntimes())
        add(c.variant);
    for (const ProviderAddon &a : findProviderAddons())
        add(a.variant);
    return variants;
}

// Empty until sharedEnv has created the environment. The list is read without a lock, so call this
// after sharedEnv has returned.
QList<ProviderAddon> registeredProviders()
{
    return registered();
}

// Compares exactly, so the variant has to be given trimmed and in lower case, as
// findProviderAddons stores it. Of two add-ons with one variant the first registered answers; an
// empty result means there is none.
QString registeredProviderName(const QString &variant)
{
    for (const ProviderAddon &a : registered()) {
        if (a.variant == variant)
            return a.epName;
    }
    return QString();
}

} // namespace OrtRuntime
