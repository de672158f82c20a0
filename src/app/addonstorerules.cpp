/*
 * Checks names, addresses and folders before they are used for paths, requests or removals, in
 * free functions that keep no state.
 */
#include "app/addonstorerules.h"

#include "files/installedaddonregistry.h"
#include "files/packagefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace {

bool isStrictName(const QString &text)
{
    // Path separators fail the character test below, but single dots pass it, so ".." needs its
    // own check: "1.2.0" is accepted and "1..2" is not.
    if (text.isEmpty() || text.size() > 128 || text.contains(QLatin1String("..")))
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '.' || u == '_' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace

bool isStrictAddonId(const QString &id)
{
    return isStrictName(id) && isSafeAddonId(id);
}

bool isStrictAddonVersion(const QString &version)
{
    return isStrictName(version);
}

bool isAcceptedStoreUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
#ifdef TOVEL_TEST_SEAMS
    if (scheme == QLatin1String("http")) {
        const QString host = url.host().toLower();
        return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    }
#endif
    return false;
}

bool isAddonFolderOf(const QString &dir, const QString &id)
{
    if (!isSafeAddonId(id))
        return false;
    // Cleaning drops a trailing slash, with which fileName() would be empty.
    const QFileInfo info(QDir::cleanPath(dir));
    if (info.fileName() != id)
        return false;
    // Both paths are made absolute and cleaned so that they compare as text; a folder nested
    // deeper has another parent and fails.
    const QString parent = QDir::cleanPath(info.absolutePath());
    const QString root = QDir::cleanPath(QFileInfo(addonsRootDir()).absoluteFilePath());
    if (parent != root)
        return false;
    // A symbolic link in place of the folder would let a removal reach whatever it points at.
    return !info.isSymLink();
}
