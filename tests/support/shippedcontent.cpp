/*
 * Checks content folders, texts and slider labels by plain text matching, and reports a problem as
 * a sentence, with an empty result meaning that all is well. The licence check builds on the
 * folder lookup; the spelling and label checks depend on nothing but their arguments. Their
 * patterns and word sets are static, built on the first call and shared by later ones.
 */
#include "support/shippedcontent.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace tovel::test {

QString shippedFolder(const QString &kind)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(kind);
}

QString shippedLicenceProblem(const QString &kind)
{
    QFile licence(QDir(shippedFolder(kind)).filePath(QStringLiteral("LICENSE")));
    if (!licence.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("no LICENSE in %1").arg(shippedFolder(kind));
    const QString text = QString::fromUtf8(licence.readAll());
    if (!text.contains(QStringLiteral("CC0 1.0")))
        return QStringLiteral("the LICENSE beside %1 is not the content's CC0 licence").arg(kind);
    // The brackets are part of the match, so that a licence naming a longer folder, such as
    // "(content/effects-more)", does not pass for "effects".
    if (!text.contains(QStringLiteral("(content/%1)").arg(kind)))
        return QStringLiteral("the content's licence does not name content/%1").arg(kind);
    return {};
}

QStringList otherSpellings(const QString &text)
{
    // Whole words only, so that "Noise" or "Surprised" are not taken for "-ise" spellings.
    static const QRegularExpression words(
        QStringLiteral("\\b(colou?rs?|colou?red|colou?ring|centres?|centred|metres?|theatres?|fibres?|greys?|"
                       "analogue|anticlockwise|favou?rs?|behaviou?rs?|flavou?rs?|neighbou?rs?|humou?rs?|"
                       "(?:equal|normal|styl|visual|organ|optim|synchron|custom|random|stabil|real|recogn|"
                       "special|minim|maxim|summar|categor|prior|emphas|harmon|polar|colou?r)"
                       "is(?:e|ed|er|ers|es|ing|ation|ations))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern's optional "u" also matches the interface's own forms, which this set takes out
    // again. "Colour, color, Equaliser" gives "Colour" and "Equaliser". A form added to the
    // pattern with "ou?" needs its short form here.
    static const QSet<QString> interfaceSpellings = {QStringLiteral("color"), QStringLiteral("colors"),
                                                      QStringLiteral("colored"), QStringLiteral("coloring"),
                                                      QStringLiteral("favor"), QStringLiteral("favors"),
                                                      QStringLiteral("behavior"), QStringLiteral("behaviors"),
                                                      QStringLiteral("flavor"), QStringLiteral("flavors"),
                                                      QStringLiteral("neighbor"), QStringLiteral("neighbors"),
                                                      QStringLiteral("humor"), QStringLiteral("humors")};
    QStringList found;
    for (auto it = words.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured(1);
        // Compared in lower case, since the pattern ignores case, but reported as written. A word
        // that occurs twice is reported twice.
        if (!interfaceSpellings.contains(word.toLower()))
            found.append(word);
    }
    return found;
}

QString labelRangeProblem(const QString &label, double minValue, double maxValue)
{
    // Takes the last bracketed note, and just when it ends the label: "Cutoff (Hz)" gives "Hz",
    // while "Mix (wet) amount" has no note to check and passes.
    static const QRegularExpression note(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    const QRegularExpressionMatch noted = note.match(label);
    if (!noted.hasMatch())
        return {};
    const QString said = noted.captured(1).trimmed();
    // The tolerance grows with the slider's end: 1e-9 for ends up to 1, about 1.2e-5 for 12000.
    const auto same = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };

    static const QRegularExpression range(QStringLiteral("^(-?[0-9.]+)\\s+to\\s+(-?[0-9.]+)\\s*(.*)$"));
    const QRegularExpressionMatch ranged = range.match(said);
    if (ranged.hasMatch()) {
        // The numbers are compared as they stand and the unit after them is not converted: "2 to
        // 12 kHz" agrees with a slider from 2 to 12, not with one from 2000 to 12000.
        if (same(ranged.captured(1).toDouble(), minValue) && same(ranged.captured(2).toDouble(), maxValue))
            return {};
        return QStringLiteral("\"%1\" names the range %2 to %3, the slider runs from %4 to %5")
            .arg(label, ranged.captured(1), ranged.captured(2))
            .arg(minValue)
            .arg(maxValue);
    }

    // Units whose numbers are not a share from 0 to 1.
    static const QSet<QString> units = {QStringLiteral("ms"), QStringLiteral("s"),   QStringLiteral("Hz"),
                                        QStringLiteral("kHz"), QStringLiteral("dB"), QStringLiteral("%"),
                                        QStringLiteral("degrees"), QStringLiteral("px")};
    if (units.contains(said)) {
        // A slider that stays within 0 to 1 holds a share, not a number in such a unit. "(%)" is a
        // problem on 0 to 1, but passes on 0 to 100 and also on -1 to 1.
        if (minValue >= 0.0 && maxValue <= 1.0)
            return QStringLiteral("\"%1\" names %2, the slider runs from %3 to %4 only")
                .arg(label, said)
                .arg(minValue)
                .arg(maxValue);
        return {};
    }
    // Words that name no unit: what kind of number it is, or which way the slider goes.
    static const QSet<QString> descriptions = {QStringLiteral("level"), QStringLiteral("ratio"),
                                               QStringLiteral("times"), QStringLiteral("steps"),
                                               QStringLiteral("low to high"), QStringLiteral("high to low")};
    // The whole note must match, in this exact case: "Level" falls through to the problem below.
    if (descriptions.contains(said))
        return {};
    return QStringLiteral("\"%1\" names \"%2\", which is neither a unit nor a known description").arg(label, said);
}

} // namespace tovel::test
