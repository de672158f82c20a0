// The inputs kept under fuzz/regressions (each once made a fuzz target fail) read through the
// ordinary builds too, sanitizer builds included: each must be refused or read cleanly, and
// nothing may land outside the folder it is meant for.
#include "files/packageinstaller.h"
#include "files/projectcontainer.h"

#include "../../fuzz/fuzzinput.h"
#include "support/tempdirtest.h"
#include "testpackagebuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

using namespace tovel::test;

namespace {

// Lists the files directly inside the target's folder. A folder that is missing gives an empty
// list, which the tests below turn into a skip and not a failure.
QStringList regressionInputs(const QString &target)
{
    QStringList files;
    QDirIterator it(QDir(QStringLiteral(TOVEL_FUZZ_REGRESSION_DIR)).filePath(target), QDir::Files);
    while (it.hasNext())
        files.append(it.next());
    // Directory order varies between file systems. Sorting makes the inputs run in the same order
    // everywhere.
    files.sort();
    return files;
}

class FuzzRegressionTest : public TempDirTest {};

} // namespace

TEST_F(FuzzRegressionTest, PackageFiles)
{
    const QStringList inputs = regressionInputs(QStringLiteral("package_file"));
    if (inputs.isEmpty())
        GTEST_SKIP() << "no package inputs kept";
    for (const QString &input : inputs) {
        // Clears what an earlier input may have left, so the check at the end of the loop speaks
        // about this input alone.
        QDir(tempPath("addons")).removeRecursively();
        const QString path = tempPath("input.tovelpkg");
        ASSERT_TRUE(writeTestFile(path, packageFromFuzzInput(readTestFile(input))));
        QString error;
        PackageMetadata metadata;
        // Ordinary builds verify the signature, so none of these installs.
        EXPECT_FALSE(installPackage(path, tempPath("addons/addon"), {}, &metadata, &error))
            << QFileInfo(input).fileName().toStdString();
        EXPECT_FALSE(error.isEmpty());
        // The add-ons folder itself may have been created, but a refused package must leave
        // nothing in it.
        EXPECT_TRUE(!QFileInfo::exists(tempPath("addons")) || QDir(tempPath("addons")).isEmpty());
    }
}

TEST_F(FuzzRegressionTest, ProjectContainers)
{
    const QStringList inputs = regressionInputs(QStringLiteral("project_container"));
    if (inputs.isEmpty())
        GTEST_SKIP() << "no project inputs kept";
    for (const QString &input : inputs) {
        const std::string name = QFileInfo(input).fileName().toStdString();
        const QString path = tempPath("input.tovel");
        ASSERT_TRUE(writeTestFile(path, projectContainerFromFuzzInput(readTestFile(input))));
        QDir(tempPath("out")).removeRecursively();
        QString error;
        // An input refused here has to give a reason, and there is nothing further to check for
        // it. Only files whose information can be read go on to be loaded.
        if (!ProjectContainer::readInfo(path, &error)) {
            EXPECT_FALSE(error.isEmpty()) << name;
            continue;
        }
        QHash<QString, QString> paths;
        // The result is not tested, since loading may succeed or fail for these inputs. What
        // counts is what lies on disk and in paths afterwards.
        ProjectContainer::load(path, tempPath("out/media"), {}, &paths, &error);
        // Exactly one entry may exist, hidden ones included. A media name that climbed one level
        // would show up here beside the media folder.
        EXPECT_EQ(QDir(tempPath("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{"media"})
            << name;
        // Each path handed back must lie directly in the media folder: out/media/a passes,
        // out/media/sub/a does not.
        for (const QString &target : std::as_const(paths))
            EXPECT_EQ(QFileInfo(target).absolutePath(), QFileInfo(tempPath("out/media")).absoluteFilePath()) << name;
    }
}
