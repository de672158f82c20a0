#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <QString>

namespace tovel::test {

// Writes text (UTF-8) to dir/relative, creating the folders on the way.
inline bool writeTextFile(const QString &dir, const QString &relative, const QByteArray &text)
{
    const QString path = QDir(dir).filePath(relative);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text) == text.size();
}

// Writes every file of a small package: relative path to content.
inline bool writePackageFiles(const QString &dir, const QMap<QString, QByteArray> &files)
{
    QDir().mkpath(dir);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (!writeTextFile(dir, it.key(), it.value()))
            return false;
    }
    return true;
}

// A fragment shader that compiles, for packages whose shader text does not matter to a test.
inline QByteArray plainShader()
{
    return "#version 330 core\nin vec2 v_texCoord;\nout vec4 fragColor;\nuniform sampler2D u_currentTexture;\n"
           "void main() { fragColor = texture(u_currentTexture, v_texCoord); }\n";
}

// Collects the log messages of its lifetime (any thread), with their level.
class MessageCapture {
public:
    MessageCapture() { s_current = this; m_previous = qInstallMessageHandler(&MessageCapture::handle); }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList warnings() const { return of(QtWarningMsg); }
    QStringList debugs() const { return of(QtDebugMsg); }

private:
    QStringList of(QtMsgType type) const
    {
        QMutexLocker locker(&m_mutex);
        QStringList list;
        for (const auto &entry : m_messages) {
            if (entry.first == type)
                list.append(entry.second);
        }
        return list;
    }

    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (MessageCapture *capture = s_current) {
            QMutexLocker locker(&capture->m_mutex);
            capture->m_messages.append({type, message});
        }
    }

    static inline MessageCapture *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<QPair<QtMsgType, QString>> m_messages;
};

} // namespace tovel::test
