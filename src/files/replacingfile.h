#pragma once

#include <QFile>
#include <QString>

// Writes a file's new content beside it and renames it into place on commit(), so that the target
// is always either its old or its complete new self. The temporary's name is ours alone
// ("<name>.tovel-save-XXXXXX.tmp", the name shortened where the whole would pass the file system's
// limit), so that a clean-up after a kill can tell it from the user's own files beside the target.
// A target that is a symbolic link has the file it points to replaced, in that file's folder, and
// stays a link; a target or folder that the user may not write, and a target in a shared (sticky)
// folder that only its owner may replace, are refused before anything is written.
class ReplacingFile : public QFile {
public:
    explicit ReplacingFile(const QString &target, QObject *parent = nullptr);
    ~ReplacingFile() override;

    // Opens a new temporary for writing; the mode is write-only, optionally unbuffered.
    bool open(OpenMode mode) override;
    // Writes the rest out to the disk, replaces the target and writes the folder's new entry out
    // too; false (and no target change, unless only that last step failed) when anything failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    QString targetName() const { return m_target; }
    // Whether open() refused before writing anything: the target or its folder is read-only, or
    // the folder's sticky rule keeps the target from us. errorString() says which, with its path.
    bool refused() const { return m_refused; }

    // The file a save to path replaces: the end of its chain of symbolic links, or path itself;
    // absolute.
    static QString replacedPath(const QString &path);
    // Whether a file name (without folder) is one of our temporaries for the target file name, in a
    // folder whose names may be nameMax bytes long (nameMaxIn).
    static bool isTemporaryOf(const QString &fileName, const QString &targetFileName, long nameMax);
    // The longest file name, in bytes, that the file system of folder takes.
    static long nameMaxIn(const QString &folder);
    // Closing without commit() is a cancel.
    void close() override;

private:
    void discard();

    QString m_target;
    // What the target's links lead to, where the temporary lies beside.
    QString m_replaced;
    bool m_refused = false;
};
