// Where the AI tools find their files, as the interface names it to a user who cannot download
// them: the folders each engine searches, in its order, and files that make a folder the engine
// takes.
#include "controller/controllerharness.h"
#include "support/standinmodels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <functional>

using namespace tovel::test;

namespace {

class AiModelFolders : public ControllerTest {
protected:
    void TearDown() override
    {
        for (const char *variable : {"TOVEL_DENOISE_MODEL_DIR", "TOVEL_WHISPER_MODEL_DIR", "TOVEL_FACE_MODEL_DIR",
                                     "TOVEL_SAM2_MODEL_DIR", "TOVEL_ONNXRUNTIME_DIR"})
            qunsetenv(variable);
        ControllerTest::TearDown();
    }

    // A folder named in the variable, then the same relative folder next to the program and under the
    // application data.
    static QStringList expectedFolders(const QStringList &named, const QString &folder)
    {
        QStringList folders = named;
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(folder)
                << QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(folder);
        return folders;
    }
};

TEST_F(AiModelFolders, EachToolNamesTheFoldersAndFilesItsEngineSearches)
{
    const std::unique_ptr<AppController> c = makeController();
    struct Case {
        const char *kind;
        const char *variable;
        const char *folder;
        const char *standin;
        std::function<bool()> found;
    };
    const std::vector<Case> cases{
        {"denoise-model", "TOVEL_DENOISE_MODEL_DIR", "models/deepfilternet3", "deepfilternet3",
         [&] { return c->denoiseAvailable(); }},
        {"whisper-model", "TOVEL_WHISPER_MODEL_DIR", "models/whisper-small", "whisper-scripted",
         [&] { return c->whisperAvailable(); }},
        {"face-model", "TOVEL_FACE_MODEL_DIR", "models/face", "face", [&] { return c->faceDetectionAvailable(); }},
        {"sam2-model", "TOVEL_SAM2_MODEL_DIR", "models/sam2", "sam2", [&] { return c->segmentationAvailable(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        // An empty folder first, then one that gets the files the guidance lists, and nothing else.
        const QString empty = tempPath(QStringLiteral("empty-%1").arg(QLatin1String(k.kind)));
        const QString model = tempPath(QStringLiteral("model-%1").arg(QLatin1String(k.kind)));
        QDir().mkpath(empty);
        QDir().mkpath(model);
        qputenv(k.variable, QFile::encodeName(empty + QDir::listSeparator() + model));

        const QVariantMap search = c->aiModelFolders(QLatin1String(k.kind));
        EXPECT_EQ(search.value(QStringLiteral("variable")).toString(), QLatin1String(k.variable));
        EXPECT_EQ(search.value(QStringLiteral("folders")).toStringList(),
                  expectedFolders({empty, model}, QLatin1String(k.folder)));
        EXPECT_FALSE(k.found());
        const QStringList files = search.value(QStringLiteral("files")).toStringList();
        EXPECT_FALSE(files.isEmpty());
        const QDir standin(standinModelDir(QLatin1String(k.standin)));
        for (const QString &file : files)
            EXPECT_TRUE(QFile::copy(standin.filePath(file), QDir(model).filePath(file))) << file.toStdString();
        EXPECT_TRUE(k.found());
    }

    // The AI engine: an extracted release, its library in "lib".
    const QString runtime = tempPath(QStringLiteral("runtime"));
    qputenv("TOVEL_ONNXRUNTIME_DIR", QFile::encodeName(runtime));
    const QVariantMap engine = c->aiModelFolders(QStringLiteral("onnxruntime"));
    EXPECT_EQ(engine.value(QStringLiteral("variable")).toString(), QStringLiteral("TOVEL_ONNXRUNTIME_DIR"));
    EXPECT_EQ(engine.value(QStringLiteral("folders")).toStringList(),
              expectedFolders({runtime}, QStringLiteral("onnxruntime")));
    EXPECT_EQ(engine.value(QStringLiteral("files")).toStringList(), QStringList{QStringLiteral("lib/libonnxruntime.so")});

    EXPECT_TRUE(c->aiModelFolders(QStringLiteral("fonts")).isEmpty());
}

// The user's folder of each tool, the last one searched, is named apart and made on request; a
// model put there is found. Where it cannot be made, the message says so.
TEST_F(AiModelFolders, TheUsersFolderIsMadeAndThenSearched)
{
    const std::unique_ptr<AppController> c = makeController();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ASSERT_FALSE(data.isEmpty());
    struct Case {
        const char *kind;
        const char *variable;
        const char *folder;
        const char *standin;
        std::function<bool()> found;
    };
    const std::vector<Case> cases{
        {"denoise-model", "TOVEL_DENOISE_MODEL_DIR", "models/deepfilternet3", "deepfilternet3",
         [&] { return c->denoiseAvailable(); }},
        {"face-model", "TOVEL_FACE_MODEL_DIR", "models/face", "face", [&] { return c->faceDetectionAvailable(); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.kind);
        // Nothing elsewhere: the variable names an empty folder.
        const QString empty = tempPath(QStringLiteral("nothing-%1").arg(QLatin1String(k.kind)));
        QDir().mkpath(empty);
        qputenv(k.variable, QFile::encodeName(empty));
        const QString user = QDir(data).filePath(QLatin1String(k.folder));
        QDir(user).removeRecursively();

        QVariantMap search = c->aiModelFolders(QLatin1String(k.kind));
        EXPECT_EQ(search.value(QStringLiteral("userFolder")).toString(), user);
        EXPECT_EQ(search.value(QStringLiteral("folders")).toStringList().constLast(), user);
        EXPECT_FALSE(search.value(QStringLiteral("userFolderExists")).toBool());
        EXPECT_EQ(QUrl(search.value(QStringLiteral("userFolderUrl")).toString()).toLocalFile(), user);

        EXPECT_TRUE(c->makeAiModelFolder(QLatin1String(k.kind)));
        EXPECT_TRUE(QFileInfo(user).isDir());
        EXPECT_FALSE(c->lastMessageIsError());
        EXPECT_TRUE(c->lastMessage().contains(QDir::toNativeSeparators(user))) << c->lastMessage().toStdString();
        search = c->aiModelFolders(QLatin1String(k.kind));
        EXPECT_TRUE(search.value(QStringLiteral("userFolderExists")).toBool());
        // Making it again keeps what it holds.
        EXPECT_TRUE(c->makeAiModelFolder(QLatin1String(k.kind)));

        EXPECT_FALSE(k.found());
        const QDir standin(standinModelDir(QLatin1String(k.standin)));
        for (const QString &file : search.value(QStringLiteral("files")).toStringList())
            EXPECT_TRUE(QFile::copy(standin.filePath(file), QDir(user).filePath(file))) << file.toStdString();
        EXPECT_TRUE(k.found());
        QDir(user).removeRecursively();
    }

    // A plain file where the folder's parent would be: the folder cannot be made, and the message
    // says so.
    const QString models = QDir(data).filePath(QStringLiteral("models"));
    QDir(models).removeRecursively();
    QDir().mkpath(data);
    {
        QFile blocker(models);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(c->makeAiModelFolder(QStringLiteral("whisper-model")));
    EXPECT_TRUE(c->lastMessageIsError());
    EXPECT_TRUE(c->lastMessage().startsWith(QStringLiteral("Could not make the folder"))) << c->lastMessage().toStdString();
    EXPECT_FALSE(c->aiModelFolders(QStringLiteral("whisper-model")).value(QStringLiteral("userFolderExists")).toBool());
    QFile::remove(models);

    EXPECT_FALSE(c->makeAiModelFolder(QStringLiteral("fonts")));
    EXPECT_TRUE(c->lastMessageIsError());
}

} // namespace
