/*
 * Picks binding loops out of the warnings of QML engines and, in Quick Test runs, turns them into
 * failures. One collector serves the whole process: its callback fails the running test function
 * or stores the loop, and the exit code is worked out from that store after the run.
 */
#include "support/bindingloops.h"

#include <QQmlEngine>
#include <QQmlError>
#include <QTest>

#include <cstdio>

namespace tovel::test {

void BindingLoops::watch(QQmlEngine *engine)
{
    connect(engine, &QQmlEngine::warnings, this, [this](const QList<QQmlError> &warnings) {
        for (const QQmlError &error : warnings) {
            if (!isBindingLoop(error))
                continue;
            m_seen.append(error.toString());
            if (onLoop)
                onLoop(error);
        }
    });
}

bool BindingLoops::isBindingLoop(const QQmlError &error)
{
    // Both the worded form of the JavaScript bindings and that of the property bindings.
    return error.description().contains(QLatin1String("Binding loop detected"));
}

namespace {

struct QuickTestLoops {
    BindingLoops loops;
    QStringList outsideTests;
};

// Built on first use; both functions below reach the same state through it.
QuickTestLoops &quickTestLoops()
{
    static QuickTestLoops state;
    return state;
}

} // namespace

void failQuickTestsOnBindingLoops(QQmlEngine *engine)
{
    QuickTestLoops &state = quickTestLoops();
    // Set once, however many engines are passed in; the watch below is made for every one.
    if (!state.loops.onLoop) {
        state.loops.onLoop = [&state](const QQmlError &error) {
            const QByteArray message = error.toString().toUtf8();
            if (QTest::currentTestFunction()) {
                const QByteArray file = error.url().toString().toUtf8();
                QTest::qFail(message.constData(), file.constData(), error.line());
            } else {
                state.outsideTests.append(error.toString());
            }
        };
    }
    state.loops.watch(engine);
}

int withBindingLoopsFailed(int exitCode)
{
    const QStringList &outside = quickTestLoops().outsideTests;
    for (const QString &loop : outside)
        std::fprintf(stderr, "FAIL!  : a binding loop outside every test function: %s\n", qPrintable(loop));
    // A failing code stays as it is; 0 becomes 1 when loops were stored.
    return exitCode == 0 && !outside.isEmpty() ? 1 : exitCode;
}

} // namespace tovel::test
