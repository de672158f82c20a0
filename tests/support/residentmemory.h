#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonObject>
#include <QString>

#include <utility>

namespace tovel::test {

// The resident set of /proc/self/status, in kB, under the start-up probes' names: "idleResidentKb"
// with its anonymous and file-backed parts.
inline void reportResidentMemory(QJsonObject *report)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    const std::pair<QByteArray, QString> fields[] = {{"VmRSS:", QStringLiteral("idleResidentKb")},
                                                     {"RssAnon:", QStringLiteral("idleAnonymousKb")},
                                                     {"RssFile:", QStringLiteral("idleFileKb")}};
    for (const QByteArray &line : status.readAll().split('\n')) {
        for (const auto &[key, name] : fields) {
            if (line.startsWith(key))
                (*report)[name] = line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
        }
    }
}

} // namespace tovel::test
