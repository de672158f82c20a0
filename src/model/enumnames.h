#pragma once

#include <QString>

#include <cstddef>
#include <optional>

// Enumerations written as text in documents: `names` lists each value's name, indexed by value.
namespace tovel {

// The value whose name is `text`, or nothing.
template<typename Enum, std::size_t N>
std::optional<Enum> findEnumName(const QString &text, const char *const (&names)[N])
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(names[i]))
            return Enum(i);
    }
    return std::nullopt;
}

// The value named `text`; unknown text gives the fallback.
template<typename Enum, std::size_t N>
Enum enumFromString(const QString &text, const char *const (&names)[N], Enum fallback)
{
    return findEnumName<Enum>(text, names).value_or(fallback);
}

// The name of `value`; a value outside the list is written as the fallback's name.
template<typename Enum, std::size_t N>
QString enumToString(Enum value, const char *const (&names)[N], Enum fallback)
{
    const auto i = qint64(value);
    return QLatin1String(names[(i >= 0 && i < qint64(N)) ? std::size_t(i) : std::size_t(fallback)]);
}

} // namespace tovel
