// Fuzzes the project document reader (every version it accepts) through the text form the editor
// saves: read, write, read the written text again and write again. The reader never fails, and a
// written document must mean what it meant, so the two written texts must be equal.
#include "fuzzworkdir.h"

#include "model/projectdocument.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QByteArray writtenAfterReading(const QJsonObject &document)
{
    QString error;
    const tovel::Project project = tovel::projectFromJson(document, &error);
    if (!error.isEmpty())
        __builtin_trap();
    return QJsonDocument(tovel::projectToJson(project)).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzWorkDir::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument input =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!input.isObject())
        return 0;
    const QByteArray first = writtenAfterReading(input.object());
    const QJsonDocument written = QJsonDocument::fromJson(first);
    if (!written.isObject())
        __builtin_trap();
    const QByteArray second = writtenAfterReading(written.object());
    if (first != second) {
        std::fprintf(stderr, "fuzz: the document changed when read again\nfirst:  %s\nsecond: %s\n",
                     first.constData(), second.constData());
        __builtin_trap();
    }
    return 0;
}
