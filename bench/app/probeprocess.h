#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tovel::bench {

// Runs a probe program in a fresh process as a user's first start: home, configuration, data and
// cache folders of its own, removed afterwards. Returns the last line of its standard output that
// is a JSON object, or an empty object when it failed or ran longer than timeoutMs. With
// `laterStart` the probe has run once before in the same folders, with no arguments, as every start
// but a user's first has.
QJsonObject runProbeProcess(const QString &program, const QStringList &arguments, int timeoutMs,
                            bool laterStart = false);

} // namespace tovel::bench
