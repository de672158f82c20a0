#include "files/jsonuint64.h"

#include <cmath>

std::optional<quint64> readJsonUInt64(const QJsonValue &value)
{
    if (!value.isDouble())
        return quint64(0);
    const double d = value.toDouble();
    // 2^64 itself does not fit; anything from there on would make the conversion undefined.
    if (!std::isfinite(d) || d < 0.0 || d >= 18446744073709551616.0)
        return std::nullopt;
    return static_cast<quint64>(d);
}
