#pragma once

#include <QFile>
#include <QtGlobal>

#include <sys/resource.h>

namespace tovel::test {

// Lets the process map at most `headroom` bytes more than it maps now, until destroyed: a large
// allocation then fails as it would on a machine without the memory. Sanitizer builds map their
// shadow memory up front, so there the limit does not bite (see active()).
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(qint64 headroom)
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        Q_UNUSED(headroom);
#else
        if (getrlimit(RLIMIT_AS, &m_saved) != 0)
            return;
        const qint64 mapped = mappedBytes();
        if (mapped <= 0)
            return;
        rlimit lower = m_saved;
        lower.rlim_cur = rlim_t(mapped + headroom);
        m_active = setrlimit(RLIMIT_AS, &lower) == 0;
#endif
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool active() const { return m_active; }

    // Whether a limit can bite in this build at all: a test that only prepares for the limit can
    // skip before it spends its time.
    static constexpr bool available()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return false;
#else
        return true;
#endif
    }

    // VmSize of /proc/self/status in bytes; 0 when it cannot be read.
    static qint64 mappedBytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }

private:
    rlimit m_saved{};
    bool m_active = false;
};

} // namespace tovel::test
