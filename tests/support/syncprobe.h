#pragma once

#include <QString>

#include <functional>

// Lets a test see what reaches the disk: linking tovel_testsupport_syncprobe into a binary passes
// every fsync of it through here to the system's own call, and the observer hears of each one
// afterwards, on the calling thread, with the path that was synced and whether it is a folder.
namespace tovel::test {

using SyncObserver = std::function<void(const QString &path, bool folder)>;

// Replaces the observer; an empty one hears nothing.
void setSyncObserver(SyncObserver observer);

} // namespace tovel::test
