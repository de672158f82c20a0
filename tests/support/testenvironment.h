#pragma once

#include <QString>

namespace tovel::test {

// Points HOME and the XDG user folders at a private temporary folder for this process, so that
// settings, caches and application data written by tests never touch the real user's folders and
// test processes running side by side never see each other's files. Call before the Qt
// application object exists. The folder is removed at process exit.
void isolateUserFolders();

// The private home folder made by isolateUserFolders (empty before it ran).
QString isolatedHome();

// Names the application the way the editor does and switches QStandardPaths to test mode.
void configureTestApplication();

} // namespace tovel::test
