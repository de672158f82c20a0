#include "files/projectcontainerformat.h"

#include <QFileInfo>
#include <QJsonArray>

namespace {

// Cuts text to at most length UTF-16 units without splitting a surrogate pair.
QString cutTo(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(std::max<qsizetype>(length, 0));
}

// base + tag + dottedSuffix within the length limit: the base gives way first, then the suffix.
QString fitName(const QString &base, const QString &tag, const QString &dottedSuffix)
{
    const qsizetype room = kProjectEmbeddedNameMaxLength - tag.size();
    if (base.size() + dottedSuffix.size() <= room)
        return base + tag + dottedSuffix;
    // Keep a short suffix whole (it tells players what the file is); a long one is cut as well.
    if (dottedSuffix.size() <= 32)
        return cutTo(base, room - dottedSuffix.size()) + tag + dottedSuffix;
    return cutTo(base + dottedSuffix, room) + tag;
}

void splitName(const QString &name, QString *base, QString *dottedSuffix)
{
    const QFileInfo info(name);
    *base = info.completeBaseName();
    const QString suffix = info.suffix();
    *dottedSuffix = suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix;
}

} // namespace

ProjectAddonRef readProjectAddon(const QJsonObject &object)
{
    ProjectAddonRef addon;
    addon.id = object.value(QLatin1String("id")).toString();
    addon.version = object.value(QLatin1String("version")).toString();
    addon.name = object.value(QLatin1String("name")).toString();
    const QJsonArray kinds = object.value(QLatin1String("kinds")).toArray();
    for (const QJsonValue &kind : kinds)
        addon.kinds.append(kind.toString());
    return addon;
}

QJsonObject writeProjectAddon(const ProjectAddonRef &addon)
{
    return QJsonObject{{QStringLiteral("id"), addon.id},
                       {QStringLiteral("version"), addon.version},
                       {QStringLiteral("name"), addon.name},
                       {QStringLiteral("kinds"), QJsonArray::fromStringList(addon.kinds)}};
}

bool isSafeEmbeddedFileName(const QString &name)
{
    if (name.isEmpty() || name.size() > kProjectEmbeddedNameMaxLength)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A NUL ends the name that the system is given: the file would land under the text before it.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}

QString embeddedFileNameFor(const QString &fileName)
{
    QString name = fileName;
    // Linux allows these in names; the unpacking side must not read them as separators or drives.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    name.replace(QLatin1Char(':'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("media");
    if (name.size() <= kProjectEmbeddedNameMaxLength)
        return name;
    QString base;
    QString dottedSuffix;
    splitName(name, &base, &dottedSuffix);
    return fitName(base, QString(), dottedSuffix);
}

QString numberedEmbeddedFileName(const QString &name, int n)
{
    QString base;
    QString dottedSuffix;
    splitName(name, &base, &dottedSuffix);
    return fitName(base, QStringLiteral("-%1").arg(n), dottedSuffix);
}
