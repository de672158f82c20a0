#pragma once

#include "files/projectcontainerformat.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QFile;

// Writes and reads the project container file (layout in projectcontainerformat.h). Project files
// come from other machines: the reader checks every size against the file's real length and sane
// limits before it allocates, accepts only the 36-character project id form and unpacks only
// under names that stay inside the folder it is given.
class ProjectContainer {
public:
    ProjectContainer() = delete;

    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Writes the file through a ReplacingFile, so the target is replaced only once everything was
    // written: a failed or cancelled save leaves the old file as it was, and a target or folder the
    // user may not write is refused with nothing written ("cannot write %1: ... is read-only").
    // Embedded media are copied in (text-like files compressed), media that cannot be read are
    // written as references.
    // progress (may be empty) gets the media bytes handled so far and their total; false cancels.
    // Compressed media count while they are compressed, before the file is opened, in steps of at
    // most 1 MiB; the others while they are copied.
    static bool save(const QString &path, const ProjectSaveRequest &request, const Progress &progress,
                     QString *error);

    // Checks header, manifest and blob table and that the file has exactly the expected length;
    // reads no blob. Leaves file open on path. info and blobs are only meaningful on success.
    static bool readHeaderAndManifest(const QString &path, QFile &file, ProjectManifestInfo &info,
                                      QList<ProjectBlob> &blobs, qint64 *blobAreaOffset, QString *error);

    // The manifest of a file that passes every check of readHeaderAndManifest.
    static std::optional<ProjectManifestInfo> readInfo(const QString &path, QString *error);

    // Unpacks the embedded media into destDir, each verified against its digest; a file already
    // there is kept only when its content matches. extractedPaths (may be null) maps every
    // embedded entry's original path to its unpacked file.
    static bool load(const QString &path, const QString &destDir, const Progress &progress,
                     QHash<QString, QString> *extractedPaths, QString *error);

    // Raw for files over 256 MiB, zstd for face tracks and text-like or uncompressed formats.
    static ProjectBlobCodec blobCodecFor(ProjectMediaRole role, const QString &path, qint64 size);

    // A project id in the 36-character UUID text form (8-4-4-4-12 hexadecimal digits).
    static bool isValidProjectId(const QString &id);
    // The id a project with this id is saved under (save writes it into the manifest and the
    // document): the canonical form (36 characters, lower case) of a UUID in any spelling, braces
    // and upper case included; a new UUID for any other id. A caller that keeps the project open
    // gives it this id before saving, so that later saves keep one id.
    static QString savedProjectId(const QString &id);

    // The folder an opened project's media are unpacked into: "projects/<id>/media" under the
    // application-data location; empty for an id that is not valid.
    static QString unpackDirFor(const QString &projectId);
};
