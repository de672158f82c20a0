// The export dialogs against the real controller and engine: the application's objects as the
// start-up registers them, except the file dialogs, which are the scripted ones of the window's
// tests. "ExportCheck" reads an exported file with the ffprobe command and makes targets that an
// export cannot write.
#include "support/editorobjects.h"
#include "support/readonlyfolder.h"
#include "support/testenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QQmlEngine>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>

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

    // A target that the export cannot write, as `kind` says, made under `root`; "" when this
    // machine cannot make it (problem() says why). reason() is then the system's text for the
    // failure. release() (also on destruction) undoes what was made.
    //   "plain": its folder is a plain file.
    //   "readOnly": its folder is read-only (support/readonlyfolder.h says how).
    //   "full": its folder is on a full disk: a small file system of its own, filled up, where the
    //     superuser may mount one; else a read-only folder where the export's ".part" file is a
    //     link to /dev/full, which the export cannot replace and whose writes fail the same way.
    Q_INVOKABLE QString failingTarget(const QString &kind, const QString &root, const QString &name)
    {
        release();
        m_problem.clear();
        const QString folder = QDir(root).filePath(kind + QStringLiteral("-folder"));
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        const QString target = QDir(folder).filePath(name);
        if (kind == QLatin1String("plain")) {
            QFile plain(folder);
            if (!plain.open(QIODevice::WriteOnly))
                return fail(plain.errorString());
            m_reason = systemText(ENOTDIR);
            return target;
        }
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make ") + folder);
        if (kind == QLatin1String("readOnly")) {
            m_readOnly = std::make_unique<tovel::test::ReadOnlyFolder>(folder);
            if (!m_readOnly->isReadOnly())
                return fail(m_readOnly->problem());
            m_reason = m_readOnly->reason();
            return target;
        }
        if (kind != QLatin1String("full"))
            return fail(QStringLiteral("no such kind"));
        m_reason = systemText(ENOSPC);
        const QByteArray mountPoint = QFile::encodeName(folder);
        if (::mount("tovel-full", mountPoint.constData(), "tmpfs", 0, "size=64k") == 0) {
            m_mounted = mountPoint;
            QFile filler(QDir(folder).filePath(QStringLiteral("filler")));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return fail(filler.errorString());
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size()) {
            }
            return target;
        }
        if (!QFile::link(QStringLiteral("/dev/full"), target + QStringLiteral(".part")))
            return fail(QStringLiteral("no file system can be mounted, and /dev/full cannot be linked"));
        m_readOnly = std::make_unique<tovel::test::ReadOnlyFolder>(folder);
        if (!m_readOnly->isReadOnly())
            return fail(m_readOnly->problem());
        return target;
    }
    Q_INVOKABLE QString reason() const { return m_reason; }
    Q_INVOKABLE QString problem() const { return m_problem; }
    Q_INVOKABLE void release()
    {
        m_readOnly.reset();
        if (!m_mounted.isEmpty())
            ::umount2(m_mounted.constData(), MNT_DETACH);
        m_mounted.clear();
    }
    ~ExportCheck() override { release(); }

private:
    static QString systemText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
    QString fail(const QString &problem)
    {
        m_problem = problem;
        release();
        return {};
    }

    QString m_problem;
    QString m_reason;
    QByteArray m_mounted;
    std::unique_ptr<tovel::test::ReadOnlyFolder> m_readOnly;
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
