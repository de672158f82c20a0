#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace tovel::test {

// A test fixture with a fresh temporary directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    QString tempPath(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_dir.path() : QDir(m_dir.path()).filePath(name);
    }

    void SetUp() override { ASSERT_TRUE(m_dir.isValid()) << "cannot create a temporary directory"; }

private:
    QTemporaryDir m_dir;
};

} // namespace tovel::test
