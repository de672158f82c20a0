#pragma once

#include "support/standinmodels.h"
#include "support/tempdirtest.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// A test with model folders of its own: the engine's search variable points at them for the life of
// the test, and stand-in folders are copied so that a test may change them.
class ModelFolderTest : public tovel::test::TempDirTest {
protected:
    explicit ModelFolderTest(const char *variable) : m_variable(variable) {}

    void TearDown() override { qunsetenv(m_variable); }

    void useModels(const QStringList &dirs) const
    {
        qputenv(m_variable, QFile::encodeName(dirs.join(QDir::listSeparator())));
    }
    void useModel(const QString &dir) const { useModels({dir}); }

    // Copies files of a stand-in folder into `target`, made if needed.
    static void copyStandin(const QString &standin, const QStringList &files, const QString &target)
    {
        QDir().mkpath(target);
        const QDir source(tovel::test::standinModelDir(standin));
        for (const QString &file : files)
            EXPECT_TRUE(QFile::copy(source.filePath(file), QDir(target).filePath(file))) << file.toStdString();
    }

    // Puts a file of another stand-in folder in place of the model file its name begins with
    // ("mask_decoder-flat.onnx" replaces "mask_decoder.onnx").
    static void replaceWithPart(const QString &dir, const QString &partsStandin, const QString &part)
    {
        const QString target = QDir(dir).filePath(part.section(QLatin1Char('-'), 0, 0) + QStringLiteral(".onnx"));
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QDir(tovel::test::standinModelDir(partsStandin)).filePath(part), target)) << part.toStdString();
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }

private:
    const char *m_variable;
};
