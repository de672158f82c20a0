/*
 * Tells the interface where the files of an AI tool are searched for, and creates the user's own
 * folder for them. Both controller methods turn the kind into a ModelFolderSearch through one
 * helper, so they accept the same kinds and name the same user folder.
 */
#include "controller/appcontroller.h"

#include "ai/denoiser.h"
#include "ai/facelandmarker.h"
#include "ai/ortruntime.h"
#include "ai/sam2segmenter.h"
#include "ai/whispertranscriber.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <optional>

namespace {

// Kinds match exactly, case included. An unknown one gives nullopt, which aiModelFolders turns
// into an empty map.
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
    const QString user = search->userPath();
    // The folder's existence is read from disk on each call, so it can change after
    // makeAiModelFolder; a plain file at that path counts as false.
    return {{QStringLiteral("variable"), search->variable},
            {QStringLiteral("folders"), search->paths()},
            {QStringLiteral("files"), search->files},
            {QStringLiteral("userFolder"), user},
            {QStringLiteral("userFolderExists"), !user.isEmpty() && QFileInfo(user).isDir()},
            {QStringLiteral("userFolderUrl"), user.isEmpty() ? QString() : QUrl::fromLocalFile(user).toString()}};
}

bool AppController::makeAiModelFolder(const QString &kind)
{
    const std::optional<ModelFolderSearch> search = folderSearchFor(kind);
    // An unknown kind and a search without a user folder both end as an empty path, so one check
    // refuses both.
    const QString user = search ? search->userPath() : QString();
    if (user.isEmpty()) {
        setLastMessage(QStringLiteral("Could not make a folder: this tool has none"), true);
        return false;
    }
    // mkpath also succeeds when the folder already exists, so a repeated call reports it ready
    // again.
    if (!QDir().mkpath(user) || !QFileInfo(user).isDir()) {
        setLastMessage(QStringLiteral("Could not make the folder %1").arg(QDir::toNativeSeparators(user)), true);
        return false;
    }
    setLastMessage(QStringLiteral("The folder %1 is ready for the files").arg(QDir::toNativeSeparators(user)));
    return true;
}
