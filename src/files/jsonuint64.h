#pragma once

#include <QJsonValue>

#include <optional>

// Sizes and offsets in our file formats are unsigned 64-bit values written as JSON numbers and read
// back as doubles (exact up to 2^53). A value that is missing or not a number reads as 0; a negative,
// non-finite or too large number gives nothing, so that no reader turns it into a wrapped or
// undefined integer.
std::optional<quint64> readJsonUInt64(const QJsonValue &value);
