// Writes the audio effect package fuzz target's starting corpus: playback_fuzz_seeds <folder> fills
// <folder>/audio_effect_package with one package per built-in processor, declaring every parameter
// its chain takes, and the applied values (piece "values") at the ends of a wide range.
#include "playback/audiofx/audioeffectregistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// Succeeds only if the file opens and write() takes every byte; write() returns -1 on an error,
// which never equals a size, so errors and short writes both come back as false.
bool writeSeed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// Exits with 2 on a wrong argument count, 1 when a seed cannot be written and 0 otherwise. The ids
// come from the registry, so a newly registered processor gets its seeds without a change here.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: playback_fuzz_seeds <folder>\n");
        return 2;
    }
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("audio_effect_package")));
    QDir().mkpath(out.path());
    for (const QString &id : tovel::audioEffectProcessorIds()) {
        // The chain is built only to ask for its parameter names and is freed at the end of each
        // round.
        const std::unique_ptr<tovel::ChainProcessor> chain = tovel::createEffectChain(id);
        QJsonArray parameters;
        QJsonObject low;
        QJsonObject high;
        for (const QString &name : chain->parameterNames()) {
            parameters.append(QJsonObject{{QStringLiteral("identifier"), name},
                                          {QStringLiteral("minValue"), 0},
                                          {QStringLiteral("maxValue"), 1},
                                          {QStringLiteral("defaultValue"), 0.5}});
            // Both values lie far outside the 0 to 1 range declared above.
            low.insert(name, -1e9);
            high.insert(name, 1e9);
        }
        const QJsonObject manifest{{QStringLiteral("backend"), QStringLiteral("juce")},
                                   {QStringLiteral("id"), id},
                                   {QStringLiteral("processor"), id},
                                   {QStringLiteral("prerollMs"), 50},
                                   {QStringLiteral("parameters"), parameters}};
        const QByteArray text = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
        // Each id gives three files, for example "eq3", "eq3-low" and "eq3-high". The last two
        // hold the manifest, a zero byte, the line "values" and the JSON object of values. The
        // zero byte is added as a char because a C string literal would end at it. The first
        // failed write skips the rest and leaves earlier files in place.
        if (!writeSeed(out.filePath(id), text)
            || !writeSeed(out.filePath(id + QStringLiteral("-low")),
                          text + '\0' + "values\n" + QJsonDocument(low).toJson(QJsonDocument::Compact))
            || !writeSeed(out.filePath(id + QStringLiteral("-high")),
                          text + '\0' + "values\n" + QJsonDocument(high).toJson(QJsonDocument::Compact))) {
            std::fprintf(stderr, "playback_fuzz_seeds: cannot write the seeds\n");
            return 1;
        }
    }
    return 0;
}
