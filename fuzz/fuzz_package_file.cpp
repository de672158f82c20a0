// Fuzzes the package file reader and the installer (digest and signature verdicts are skipped in
// fuzzing builds, so the unpacking is reached too). Nothing may land outside the target folder.
// Input form: fuzzinput.h.
#include "fuzzinput.h"
#include "fuzzworkdir.h"

#include "files/packagefile.h"
#include "files/packageinstaller.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzWorkDir::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = packageFromFuzzInput(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // The installer unpacks only into the folder the package's id names: take that name when the
    // header reads, so that the unpacking is reached.
    QString folderName = QStringLiteral("addon");
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        PackageMetadata metadata;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        QString error;
        if (readPackageHeader(&buffer, &metadata, &digest, &error))
            folderName = metadata.id;
    }

    FuzzWorkDir &work = FuzzWorkDir::instance();
    const QString path = work.writeInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()),
                                         QStringLiteral(".tovelpkg"));
    const QString addons = work.freshOutput(QStringLiteral("addons"));
    const QString target = QDir(addons).filePath(folderName);
    PackageMetadata metadata;
    QString error;
    const bool installed = installPackage(path, target, {}, &metadata, &error);
    work.checkConfined(QStringLiteral("addons"));
    // Below the add-ons folder only the target may remain, and only after a success.
    const QStringList left = QDir(addons).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (left != (installed ? QStringList{folderName} : QStringList{}))
        __builtin_trap();
    return 0;
}
