// Fuzzes the SubRip reader through files, as subtitles come from other programs: import, export,
// import the exported file again. What was read must survive the way back: the same cues, in the
// same order, with the same times and texts.
#include "fuzzworkdir.h"

#include "model/subripfile.h"

#include <QDir>

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzWorkDir::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzWorkDir &work = FuzzWorkDir::instance();
    const QString path = work.writeInput(data, size, QStringLiteral(".srt"));
    QList<tovel::SubtitleCue> cues;
    QString error;
    if (!tovel::importSrtFile(path, &cues, &error)) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    const QString exported = QDir(work.freshOutput(QStringLiteral("subtitles"))).filePath(QStringLiteral("out.srt"));
    if (!tovel::exportSrtFile(exported, cues, &error))
        __builtin_trap();
    QList<tovel::SubtitleCue> again;
    if (!tovel::importSrtFile(exported, &again, &error)) {
        std::fprintf(stderr, "fuzz: the exported file does not read back: %s\n", qPrintable(error));
        __builtin_trap();
    }
    if (again != cues) {
        std::fprintf(stderr, "fuzz: %lld cues read, %lld read back\n", qlonglong(cues.size()), qlonglong(again.size()));
        for (qsizetype i = 0; i < std::min(cues.size(), again.size()); ++i) {
            if (!(cues.at(i) == again.at(i)))
                std::fprintf(stderr, "cue %lld: %lld..%lld \"%s\" read back as %lld..%lld \"%s\"\n", qlonglong(i),
                             qlonglong(cues.at(i).startUs), qlonglong(cues.at(i).endUs),
                             qPrintable(cues.at(i).text), qlonglong(again.at(i).startUs),
                             qlonglong(again.at(i).endUs), qPrintable(again.at(i).text));
        }
        __builtin_trap();
    }
    return 0;
}
