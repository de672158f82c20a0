/*
 * Shortens a clip's text to a name of limited length.
 */
#include "controller/clipnames.h"

namespace {

// Counted in UTF-16 units, so an emoji usually takes two or more.
constexpr int kNameLength = 32;

} // namespace

QString clipNameFromText(const QString &text)
{
    QString name = text.left(kNameLength);
    // A pair on units 32 and 33 is cut in the middle; dropping its first half leaves 31 units.
    if (!name.isEmpty() && name.back().isHighSurrogate())
        name.chop(1);
    return name;
}
