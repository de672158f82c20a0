/*
 * Gives the fuzz targets one temporary folder per process, made on first use and removed with the
 * singleton. Each run overwrites the input file and may empty the output tree; the confinement
 * check then lists both levels for entries that do not belong there. It relies on the output tree
 * having been emptied first, as leftovers under another name would count as escapes.
 */
#include "fuzzworkdir.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

FuzzWorkDir &FuzzWorkDir::instance()
{
    static FuzzWorkDir dir;
    return dir;
}

void FuzzWorkDir::silenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

FuzzWorkDir::FuzzWorkDir()
{
    const QByteArray base = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray pattern = base + "/tovel-fuzz-XXXXXX";
    // mkdtemp fills in the X characters in place, so afterwards the pattern holds the folder's
    // real name.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    m_root = QString::fromLocal8Bit(pattern);
}

FuzzWorkDir::~FuzzWorkDir()
{
    QDir(m_root).removeRecursively();
}

QString FuzzWorkDir::writeInput(const uint8_t *data, size_t size, const QString &suffix)
{
    const QString path = QDir(m_root).filePath(QStringLiteral("input") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "cannot write the fuzz input\n");
        std::abort();
    }
    return path;
}

QString FuzzWorkDir::freshOutput(const QString &name)
{
    QDir out(QDir(m_root).filePath(QStringLiteral("out")));
    // This removes the outputs of every name, not just the one asked for.
    out.removeRecursively();
    out.mkpath(name);
    return out.filePath(name);
}

void FuzzWorkDir::checkConfined(const QString &name) const
{
    // Hidden and System make the listing include dot files and broken links, which could otherwise
    // go unnoticed.
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString &entry : QDir(m_root).entryList(all)) {
        if (!entry.startsWith(QLatin1String("input")) && entry != QLatin1String("out")) {
            std::fprintf(stderr, "fuzz: %s was written outside its folder\n", qPrintable(entry));
            std::abort();
        }
    }
    for (const QString &entry : QDir(QDir(m_root).filePath(QStringLiteral("out"))).entryList(all)) {
        if (entry != name) {
            std::fprintf(stderr, "fuzz: out/%s was written outside its folder\n", qPrintable(entry));
            std::abort();
        }
    }
}
