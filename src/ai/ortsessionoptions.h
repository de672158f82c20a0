#pragma once

#include <onnxruntime_cxx_api.h>

#include <QString>

#include <functional>

// Session options of the segmentation, face and noise-removal engines: which execution provider a
// session gets (CPU, CUDA, OpenVINO or a registered provider add-on), from the preference and the
// loaded runtime, degrading to the CPU with a log line whenever an accelerator cannot be set up. Log
// lines carry the caller's model tag in brackets ("sam2", "face", "denoise"). Nothing is remembered
// between calls; safe on several threads at once.
namespace OrtRuntime {

// The variant a session uses now; empty means the CPU without any provider.
QString effectiveVariant();

// New options with the intra-op thread count set and the effective provider appended. A refusal to
// make the options or set the thread count is thrown as Ort::Exception; a provider that cannot be set
// up is logged and left out.
Ort::SessionOptions makeSessionOptions(Ort::Env &env, const char *tag, bool useEnvAllocators);
// Appends the effective provider; used by makeSessionOptions.
void appendExecutionProvider(Ort::SessionOptions &options, Ort::Env &env, const char *tag, bool useEnvAllocators);

// Opens an engine's session(s) through `open`, which makes them from the options it is given and keeps
// them. With options from makeSessionOptions first; when that fails and the provider was chosen
// automatically, once more on plain CPU options. Returns whether the session(s) exist; on false the
// runtime's message is in `error` (when not null). Only Ort::Exception is caught.
using SessionOpener = std::function<void(const Ort::SessionOptions &options)>;
bool createSessionsWithCpuRetry(Ort::Env &env, const char *tag, bool useEnvAllocators, QString *error,
                                const SessionOpener &open);

} // namespace OrtRuntime
