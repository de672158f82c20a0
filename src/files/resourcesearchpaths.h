#pragma once

#include <QString>
#include <QStringList>

// How installable content is found and how package manifests reach their files. Stateless free
// functions, callable from any thread.

// The directories to search for one kind of content, in order of precedence: the entries of the
// environment variable (split at the platform's list separator, empty entries dropped), the roots
// of the installed add-ons providing `addonKind` (none when it is empty), `relativeDir` next to the
// executable, and `relativeDir` under the application-data folder; exact duplicates removed, the
// first kept. Only add-on roots are tested for existence; callers skip missing directories.
// Takes the add-on registry's lock, so a catalogue calling it must take its own lock first.
QStringList resourceSearchPaths(const QString &envVarName, const QString &relativeDir,
                                const QString &addonKind);

// The whole file decoded as UTF-8, read in text mode (CR LF reads as LF). A file that cannot be
// opened gives a null string and "cannot open <path>" in `error` (when not null).
QString readUtf8File(const QString &path, QString *error);

// The path of a file or directory that a package names, relative to its directory. Only places
// inside the package directory count: a name that leads outside it (through "..", an absolute
// path or a symbolic link) is treated like a name that exists nowhere and gives an empty string,
// as does an empty name.
QString resolvePackageFile(const QString &packageDir, const QString &path);

// The category id made from a free category name: trimmed, lower-cased, every run of characters
// other than a-z and 0-9 made one "_", leading and trailing "_" removed; "misc" when nothing is left.
QString categorySlug(const QString &text);
