/*
 * Builds the text of FFmpeg filter descriptions from names, parameter maps and templates, and
 * answers which filter names and option keys are accepted. formatFilterSpec is formatFilterArgs
 * with everything escaped, and both it and substituteGraphTemplate rely on escapeFilterGraphText
 * for text that came from a project.
 */
#include "compositor/filterspec.h"

#include "model/project.h"

#include <QRegularExpression>

namespace {

// Looks at each character of the input once, so a backslash added here is not itself escaped in
// the same pass.
QString backslashEscape(const QString &text, QLatin1String specials)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (specials.contains(c))
            escaped.append(QLatin1Char('\\'));
        escaped.append(c);
    }
    return escaped;
}

// Values with no string form, such as a map or an invalid variant, give an empty text.
QString valueText(const QVariant &value)
{
    return value.toString();
}

} // namespace

QString escapeFilterGraphText(const QString &text)
{
    // The inner pass must come first, because the graph parser strips its level of escapes before
    // the option parser sees the text. "a:b" becomes a\:b and then a\\:b, as the second pass
    // doubles the backslash of the first; "[" is touched by the second pass only.
    return backslashEscape(backslashEscape(text, QLatin1String(":\\'")), QLatin1String("[],;\\'"));
}

QString formatFilterArgs(const QString &filterName, const QVariantMap &values, const QSet<QString> &escapedKeys)
{
    if (filterName.isEmpty())
        return QString();
    QStringList pairs;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QString text = valueText(it.value());
        if (text.isEmpty())
            continue;
        QString key = it.key();
        if (escapedKeys.contains(key)) {
            key = escapeFilterGraphText(key);
            text = escapeFilterGraphText(text);
        }
        // The two-argument form of arg fills both places in one go, so a "%2" inside a key is not
        // taken for a placeholder.
        pairs.append(QStringLiteral("%1=%2").arg(key, text));
    }
    // With h = 2 and w = 4, "scale" gives "scale=h=2:w=4".
    if (pairs.isEmpty())
        return filterName;
    return QStringLiteral("%1=%2").arg(filterName, pairs.join(QLatin1Char(':')));
}

QString substituteGraphTemplate(QString graphTemplate, const QVariantMap &values, const QSet<QString> &escapedKeys)
{
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        QString text = valueText(it.value());
        if (escapedKeys.contains(it.key()))
            text = escapeFilterGraphText(text);
        // An empty value text still replaces its placeholder, leaving nothing there, whereas
        // formatFilterArgs drops such an entry.
        graphTemplate.replace(QStringLiteral("{{%1}}").arg(it.key()), text);
    }
    return graphTemplate;
}

QString formatFilterSpec(const tovel::EffectInstance &instance)
{
    const QStringList keys = instance.parameters.keys();
    return formatFilterArgs(escapeFilterGraphText(instance.name), instance.parameters,
                            QSet<QString>(keys.begin(), keys.end()));
}

QStringList filterNamesOfGraph(const QString &graph)
{
    // Link labels ("[in]") come before and after a filter; the name ends at its options or a label.
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    static const QRegularExpression leadingLabels(QStringLiteral("^\\s*(\\[[^\\]]*\\]\\s*)*"));
    QStringList names;
    // "[in]scale=w=2[a];[a][b]overlay" splits into two parts. Stripping the labels in front leaves
    // "scale=w=2[a]" and "overlay", and cutting at the first "=", "[" or space gives scale and
    // overlay.
    for (QString part : graph.split(separators, Qt::SkipEmptyParts)) {
        part.remove(leadingLabels);
        const qsizetype end = part.indexOf(QRegularExpression(QStringLiteral("[=\\[\\s]")));
        const QString name = (end < 0 ? part : part.left(end)).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// The comparison is exact and case-sensitive: "Scale" or a name with options attached is not
// found.
bool isBuiltinAllowedFilter(const QString &name)
{
    static const QSet<QString> allowed = {
        QStringLiteral("boxblur"),    QStringLiteral("colorbalance"), QStringLiteral("colorchannelmixer"),
        QStringLiteral("crop"),       QStringLiteral("edgedetect"),   QStringLiteral("eq"),
        QStringLiteral("format"),     QStringLiteral("gblur"),        QStringLiteral("hflip"),
        QStringLiteral("hqdn3d"),     QStringLiteral("hue"),          QStringLiteral("lutrgb"),
        QStringLiteral("negate"),     QStringLiteral("noise"),        QStringLiteral("pad"),
        QStringLiteral("rotate"),     QStringLiteral("scale"),        QStringLiteral("transpose"),
        QStringLiteral("unsharp"),    QStringLiteral("vflip"),        QStringLiteral("vignette"),
    };
    return allowed.contains(name);
}

bool isSafeFilterOptionKey(const QString &key)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plainName.match(key).hasMatch())
        return false;
    // Compared in lower case, so that "TextFile" is refused like "textfile".
    const QString lower = key.toLower();
    static const QSet<QString> fileKeys = {
        QStringLiteral("f"),     QStringLiteral("file"),  QStringLiteral("filename"), QStringLiteral("textfile"),
        QStringLiteral("fontfile"), QStringLiteral("psfile"), QStringLiteral("stats_file"), QStringLiteral("url"),
        QStringLiteral("model"), QStringLiteral("input"), QStringLiteral("result"), QStringLiteral("plugin"),
    };
    if (fileKeys.contains(lower))
        return false;
    // The endings catch names the set does not list. They are broad: "profile" is refused because
    // it ends in "file", while "width" passes.
    return !(lower.endsWith(QLatin1String("file")) || lower.endsWith(QLatin1String("filename"))
             || lower.endsWith(QLatin1String("path")) || lower.endsWith(QLatin1String("url"))
             || lower.endsWith(QLatin1String("dir")));
}
