/*
 * Chooses the execution provider for a session and builds its options. effectiveVariant settles on
 * a variant name, appendExecutionProvider turns it into a registered add-on or a provider built
 * into the runtime, and makeSessionOptions puts that on top of the plain thread settings.
 * createSessionsWithCpuRetry runs an engine's opener with those options and, for an automatic
 * choice, again with plain ones. Preference, add-ons and environment are read afresh on each call,
 * so the runtime must be loaded and the shared environment made beforehand.
 */
#include "ai/ortsessionoptions.h"

#include "ai/ortruntime.h"

#include <QThread>

#include <vector>

namespace OrtRuntime {
namespace {

// At least 1 is returned, because the runtime takes 0 as a request to choose the pool size itself.
// An ideal count of 8 gives 8 threads; 1 or less gives 1.
int intraOpThreads()
{
#if defined(__SANITIZE_THREAD__)
    // ONNX Runtime's pool threads hand their results over through atomics of its own, which
    // ThreadSanitizer cannot see: every value of ours read from an output would be a report of its
    // own (each dropped by the suppressions only after milliseconds of work). One thread runs the
    // inference on the caller's thread there.
    return 1;
#else
    const int ideal = QThread::idealThreadCount();
    return ideal < 2 ? 1 : ideal;
#endif
}

// The base that both paths share: makeSessionOptions adds a provider to it, and the CPU retry uses
// it as it is. Errors are thrown to the caller, since a session cannot be made without options.
Ort::SessionOptions plainOptions()
{
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(intraOpThreads());
    return options;
}

// One arena allocator for CUDA sessions, shared through the environment.
void registerSharedCudaAllocator(Ort::SessionOptions &options, Ort::Env &env)
{
    // The memory description names the device allocator on device 0. The arena uses growth
    // strategy 1, the same value appendExecutionProvider sets in the provider's own options, so
    // shared and private arenas grow alike.
    const Ort::MemoryInfo cuda("Cuda", OrtArenaAllocator, 0, OrtMemTypeDefault);
    const Ort::ArenaCfg arena(0, 1, -1, -1);
    Ort::ThrowOnError(Ort::GetApi().CreateAndRegisterAllocatorV2(env, "CUDAExecutionProvider", cuda, arena,
                                                                  nullptr, nullptr, 0));
    // Registering the allocator is not enough: a session keeps using its own unless this entry
    // tells it to take those of the environment.
    options.AddConfigEntry("session.use_env_allocators", "1");
}

} // namespace

// The order decides: an explicit choice wins, then the first registered add-on, then CUDA if the
// runtime has it built in. With "auto", no add-on and CUDAExecutionProvider in the list the result
// is "cuda"; without it the result is empty.
QString effectiveVariant()
{
    const QString preferred = preferredVariant();
    // Tested before the pinned case, because "cpu" is also a named preference and would otherwise
    // be returned as a variant to look up.
    if (preferred == QLatin1String("cpu"))
        return QString();
    if (isVariantPinned())
        return preferred;
    const QList<ProviderAddon> addons = registeredProviders();
    if (!addons.isEmpty())
        return addons.first().variant;
    try {
        for (const std::string &provider : Ort::GetAvailableProviders()) {
            if (provider == "CUDAExecutionProvider")
                return QStringLiteral("cuda");
        }
    } catch (const Ort::Exception &e) {
        qInfo("[ort] the runtime's provider list could not be read (%s); using CPU.", e.what());
    }
    return QString();
}

Ort::SessionOptions makeSessionOptions(Ort::Env &env, const char *tag, bool useEnvAllocators)
{
    Ort::SessionOptions options = plainOptions();
    appendExecutionProvider(options, env, tag, useEnvAllocators);
    return options;
}

// Leaves the options without a provider when the variant is empty, unknown or has no device.
// Runtime errors are caught here and logged, so the caller still gets options it can open a
// session with.
void appendExecutionProvider(Ort::SessionOptions &options, Ort::Env &env, const char *tag, bool useEnvAllocators)
{
    const QString variant = effectiveVariant();
    if (variant.isEmpty())
        return;
    const bool pinned = isVariantPinned();
    const QByteArray v = variant.toUtf8();
    try {
        // A registered add-on takes precedence over a built-in provider of the same variant, which
        // is tried when no add-on name is found.
        const QString epName = registeredProviderName(variant);
        if (!epName.isEmpty()) {
            const QByteArray name = epName.toUtf8();
            const OrtApi &api = Ort::GetApi();
            const OrtEpDevice *const *devices = nullptr;
            size_t count = 0;
            // The device array is borrowed from the environment and must not be freed here.
            Ort::ThrowOnError(api.GetEpDevices(env, &devices, &count));
            std::vector<const OrtEpDevice *> mine;
            for (size_t i = 0; i < count; ++i) {
                // One append call accepts devices of a single provider, so the others are filtered
                // out by exact name.
                const char *deviceEp = api.EpDevice_EpName(devices[i]);
                if (deviceEp && name == deviceEp)
                    mine.push_back(devices[i]);
            }
            if (mine.empty()) {
                qWarning("[%s] %s is registered but reports no usable device; using CPU.", tag, name.constData());
                return;
            }
            Ort::ThrowOnError(api.SessionOptionsAppendExecutionProvider_V2(options, env, mine.data(), mine.size(),
                                                                           nullptr, nullptr, 0));
        } else if (variant == QLatin1String("openvino")) {
            options.AppendExecutionProvider("OpenVINO", {{"device_type", "GPU"}});
        } else if (variant == QLatin1String("cuda")) {
            OrtCUDAProviderOptions cuda; // the published defaults
            cuda.arena_extend_strategy = 1;
            options.AppendExecutionProvider_CUDA(cuda);
            if (useEnvAllocators)
                registerSharedCudaAllocator(options, env);
        } else {
            qWarning("[%s] %s is not a provider this runtime offers; using CPU. Install the matching Acceleration "
                     "addon, or set the preference back to Auto.",
                     tag, v.constData());
            return;
        }
        qInfo("[%s] execution provider %s enabled.", tag, v.constData());
    } catch (const Ort::Exception &e) {
        // A user who named the provider gets a warning with a hint. For an automatic choice the
        // CPU is an expected outcome, hence the lower log level.
        if (pinned) {
            qWarning("[%s] %s could not be set up (%s). Falling back to CPU; if the message mentions loading a shared "
                     "library, the installed ONNX Runtime has no %s provider.",
                     tag, v.constData(), e.what(), v.constData());
        } else {
            qInfo("[%s] %s is present but could not be initialised (%s); using CPU.", tag, v.constData(), e.what());
        }
    }
}

// `open` may run twice, and the first run may have made some of its sessions before it threw, so
// it has to replace what it kept rather than add to it.
bool createSessionsWithCpuRetry(Ort::Env &env, const char *tag, bool useEnvAllocators, QString *error,
                                const SessionOpener &open)
{
    const bool pinned = isVariantPinned();
    try {
        const Ort::SessionOptions options = makeSessionOptions(env, tag, useEnvAllocators);
        open(options);
        return true;
    } catch (const Ort::Exception &e) {
        if (pinned) {
            // A pinned provider is never silently replaced by the CPU.
            if (error)
                *error = QString::fromUtf8(e.what());
            return false;
        }
        qInfo("[%s] the auto-selected execution provider could not create a session (%s); retrying on CPU.", tag,
              e.what());
    }
    try {
        // Plain options rather than makeSessionOptions, which would choose the same provider
        // again.
        const Ort::SessionOptions options = plainOptions();
        open(options);
        return true;
    } catch (const Ort::Exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace OrtRuntime
