// Saves a small project to the file it is given, as whoever runs it, and prints "saved" or the
// writer's message: the writer's test runs it as an ordinary user, whom the system's permission
// checks hold (the superuser passes them all).
#include "files/projectcontainer.h"

#include <QJsonObject>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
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
