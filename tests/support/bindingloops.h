#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QQmlEngine;
class QQmlError;

namespace tovel::test {

// Collects the binding loops that QML engines report among their warnings (which the engines still
// print). A binding loop is a fault of the interface whatever else a test checks: a value was read
// while it was being written, and what it shows depends on the order of evaluation.
class BindingLoops : public QObject
{
public:
    // Watches the engine for as long as both exist.
    void watch(QQmlEngine *engine);
    // The loops seen so far, each as the engine worded it with its file and line.
    QStringList seen() const { return m_seen; }
    static bool isBindingLoop(const QQmlError &error);

    // Called with each loop as it is seen.
    std::function<void(const QQmlError &)> onLoop;

private:
    QStringList m_seen;
};

// For the Quick Test binaries: a binding loop reported while a test function runs fails that
// function; one reported outside every test function is kept, and the run's exit code given to
// `withBindingLoopsFailed` then fails the run.
void failQuickTestsOnBindingLoops(QQmlEngine *engine);
int withBindingLoopsFailed(int exitCode);

} // namespace tovel::test
