#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>
#include <vector>

namespace tovel {

// The token table of a Whisper model: each token id with the bytes its text stands for.
struct WhisperVocab {
    bool loaded = false;
    QHash<int, QByteArray> tokenBytes;
};

// The token texts and cache names of the Whisper model files, as free functions without state.
namespace whisper {

// The inverse of the byte-level BPE alphabet: bytes 33..126, 161..172 and 174..255 are written as
// the code points of the same value, the other 68 bytes, in order, as 256, 257, ...
QHash<char16_t, uint8_t> buildByteDecoder();

// Reads "vocab.json" (token text in the byte alphabet to id); entries whose id is not a
// non-negative integer are skipped. False when the file cannot be read, is not an object or gives
// no entry.
bool loadVocab(WhisperVocab &vocab, const QString &path);

// The text of the ids below 50257 (others, and ids without an entry, add nothing), their bytes
// joined before decoding as UTF-8, so a character split over tokens comes out whole.
QString decodeTokens(const WhisperVocab &vocab, const std::vector<int> &ids);

// The name a cache output is fed back under: "present..." becomes "past_key_values...".
std::string pastNameFor(const std::string &outputName);

// "<|en|>" gives "en"; a key without both markers is returned unchanged.
QString languageCodeFromToken(const QString &key);

// The largest id in the table, -1 when it is empty.
int largestTokenId(const WhisperVocab &vocab);

} // namespace whisper
} // namespace tovel
