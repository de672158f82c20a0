/*
 * Reads the token table into a map from id to raw bytes and turns lists of ids back into text.
 * loadVocab() undoes the byte alphabet once while loading, so decodeTokens() only has to join
 * bytes. The other helpers translate names or query the filled table.
 */
#include "ai/whispertokenizer.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tovel::whisper {

QHash<char16_t, uint8_t> buildByteDecoder()
{
    QHash<char16_t, uint8_t> decoder;
    // Only the unprintable bytes advance this counter: 0 becomes 256, the space (32) becomes 288
    // and 127 becomes 289.
    char16_t next = 256;
    for (int b = 0; b < 256; ++b) {
        const bool printable = (b >= 33 && b <= 126) || (b >= 161 && b <= 172) || (b >= 174 && b <= 255);
        decoder.insert(printable ? static_cast<char16_t>(b) : next++, static_cast<uint8_t>(b));
    }
    return decoder;
}

bool loadVocab(WhisperVocab &vocab, const QString &path)
{
    // Reset first, so a failed reload leaves an empty table marked as not loaded.
    vocab.loaded = false;
    vocab.tokenBytes.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return false;
    const QHash<char16_t, uint8_t> decoder = buildByteDecoder();
    const QJsonObject table = doc.object();
    for (auto it = table.begin(); it != table.end(); ++it) {
        const int id = it.value().toInt(-1);
        if (id < 0)
            continue;
        QByteArray bytes;
        const QString key = it.key();
        bytes.reserve(key.size());
        for (const QChar unit : key) {
            const auto found = decoder.constFind(unit.unicode());
            // Characters outside the alphabet are dropped; the entry is kept with the remaining
            // bytes.
            if (found != decoder.constEnd())
                bytes.append(static_cast<char>(*found));
        }
        vocab.tokenBytes.insert(id, bytes);
    }
    vocab.loaded = !vocab.tokenBytes.isEmpty();
    return vocab.loaded;
}

QString decodeTokens(const WhisperVocab &vocab, const std::vector<int> &ids)
{
    QByteArray bytes;
    for (const int id : ids) {
        // The cast turns a negative id into a huge number, so one comparison rejects both negative
        // ids and the special tokens.
        if (static_cast<unsigned>(id) >= 50257u)
            continue;
        const auto found = vocab.tokenBytes.constFind(id);
        if (found != vocab.tokenBytes.constEnd())
            bytes.append(*found);
    }
    return QString::fromUtf8(bytes);
}

std::string pastNameFor(const std::string &outputName)
{
    // For example, "present.0.decoder.key" becomes "past_key_values.0.decoder.key".
    if (outputName.size() >= 7 && outputName.compare(0, 7, "present") == 0)
        return "past_key_values" + outputName.substr(7);
    return outputName;
}

QString languageCodeFromToken(const QString &key)
{
    // The length test rejects "<|>", whose two markers share one bar.
    if (key.startsWith(QLatin1String("<|")) && key.endsWith(QLatin1String("|>")) && key.size() >= 4)
        return key.mid(2, key.size() - 4);
    return key;
}

int largestTokenId(const WhisperVocab &vocab)
{
    int largest = -1;
    for (auto it = vocab.tokenBytes.constBegin(); it != vocab.tokenBytes.constEnd(); ++it)
        largest = std::max(largest, it.key());
    return largest;
}

} // namespace tovel::whisper
