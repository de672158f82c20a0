#pragma once

#include "ai/modelfoldersearch.h"

#include <onnxruntime_cxx_api.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The ONNX Runtime loader: finds an installed runtime build on disk, loads its library at run time
// (the program does not link it), negotiates the newest API version both sides know, and keeps the
// one process-wide environment every model session runs in. It also finds execution-provider add-ons
// (separately installed accelerator libraries), registers them with that environment, and keeps the
// user's preferred provider (the "variant"). Free functions over process-wide state, callable from
// any thread.
//
// Runtimes are searched with TOVEL_ONNXRUNTIME_DIR, the folder "onnxruntime" and the add-on kind
// "onnxruntime"; provider add-ons with TOVEL_ONNXRUNTIME_EP_DIR, "onnxruntime-ep" and add-on kind
// "onnxruntime-ep" (see resourceSearchPaths). Log lines are tagged "[ort]".
namespace OrtRuntime {

enum class LoadState { NotTried = 0, Loaded = 1, Failed = 2 };

// One installed runtime found on disk.
struct RuntimeCandidate {
    QString directory;    // as the search listed it
    QString libraryPath;  // the runtime library in its "lib" folder or at its top
    QString variant;      // lower case: "cpu", "cuda", ...
    QString ortVersion;   // free text from runtime.json, may be empty
};

// One execution-provider add-on.
struct ProviderAddon {
    QString variant;      // trimmed, lower case
    QString libraryPath;
    QString epName;       // empty until registered; then the provider name its devices report
    int minApiVersion = 23;
};

// What the add-on manager lists of the installed runtimes.
struct InstalledRuntime {
    QString variant;
    QString ortVersion;
    QString directory;
};

// Loads the runtime once per process: the first call decides for good. Returns whether it is
// loaded; when not, the reason goes to `error` (when not null), the same on every later call.
bool ensureLoaded(QString *error);

// The process-wide environment, made on first call (provider add-ons are registered then). Only after
// ensureLoaded returned true. A refusal by the runtime is thrown as Ort::Exception; the next call
// tries again. Never destroyed by the exit handlers: releaseShared() releases it.
Ort::Env &sharedEnv();

// Registers a call that drops every session a process-wide engine holds (it loads again on its next
// use); releaseShared() runs it first.
void addSessionReleaser(std::function<void()> release);

// Releases the sessions of the process-wide engines, then the CPU memory description and the
// environment, in that order: for the end of the process, once no job runs any more, before the exit
// handlers, whose order is not fixed against the runtime's own static objects. A later use makes
// them anew.
void releaseShared();

// The process-wide description of CPU memory (arena allocator, default memory type) on which engines
// wrap their input buffers. Only after ensureLoaded returned true; a refusal is thrown as
// Ort::Exception and retried on the next call.
const Ort::MemoryInfo &cpuMemoryInfo();

// The preferred variant: TOVEL_ORT_EP when set and not blank, else the setting "ort/variant"
// (default "auto"); trimmed and lower case.
QString preferredVariant();
// Stores the trimmed, lower-cased variant under "ort/variant". Takes effect at the next start.
void setPreferredVariant(const QString &variant);
// True when the preference names a variant rather than "auto".
bool isVariantPinned();

// The loaded runtime's variant; empty unless loaded.
QString loadedVariant();
// True when a runtime is loaded, or (when none is) when the search finds at least one.
bool isAvailable();
// Every runtime found, in search order.
QList<InstalledRuntime> installedRuntimes();
// What the acceleration choice offers: "cpu", then the variants of the runtimes found, then those of
// the provider add-ons on disk, each once.
QStringList availableVariants();
// The add-ons registered with the shared environment (empty before it exists).
QList<ProviderAddon> registeredProviders();
// The execution-provider name of the first registered add-on of that variant, else empty.
QString registeredProviderName(const QString &variant);

// Where runtime builds are looked for (an extracted release, its library in "lib" or at its top).
ModelFolderSearch runtimeFolderSearch();

// The steps behind the functions above, in the order they are used.
QList<RuntimeCandidate> findRuntimes();
bool probeRuntimeDir(const QString &directory, RuntimeCandidate *candidate);
QString findRuntimeLibrary(const QString &directory);
QList<ProviderAddon> findProviderAddons();

} // namespace OrtRuntime
