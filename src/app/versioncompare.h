#pragma once

#include <QString>

// Compares two dotted version texts part by part as numbers: -1 when a is older, 1 when newer, 0 when
// equal. A missing part counts as 0, a part is read up to its first "-" (so "2.0.0-rc1" equals
// "2.0.0"), and a part that is not a number, such as one that begins with a letter, counts as 0.
int compareVersions(const QString &a, const QString &b);
