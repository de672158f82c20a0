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

// Has a Quick Test's set-up run once its application object is whole, before the first test file
// loads. A Q_COREAPP_STARTUP_FUNCTION runs while the application is still being built: the
// controller's threads would start their OpenGL context before the share context exists, and the
// preview would then show a texture of another context instead of its picture.
bool addApplicationSetup(void (*setup)());

// Runs the set-ups added so far, in the order they were added.
void runApplicationSetups();

} // namespace tovel::test
