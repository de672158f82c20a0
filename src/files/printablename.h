#pragma once

#include <QString>

// A name from outside (a package's file table, a project's manifest) as a message shows it: every
// character that prints nothing (a NUL, a line break, a direction mark) is written as \uXXXX, as
// JSON writes it, so the message is neither cut short nor made to read as something else.
QString printableName(const QString &name);
