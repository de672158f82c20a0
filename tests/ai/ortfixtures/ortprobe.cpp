// Runs the ONNX Runtime loader once in a process of its own, since a load decides for good, and
// prints what came of it as one JSON object: the two ensureLoaded results, the loaded variant,
// availability, the registered provider add-ons, the shared environment and CPU memory description,
// optionally a session made by the CPU retry rule (--session TAG MODEL), and every log line.
// The tests run it with the environment of the case. It lives in a folder without a runtime beside
// it, so that only the case's folders are found.
#include "ai/ortruntime.h"
#include "ai/ortsessionoptions.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <cstdio>
#include <memory>

namespace {

QMutex logMutex;
QJsonArray &log()
{
    static QJsonArray lines;
    return lines;
}

void collect(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    const char *level = type == QtInfoMsg ? "info" : type == QtDebugMsg ? "debug" : "warning";
    QMutexLocker lock(&logMutex);
    log().append(QJsonObject{{QStringLiteral("level"), QLatin1String(level)}, {QStringLiteral("text"), message}});
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(collect);
    QCoreApplication app(argc, argv);
    tovel::test::configureTestApplication();
    const QStringList args = app.arguments();

    QJsonObject out;
    try {
        OrtRuntime::sharedEnv();
    } catch (const Ort::Exception &e) {
        out[QStringLiteral("envBeforeLoad")] = QString::fromUtf8(e.what());
    }

    QString error;
    out[QStringLiteral("loaded")] = OrtRuntime::ensureLoaded(&error);
    out[QStringLiteral("error")] = error;
    QString errorAgain;
    out[QStringLiteral("loadedAgain")] = OrtRuntime::ensureLoaded(&errorAgain);
    out[QStringLiteral("errorAgain")] = errorAgain;
    out[QStringLiteral("loadedVariant")] = OrtRuntime::loadedVariant();
    out[QStringLiteral("isAvailable")] = OrtRuntime::isAvailable();

    if (out[QStringLiteral("loaded")].toBool()) {
        try {
            Ort::Env &env = OrtRuntime::sharedEnv();
            out[QStringLiteral("sameEnv")] = &env == &OrtRuntime::sharedEnv();
            QJsonArray registered;
            for (const OrtRuntime::ProviderAddon &a : OrtRuntime::registeredProviders()) {
                registered.append(QJsonObject{{QStringLiteral("variant"), a.variant},
                                              {QStringLiteral("epName"), a.epName},
                                              {QStringLiteral("libraryPath"), a.libraryPath}});
            }
            out[QStringLiteral("registered")] = registered;
            out[QStringLiteral("effectiveVariant")] = OrtRuntime::effectiveVariant();
            const Ort::MemoryInfo &memory = OrtRuntime::cpuMemoryInfo();
            out[QStringLiteral("memoryName")] = QString::fromStdString(memory.GetAllocatorName());

            const int at = args.indexOf(QStringLiteral("--session"));
            if (at >= 0 && at + 2 < args.size()) {
                const QByteArray tag = args[at + 1].toUtf8();
                const QByteArray model = QFile::encodeName(args[at + 2]);
                std::unique_ptr<Ort::Session> session;
                QString sessionError;
                const bool ok = OrtRuntime::createSessionsWithCpuRetry(
                    env, tag.constData(), false, &sessionError, [&](const Ort::SessionOptions &options) {
                        session = std::make_unique<Ort::Session>(env, model.constData(), options);
                    });
                out[QStringLiteral("session")] = QJsonObject{{QStringLiteral("ok"), ok && session != nullptr},
                                                             {QStringLiteral("error"), sessionError}};
            }
        } catch (const Ort::Exception &e) {
            out[QStringLiteral("envError")] = QString::fromUtf8(e.what());
        }
    }

    {
        QMutexLocker lock(&logMutex);
        out[QStringLiteral("log")] = log();
    }
    const QByteArray json = QJsonDocument(out).toJson(QJsonDocument::Compact);
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
