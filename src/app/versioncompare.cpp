/*
 * Splits both texts at the dots and lets the first pair of parts whose numbers differ decide, so
 * "1.10" is newer than "1.9".
 */
#include "app/versioncompare.h"

#include <QStringList>

#include <algorithm>

namespace {

qlonglong versionPartNumber(const QStringList &parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    QString part = parts.at(index);
    const qsizetype dash = part.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        part.truncate(dash);
    bool ok = false;
    const qlonglong number = part.toLongLong(&ok, 10);
    // A number past the qlonglong range fails to convert and counts as 0.
    return ok ? number : 0;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    // Empty parts are kept so that later ones hold their place: "1..2" reads as 1, 0, 2.
    const QStringList partsA = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList partsB = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const qsizetype count = std::max(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qlonglong numberA = versionPartNumber(partsA, i);
        const qlonglong numberB = versionPartNumber(partsB, i);
        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }
    return 0;
}
