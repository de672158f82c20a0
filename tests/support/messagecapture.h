#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tovel::test {

// Collects the Qt warnings (and worse) logged from any thread while it lives, instead of printing
// them, and keeps a copy of the info lines (which still reach the previous handler); restores the
// previous handler when destroyed. One at a time per process.
class MessageCapture {
public:
    MessageCapture()
    {
        current() = this;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList warnings() const
    {
        QMutexLocker lock(&m_mutex);
        return m_warnings;
    }
    // How many warnings contain the text.
    int count(const QString &text) const
    {
        QMutexLocker lock(&m_mutex);
        int n = 0;
        for (const QString &w : m_warnings)
            n += w.contains(text) ? 1 : 0;
        return n;
    }
    QStringList infos() const
    {
        QMutexLocker lock(&m_mutex);
        return m_infos;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_warnings.clear();
        m_infos.clear();
    }

private:
    static MessageCapture *&current()
    {
        static MessageCapture *capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        MessageCapture *capture = current();
        if (!capture)
            return;
        if (type == QtDebugMsg || type == QtInfoMsg) {
            if (type == QtInfoMsg) {
                QMutexLocker lock(&capture->m_mutex);
                capture->m_infos.append(message);
            }
            if (capture->m_previous)
                capture->m_previous(type, context, message);
            return;
        }
        QMutexLocker lock(&capture->m_mutex);
        capture->m_warnings.append(message);
    }

    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_warnings;
    QStringList m_infos;
};

} // namespace tovel::test
