// Where the AI tools find their files, as the interface names it to a user who cannot download
// them: the folders each engine searches, in its order, and files that make a folder the engine
// takes.
#include "controller/controllerharness.h"
#include "support/standinmodels.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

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

} // namespace
