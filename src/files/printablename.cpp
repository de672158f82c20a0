/*
 * Copies a name while replacing what does not print, judging a surrogate pair as one character but
 * escaping it as two units.
 */
#include "files/printablename.h"

namespace {

void appendEscaped(QString &out, char16_t unit)
{
    out += QLatin1String("\\u");
    out += QString::number(uint(unit), 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

} // namespace

QString printableName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        // A surrogate without its partner falls through to isPrint(), which rejects it, so it is
        // escaped alone.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, name.at(i + 1));
            if (QChar::isPrint(code)) {
                out += c;
                out += name.at(i + 1);
            } else {
                appendEscaped(out, c.unicode());
                appendEscaped(out, name.at(i + 1).unicode());
            }
            ++i;
        } else if (c.isPrint()) {
            out += c;
        } else {
            appendEscaped(out, c.unicode());
        }
    }
    return out;
}
