#pragma once

#include <QString>

// A clip's name from its text: the first 32 characters, without leaving half of a surrogate pair
// at the end.
QString clipNameFromText(const QString &text);
