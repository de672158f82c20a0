/*
 * Joins fixture names onto a root folder fixed at compile time.
 */
#include "support/packagefixtures.h"

#include <QDir>

namespace tovel::test {

QString packageFixturePath(const QString &relative)
{
    const QString root = QStringLiteral(TOVEL_PACKAGE_FIXTURE_DIR);
    // filePath() returns an absolute name unchanged and does not check that the file exists.
    return relative.isEmpty() ? root : QDir(root).filePath(relative);
}

} // namespace tovel::test
