// The writers run as whoever runs this, printing their outcome: the writers' tests start it as an
// ordinary user, whom the system's permission checks hold (the superuser passes them all).
//   files_writer_session <file>: saves a small project there; prints "saved" or the writer's message.
//   files_writer_session install <package> <target folder> <verifying key in hex>: installs the
//   package there; prints "installed" or the installer's message.
#include "files/packageinstaller.h"
#include "files/packagesignature.h"
#include "files/projectcontainer.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "install") == 0) {
        setPackageVerifyKeyForTesting(QByteArray::fromHex(argv[4]));
        QString error;
        const bool installed = installPackage(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), {},
                                              nullptr, &error);
        std::puts(installed ? "installed" : error.toUtf8().constData());
        return installed ? 0 : 1;
    }
    if (argc != 2)
        return 2;
    ProjectSaveRequest request;
    request.document = QJsonObject{{QStringLiteral("version"), 3}, {QStringLiteral("projectName"), QStringLiteral("New")}};
    request.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    request.title = QStringLiteral("New");
    QString error;
    const bool saved = ProjectContainer::save(QString::fromLocal8Bit(argv[1]), request, {}, &error);
    std::puts(saved ? "saved" : error.toUtf8().constData());
    return saved ? 0 : 1;
}
