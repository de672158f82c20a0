#pragma once

#include <QFile>
#include <QString>

// Writes a file's new content beside it and renames it into place on commit(), so that the target
// is always either its old or its complete new self. The temporary's name is ours alone
// ("<name>.tovel-save-XXXXXX.tmp"), so that a clean-up after a kill can tell it from the user's
// own files beside the target.
class ReplacingFile : public QFile {
public:
    explicit ReplacingFile(const QString &target, QObject *parent = nullptr);
    ~ReplacingFile() override;

    // Opens a new temporary for writing; the mode is write-only, optionally unbuffered.
    bool open(OpenMode mode) override;
    // Writes the rest out to the disk and replaces the target; false (and no target change) when
    // anything failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

    QString targetName() const { return m_target; }

    // Whether a file name (without folder) is one of our temporaries for the target file name.
    static bool isTemporaryOf(const QString &fileName, const QString &targetFileName);
    // Closing without commit() is a cancel.
    void close() override;

private:
    void discard();

    QString m_target;
};
