#pragma once

#include <QString>
#include <QUrl>

// What the add-on manager accepts from the store's index, which is not signed: ids and versions become
// folder and file names, and package addresses are fetched.

// An add-on id or version of the strict form: ASCII letters, digits, '.', '_' and '-', not empty, at
// most 128 characters, without "..". An id must also be a safe add-on folder name (isSafeAddonId).
bool isStrictAddonId(const QString &id);
bool isStrictAddonVersion(const QString &version);

// An address the store may be asked at: "https" with a host; builds with tests also take "http" to
// a loopback host, for their local servers.
bool isAcceptedStoreUrl(const QUrl &url);

// True when dir is the folder named id directly inside the add-ons folder, so that replacing or
// removing it cannot reach anything else.
bool isAddonFolderOf(const QString &dir, const QString &id);
