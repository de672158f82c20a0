#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The input of the package folder fuzz targets: the manifest, then any number of files, each
// introduced by a NUL byte and made of its name, a line break and its bytes. A name beginning with
// "@" makes a symbolic link whose target is the bytes. Names that would leave the package are
// dropped here, so that only the readers can reach outside.
//
// Beside the packages folder lies a folder "outside" ("../../outside" from the package) holding a
// shader, an image and a manifest of each kind whose texts carry kOutsideMarker: whatever names
// them from inside the package must not read them.
inline constexpr char kOutsideMarker[] = "OUTSIDE-THE-PACKAGE";

class FuzzPackageFolder {
public:
    // Writes the package to <parent>/packages/package (the manifest under each of manifestNames)
    // and the folder <parent>/outside; returns false when the input holds no manifest.
    static bool write(const QString &parent, const QByteArray &input, const QStringList &manifestNames);

    // The folder to hand to the package loaders, and the package in it.
    static QString packagesDir(const QString &parent);
    static QString packageDir(const QString &parent);

    // Aborts when path is not empty and does not lie inside the package once links are followed.
    static void checkInside(const QString &parent, const QString &path, const char *what);
    // Aborts when text carries the outside marker.
    static void checkNotOutside(const QString &text, const char *what);
};
