/*
 * Launches a probe program under a temporary home directory and turns its standard output into a
 * JSON report. One QProcess with one environment serves both the optional preparatory run and the
 * reporting one, each waited for before the next step.
 */
#include "probeprocess.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace tovel::bench {

QJsonObject runProbeProcess(const QString &program, const QStringList &arguments, int timeoutMs, bool laterStart)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral(".local/share")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral(".cache")));
    QProcess process;
    process.setProcessEnvironment(env);
    if (laterStart) {
        process.start(program, {});
        if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0)
            return {};
    }
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0)
        return {};
    QJsonObject report;
    // Each line that starts with a brace overwrites the report, so the output lines ready,
    // {"a":1}, {"a":2} leave {"a":2}.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith('{'))
            report = QJsonDocument::fromJson(line).object();
    }
    return report;
}

} // namespace tovel::bench
