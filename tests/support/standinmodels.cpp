/*
 * Joins a model's name to a folder fixed at compile time.
 */
#include "support/standinmodels.h"

#include <QDir>

namespace tovel::test {

QString standinModelDir(const QString &name)
{
    return QDir(QStringLiteral(TOVEL_STANDIN_MODEL_DIR)).filePath(name);
}

} // namespace tovel::test
