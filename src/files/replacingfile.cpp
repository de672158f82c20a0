#include "files/replacingfile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QString kInfix = QStringLiteral(".tovel-save-");
const QString kSuffix = QStringLiteral(".tmp");
constexpr int kRandomLength = 6;
constexpr int kAttempts = 64;

QString randomLetters()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomLength; ++i)
        out += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof(letters) - 1))]);
    return out;
}

} // namespace

ReplacingFile::ReplacingFile(const QString &target, QObject *parent)
    : QFile(parent)
    , m_target(QFileInfo(target).absoluteFilePath())
{
}

ReplacingFile::~ReplacingFile()
{
    discard();
}

bool ReplacingFile::open(OpenMode mode)
{
    if (isOpen() || (mode & ~(WriteOnly | Unbuffered | Truncate)) != 0 || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("a replacing file opens only once, for writing"));
        return false;
    }
    // NewOnly: created by us (with the usual permissions for new files), never someone else's.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        setFileName(m_target + kInfix + randomLetters() + kSuffix);
        if (QFile::open(mode | NewOnly))
            return true;
        if (QFile::exists(fileName()))
            continue;
        return false;
    }
    return false;
}

bool ReplacingFile::commit()
{
    if (!isOpen())
        return false;
    // Closing the temporary forgets the device's error: its text is kept for the caller.
    const auto failWith = [this](const QString &reason) {
        discard();
        setErrorString(reason);
        return false;
    };
    if (!flush())
        return failWith(errorString());
    if (::fsync(int(handle())) != 0)
        return failWith(QString::fromLocal8Bit(std::strerror(errno)));
    // A file replaced keeps its permissions.
    const QFileInfo target(m_target);
    if (target.exists() && !setPermissions(target.permissions()))
        return failWith(errorString());
    QFile::close();
    // rename() replaces the target in one step, unlike QFile::rename.
    if (std::rename(QFile::encodeName(fileName()).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(fileName());
        setFileName(QString());
        setErrorString(reason);
        return false;
    }
    setFileName(QString());
    return true;
}

void ReplacingFile::cancelWriting()
{
    discard();
}

void ReplacingFile::close()
{
    discard();
}

void ReplacingFile::discard()
{
    if (isOpen())
        QFile::close();
    if (!fileName().isEmpty() && fileName() != m_target) {
        QFile::remove(fileName());
        setFileName(QString());
    }
}

bool ReplacingFile::isTemporaryOf(const QString &fileName, const QString &targetFileName)
{
    static const QRegularExpression tail(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(kInfix) + QStringLiteral("[A-Za-z0-9]{%1}").arg(kRandomLength)
        + QRegularExpression::escape(kSuffix)));
    return fileName.startsWith(targetFileName) && tail.match(fileName.mid(targetFileName.size())).hasMatch();
}
