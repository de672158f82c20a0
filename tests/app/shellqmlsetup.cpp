// The application's QML-facing objects for the shell's Quick Tests, registered as the start-up
// registers them, once the application object exists. The store and the update check have no
// address here, so nothing reaches the network.
#include "support/editorobjects.h"
#include "support/testenvironment.h"

#include <QCoreApplication>

namespace {

void registerShellObjects()
{
    tovel::test::makeEditorObjects({});
}

} // namespace

[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerShellObjects);
