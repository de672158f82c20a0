// The editor's entry point. The program takes no options: the arguments only reach the application
// object.
#include "app/startup.h"
#include "playback/processend.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

int main(int argc, char **argv)
{
    tovel::endProcess(tovel::startup::run(argc, argv));
}
