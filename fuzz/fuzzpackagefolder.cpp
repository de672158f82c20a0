/*
 * Turns one fuzz input into a package folder on disk, with a decoy folder beside it, and judges
 * what the loaders took from it. The first NUL-separated piece becomes the manifest, and the later
 * ones become files or symbolic links. The checks then look at the loaders' results, either for a
 * path that resolves to somewhere else or for the decoys' marker text. The path check asks the
 * file system, so it needs the tree that the write step made and must run before the next input
 * replaces it.
 */
#include "fuzzpackagefolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cstdio>
#include <cstdlib>

namespace {

// A short write counts as a failure, but the callers here ignore the result: a file that cannot be
// made is just absent from the package, which the readers must cope with anyway.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A real picture, so that image readers would take it if they were let out.
QByteArray outsideImage()
{
    QImage image(8, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void writeOutside(const QDir &outside)
{
    // The marker sits in the shader as a comment and in the manifest as the id, so it shows up in
    // the loaded text or id if a reader takes either file.
    const QByteArray marker(kOutsideMarker);
    const QByteArray shader = "// " + marker + "\nvoid main() {}\n";
    const QByteArray manifest = "{\"id\":\"" + marker + "\",\"backend\":\"gpu\",\"processor\":\"gain\","
                                "\"pipeline\":{\"passes\":[{\"fragmentShader\":\"outside.frag\"}]}}";
    outside.mkpath(QStringLiteral("."));
    for (const char *name : {"outside.frag", "shader.frag"})
        writeFile(outside.filePath(QLatin1String(name)), shader);
    for (const char *name : {"outside.png", "thumbnail.png", "preview_strip.png"})
        writeFile(outside.filePath(QLatin1String(name)), outsideImage());
    for (const char *name : {"effect.json", "transition.json", "audio-effect.json"})
        writeFile(outside.filePath(QLatin1String(name)), manifest);
}

// Only plain relative names below the package; "." and ".." parts, absolute names and the
// manifests themselves are the readers' business, not the writer's.
bool usableName(const QString &name, const QStringList &manifestNames)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    // Splitting at each slash leaves an empty part for "a//b" and "a/", so these are refused along
    // with "a/../b", while a name such as "a..b" passes.
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    // The whole name is compared: "effect.json" may not replace the manifest, but
    // "sub/effect.json" is an ordinary file.
    return !manifestNames.contains(name);
}

} // namespace

QString FuzzPackageFolder::packagesDir(const QString &parent)
{
    return QDir(parent).filePath(QStringLiteral("packages"));
}

QString FuzzPackageFolder::packageDir(const QString &parent)
{
    return QDir(packagesDir(parent)).filePath(QStringLiteral("package"));
}

bool FuzzPackageFolder::write(const QString &parent, const QByteArray &input, const QStringList &manifestNames)
{
    // As NUL separates the pieces, no file content can hold one. For example "{}", NUL, "a.frag",
    // line break, "x" gives the manifest "{}" and a file a.frag holding "x".
    const QList<QByteArray> pieces = input.split('\0');
    if (pieces.isEmpty() || pieces.first().isEmpty())
        return false;
    writeOutside(QDir(QDir(parent).filePath(QStringLiteral("outside"))));
    const QDir package(packageDir(parent));
    package.mkpath(QStringLiteral("."));
    for (const QString &name : manifestNames)
        writeFile(package.filePath(name), pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const QByteArray &piece = pieces.at(i);
        // A piece without a line break is a name alone and makes an empty file.
        const qsizetype newline = piece.indexOf('\n');
        QString name = QString::fromUtf8(newline < 0 ? piece : piece.left(newline));
        const QByteArray bytes = newline < 0 ? QByteArray() : piece.mid(newline + 1);
        const bool link = name.startsWith(QLatin1Char('@'));
        if (link)
            name.remove(0, 1);
        if (!usableName(name, manifestNames))
            continue;
        const QString path = package.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The link's target is not checked, on purpose unlike its name: "@a.png" with the target
        // "../../outside/outside.png" puts a way out in front of the readers.
        if (link)
            QFile::link(QString::fromUtf8(bytes), path);
        else
            writeFile(path, bytes);
    }
    return true;
}

void FuzzPackageFolder::checkInside(const QString &parent, const QString &path, const char *what)
{
    if (path.isEmpty())
        return;
    const QString root = QFileInfo(packageDir(parent)).canonicalFilePath();
    const QString target = QFileInfo(path).canonicalFilePath();
    // A path that does not exist resolves to an empty string and aborts as well. The added slash
    // keeps a sibling such as "package2" from passing as "package".
    if (root.isEmpty() || target.isEmpty() || !target.startsWith(root + QLatin1Char('/'))) {
        std::fprintf(stderr, "fuzz: the %s %s lies outside the package\n", what, qPrintable(path));
        std::abort();
    }
}

void FuzzPackageFolder::checkNotOutside(const QString &text, const char *what)
{
    if (text.contains(QLatin1String(kOutsideMarker))) {
        std::fprintf(stderr, "fuzz: the %s was read from outside the package\n", what);
        std::abort();
    }
}
