// The export dialogs against the real controller and engine: the application's objects as the
// start-up registers them, except the file dialogs, which are the scripted ones of the window's
// tests. "ExportCheck" reads an exported file with the ffprobe command.
#include "support/editorobjects.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QQmlEngine>

namespace {

class ExportCheck : public QObject {
    Q_OBJECT
public:
    // ffprobe's JSON for the first video stream and the container, or "" when it cannot run.
    Q_INVOKABLE QString probe(const QString &path) const
    {
        QProcess process;
        process.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                       QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height,r_frame_rate:format=duration"),
                       QStringLiteral("-of"), QStringLiteral("json"), path});
        if (!process.waitForFinished(30000) || process.exitCode() != 0)
            return {};
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    Q_INVOKABLE bool exists(const QString &path) const { return QFileInfo::exists(path); }

    // A target file in a folder without write permission, made under `root`. Where permissions do
    // not hold (as the superuser) the folder's place is taken by a plain file, so that the target's
    // folder cannot be written either way. "" when neither could be made.
    Q_INVOKABLE QString unwritableTarget(const QString &root, const QString &name) const
    {
        const QString folder = QDir(root).filePath(QStringLiteral("read-only"));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        if (!QDir().mkpath(folder))
            return {};
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile probe(QDir(folder).filePath(QStringLiteral(".probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.close();
            probe.remove();
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QDir(folder).removeRecursively();
            QFile plain(folder);
            if (!plain.open(QIODevice::WriteOnly))
                return {};
        }
        return QDir(folder).filePath(name);
    }
};

void registerObjects()
{
    tovel::test::makeEditorObjects({QStringLiteral(TOVEL_QUICK_TEST_DIR "/../../qml/window/FakeFileDialogs.qml")});
    qmlRegisterSingletonType<ExportCheck>("TovelTest", 1, 0, "ExportCheck",
                                          [](QQmlEngine *, QJSEngine *) -> QObject * { return new ExportCheck; });
}

} // namespace

[[maybe_unused]] const bool setupAdded = tovel::test::addApplicationSetup(registerObjects);

#include "exportqmlsetup.moc"
