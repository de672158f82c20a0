#pragma once

#include <QString>

namespace tovel::test {

// Makes a folder read-only for every writer while it lives. Where file modes hold, its write
// permission is taken away; the superuser, whom modes do not stop, gets the folder mounted read-only
// over itself (a bind mount). Either way a write into it fails as the system refuses it.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    // Whether a write into the folder is refused now; else why it could not be made so.
    bool isReadOnly() const { return m_problem.isEmpty(); }
    QString problem() const { return m_problem; }
    // The system's text for the refusal ("Permission denied", "Read-only file system").
    QString reason() const { return m_reason; }
    // Writable again, as before.
    void release();

private:
    QString m_path;
    QString m_problem;
    QString m_reason;
    bool m_mounted = false;
    bool m_modeChanged = false;
    unsigned m_mode = 0;
};

} // namespace tovel::test
