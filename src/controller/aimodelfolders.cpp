#include "controller/appcontroller.h"

#include "ai/denoiser.h"
#include "ai/facelandmarker.h"
#include "ai/ortruntime.h"
#include "ai/sam2segmenter.h"
#include "ai/whispertranscriber.h"

#include <optional>

namespace {

std::optional<ModelFolderSearch> folderSearchFor(const QString &kind)
{
    if (kind == QLatin1String("onnxruntime"))
        return OrtRuntime::runtimeFolderSearch();
    if (kind == QLatin1String("denoise-model"))
        return Denoiser::modelFolderSearch();
    if (kind == QLatin1String("whisper-model"))
        return tovel::WhisperTranscriber::modelFolderSearch();
    if (kind == QLatin1String("face-model"))
        return FaceLandmarker::modelFolderSearch();
    if (kind == QLatin1String("sam2-model"))
        return Sam2Segmenter::modelFolderSearch();
    return std::nullopt;
}

} // namespace

QVariantMap AppController::aiModelFolders(const QString &kind) const
{
    const std::optional<ModelFolderSearch> search = folderSearchFor(kind);
    if (!search)
        return {};
    return {{QStringLiteral("variable"), search->variable},
            {QStringLiteral("folders"), search->paths()},
            {QStringLiteral("files"), search->files}};
}
