#pragma once

#include <QString>

namespace tovel::test {

// A folder on a file system of its own, a few pages large, while it lives (a tmpfs mounted on it):
// a write of more than that runs out of room as on a full disk, with the system's own error. Only
// the superuser may mount; elsewhere problem() says why the disk could not be made.
class SmallDisk {
public:
    SmallDisk(const QString &path, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_problem.isEmpty(); }
    QString problem() const { return m_problem; }
    QString path() const { return m_path; }

private:
    QString m_path;
    QString m_problem;
};

} // namespace tovel::test
