#pragma once

#include "files/packagemetadata.h"

#include <QString>

#include <functional>

// Installs one package file (.tovelpkg) into targetDir, which must be named by the package's id
// (as addonInstallDir() gives it). The whole file is verified first (header,
// metadata, platform, sizes, digest and signature); only then is the payload unpacked, into the
// scratch directory targetDir + ".partial", checking every file against its digest, and the scratch
// directory finally takes the target's place. Either the complete, verified add-on ends up in
// targetDir or nothing changes there; an existing installation stays as it was on every failure.
// No link is followed: a link at the scratch directory or at targetDir + ".previous" (where an
// existing installation is moved aside) is removed as a link, and a link at targetDir is refused.
//
// progress (may be empty) gets the decompressed bytes so far and the payload's raw size; returning
// false cancels ("cancelled"). metadata receives the parsed metadata on success only; error the one
// message of a failure. Runs on the calling thread, takes no lock and does not touch the registry.
bool installPackage(const QString &packagePath, const QString &targetDir,
                    const std::function<bool(qint64 doneBytes, qint64 totalBytes)> &progress,
                    PackageMetadata *metadata, QString *error);
