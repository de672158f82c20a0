// Fuzzes the project container reader and the loader: whatever the file says, nothing may be
// written outside the folder the media are unpacked into. Input form: fuzzinput.h.
#include "fuzzinput.h"
#include "fuzzworkdir.h"

#include "files/projectcontainer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzWorkDir::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The work folder is shared by the runs of this process. The input file is overwritten each
    // time, and the output folder is made anew only once the info has been read.
    FuzzWorkDir &work = FuzzWorkDir::instance();
    const QByteArray bytes =
        projectContainerFromFuzzInput(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString path = work.writeInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                         QStringLiteral(".tovel"));
    QString error;
    // Input whose info does not read ends here, which is a normal outcome and not a finding. The
    // result of the load below is not judged either: a refused file must still keep to its folder.
    const std::optional<ProjectManifestInfo> info = ProjectContainer::readInfo(path, &error);
    if (!info)
        return 0;

    const QString media = work.freshOutput(QStringLiteral("media"));
    QHash<QString, QString> paths;
    // Starting at -1 lets a first report of 0 pass. Reports may repeat a value, but may not fall
    // back or exceed the total.
    qint64 last = -1;
    ProjectContainer::load(path, media,
                           [&](qint64 done, qint64 total) {
                               if (done < last || done > total)
                                   __builtin_trap();
                               last = done;
                               return true;
                           },
                           &paths, &error);
    work.checkConfined(QStringLiteral("media"));
    // Each unpacked file must lie directly in the media folder, so a path in a subfolder of it
    // traps too.
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        if (QFileInfo(it.value()).absolutePath() != QDir(media).absolutePath())
            __builtin_trap();
    }
    return 0;
}
