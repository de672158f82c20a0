// Writes valid inputs of each kind the fuzz targets read, as their starting corpus:
// files_fuzz_seeds <folder> fills <folder>/package_file, project_container, project_document,
// subrip_file and effect_package from the test data.
#include "files/projectcontainer.h"
#include "files/zstdcodec.h"
#include "model/projectdocument.h"
#include "model/subripfile.h"

#include "support/packagefixtures.h"
#include "support/projectfixtures.h"
#include "testpackagebuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

using namespace tovel::test;

namespace {

// Takes three test packages and writes each twice, as a built package file and as a .meta file.
// One key pair generated in this run goes into the three built packages, while the .meta form
// takes no key at all, so a signature plays no part in those three seeds.
bool writePackageSeeds(const QString &dir)
{
    const Ed25519KeyPair key = Ed25519KeyPair::generate();
    TestPackage small;
    small.metadata = testPackageMetadata(QStringLiteral("seed"));
    // The three files differ in shape on purpose: 10 bytes of JSON, a repeated text of 8 × 14 =
    // 112 bytes, and a file of zero bytes, which gives the file table an entry that takes no room
    // in the payload.
    small.files = {{QStringLiteral("effects/a/effect.json"), QByteArrayLiteral("{\"id\":\"a\"}")},
                   {QStringLiteral("effects/a/shader.frag"), QByteArray("void main(){}\n").repeated(8)},
                   {QStringLiteral("effects/empty"), QByteArray()}};
    // A copy, so framed holds the same three files as small. What is set on it below, the frame
    // count and the platform, does not reach small.
    TestPackage framed = small;
    framed.frames = 3;
    framed.metadata.insert(QStringLiteral("platform"), QStringLiteral("linux-x64"));
    TestPackage one;
    one.metadata = testPackageMetadata(QStringLiteral("one"));
    one.files = {{QStringLiteral("effects/x"), QByteArrayLiteral("x")}};
    // Each as a whole file, and in the fuzz target's other form: metadata JSON, NUL, payload.
    auto metadataForm = [](const TestPackage &package) {
        // The file table is worked out from the package's files here and put into a copy, because
        // the metadata of a TestPackage as set above holds no table for this form.
        QJsonObject metadata = package.metadata;
        metadata.insert(QStringLiteral("files"), testPackageFileTable(package.files));
        // The NUL can serve as separator because JSON text writes control characters as escapes,
        // so the first zero byte after the metadata is this one. The payload behind it may hold
        // any bytes.
        return QJsonDocument(metadata).toJson(QJsonDocument::Compact) + '\0'
            + testPackagePayload(package.files, package.frames);
    };
    const QDir out(dir);
    // The chain stops at the first write that fails. Files written before it stay in the folder.
    return writeTestFile(out.filePath(QStringLiteral("small.tovelpkg")), buildTestPackage(small, key))
        && writeTestFile(out.filePath(QStringLiteral("framed.tovelpkg")), buildTestPackage(framed, key))
        && writeTestFile(out.filePath(QStringLiteral("one.tovelpkg")), buildTestPackage(one, key))
        && writeTestFile(out.filePath(QStringLiteral("small.meta")), metadataForm(small))
        && writeTestFile(out.filePath(QStringLiteral("framed.meta")), metadataForm(framed))
        && writeTestFile(out.filePath(QStringLiteral("one.meta")), metadataForm(one));
}

// Saves two projects through ProjectContainer, one that only refers to its media and one that
// embeds most of it, then rewrites each saved file with its manifest unpacked. The second form is
// cut from the first, so the saves have to come before the loop.
bool writeContainerSeeds(const QString &dir)
{
    // The media files live only as long as this object, which removes its folder when the function
    // returns. Both saves must therefore happen inside this function.
    QTemporaryDir media;
    if (!media.isValid())
        return false;
    const QString clip = media.filePath(QStringLiteral("clip.mp4"));
    const QString notes = media.filePath(QStringLiteral("notes.txt"));
    const QString face = media.filePath(QStringLiteral("face-1.json"));
    // Small media of distinct content: 20 × 12 = 240 bytes for the clip, 30 × 16 = 480 bytes for
    // the notes, and a short JSON text for the face track.
    if (!writeTestFile(clip, QByteArray::fromHex("00000018667479706d703432").repeated(20))
        || !writeTestFile(notes, QByteArray("a subtitle line\n").repeated(30))
        || !writeTestFile(face, QByteArrayLiteral("{\"fps\":25,\"frames\":[[{\"x\":0.5}]]}")))
        return false;

    ProjectSaveRequest request;
    request.id = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    request.title = QStringLiteral("Seed");
    request.document = QJsonObject{{QStringLiteral("version"), 3},
                                   {QStringLiteral("tracks"), QJsonArray{QJsonObject{{QStringLiteral("type"),
                                                                                       QStringLiteral("video")}}}}};
    request.addons = {ProjectAddonRef{QStringLiteral("fx"), QStringLiteral("1.0"), QStringLiteral("Fx"),
                                      {QStringLiteral("effects")}}};
    auto entry = [](const QString &path, bool embedded, ProjectMediaRole role) {
        ProjectMediaEntry e;
        e.originalPath = path;
        e.embedded = embedded;
        e.role = role;
        return e;
    };
    QString error;
    ProjectSaveRequest references = request;
    // Nothing here creates this file. The entry is not embedded, and the save has to succeed with
    // the path alone.
    references.media = {entry(QStringLiteral("/home/someone/video.mov"), false, ProjectMediaRole::Source)};
    ProjectSaveRequest embedded = request;
    // The clip is listed twice, so one container refers to the same source file from two embedded
    // entries. The last entry is not embedded, which mixes both kinds of media in one manifest.
    embedded.media = {entry(clip, true, ProjectMediaRole::Source), entry(notes, true, ProjectMediaRole::Source),
                      entry(clip, true, ProjectMediaRole::Source), entry(face, true, ProjectMediaRole::FaceTrack),
                      entry(QStringLiteral("/elsewhere/matte.mp4"), false, ProjectMediaRole::Matte)};
    QDir().mkpath(dir);
    const QString referencesPath = QDir(dir).filePath(QStringLiteral("references.tovel"));
    const QString embeddedPath = QDir(dir).filePath(QStringLiteral("embedded.tovel"));
    if (!ProjectContainer::save(referencesPath, references, {}, &error)
        || !ProjectContainer::save(embeddedPath, embedded, {}, &error))
        return false;
    // The same files in the fuzz target's other form: manifest JSON, NUL, blob area and trailer.
    for (const QString &path : {referencesPath, embeddedPath}) {
        const QByteArray file = readTestFile(path);
        // The stored size of the manifest is at byte 12 and its unpacked size at byte 16, both
        // little-endian whatever the host's byte order. The stored manifest itself starts at byte
        // 52.
        const quint32 storedSize = qFromLittleEndian<quint32>(file.constData() + 12);
        const quint32 manifestSize = qFromLittleEndian<quint32>(file.constData() + 16);
        QByteArray json;
        // With a stored size of 300, the compressed manifest is bytes 52 to 351, and the rest of
        // the file begins at byte 352.
        if (!zstdDecompress(file.mid(52, storedSize), manifestSize, &json, &error))
            return false;
        // The new name is added to the full one, as in references.tovel.manifest, so both forms
        // lie side by side. Everything behind the stored manifest is carried over byte for byte.
        if (!writeTestFile(path + QStringLiteral(".manifest"), json + '\0' + file.mid(52 + storedSize)))
            return false;
    }
    return true;
}

// Writes one document made by the present projectToJson and two read from the model test data, so
// the corpus covers both the current form and earlier ones.
bool writeDocumentSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    const QDir out(dir);
    const QJsonObject rich = tovel::projectToJson(tovel::test::makeRichProject());
    if (!writeTestFile(out.filePath(QStringLiteral("rich.json")), QJsonDocument(rich).toJson(QJsonDocument::Compact)))
        return false;
    // The committed documents of the older forms.
    for (const char *name : {"first-version.json", "old-transform-keys.json"}) {
        const QByteArray bytes = readTestFile(QDir(QStringLiteral(TOVEL_MODEL_TEST_DATA)).filePath(QLatin1String(name)));
        // An empty read stops the run with a failure instead of leaving an empty seed behind.
        if (bytes.isEmpty() || !writeTestFile(out.filePath(QLatin1String(name)), bytes))
            return false;
    }
    return true;
}

// Writes the committed subtitle file as it is, and a second one formatted from the cues of the
// rich project.
bool writeSubRipSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    const QDir out(dir);
    const QByteArray golden = readTestFile(QDir(QStringLiteral(TOVEL_MODEL_TEST_DATA)).filePath(QStringLiteral("golden.srt")));
    if (golden.isEmpty() || !writeTestFile(out.filePath(QStringLiteral("golden.srt")), golden))
        return false;
    for (const tovel::Track &track : tovel::test::makeRichProject().tracks) {
        for (const tovel::Clip &clip : track.clips) {
            // The first clip with cues decides the result, and later clips are not looked at.
            if (!clip.subtitleCues.isEmpty())
                return writeTestFile(out.filePath(QStringLiteral("rich.srt")), tovel::formatSrt(clip.subtitleCues).toUtf8());
        }
    }
    // Reached when no clip of the rich project has cues. That counts as a failure, so the fixture
    // has to keep at least one subtitled clip.
    return false;
}

// Each fixture package in the effect package target's form: the manifest, then NUL, name, line
// break and bytes for every other file of the package.
bool writeEffectPackageSeeds(const QString &dir)
{
    QDir().mkpath(dir);
    int written = 0;
    for (const char *kind : {"effects", "transitions"}) {
        const QDir kindDir(tovel::test::packageFixturePath(QLatin1String(kind)));
        for (const QString &name : kindDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir package(kindDir.filePath(name));
            QByteArray manifest;
            QByteArray files;
            // The iterator promises no order, so the manifest may turn up after other files. It is
            // kept apart and put in front at the end.
            QDirIterator it(package.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QString relative = package.relativeFilePath(path);
                // The path is compared relative to the package folder, so only a manifest at its
                // top level matches. A file such as sub/effect.json is added to the other files.
                if (relative == QLatin1String("effect.json") || relative == QLatin1String("transition.json"))
                    manifest = readTestFile(path);
                else
                    files += '\0' + relative.toUtf8() + '\n' + readTestFile(path);
            }
            // Seeds are named after the package folder alone and both kinds go into one folder, so
            // package names should differ between effects and transitions.
            if (manifest.isEmpty() || !writeTestFile(QDir(dir).filePath(name), manifest + files))
                return false;
            ++written;
        }
    }
    // A fixture folder without packages yields an empty list and no error of its own. The count
    // turns a run that found nothing under either kind into a failure.
    return written > 0;
}

} // namespace

// Exit codes tell the cases apart: 2 for a wrong number of arguments, 1 when a seed could not be
// written, 0 when all were.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: files_fuzz_seeds <folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The writers run in this order and the first failure skips the rest, so a failed run can
    // leave some of the folders filled.
    if (!writePackageSeeds(root.filePath(QStringLiteral("package_file")))
        || !writeContainerSeeds(root.filePath(QStringLiteral("project_container")))
        || !writeDocumentSeeds(root.filePath(QStringLiteral("project_document")))
        || !writeSubRipSeeds(root.filePath(QStringLiteral("subrip_file")))
        || !writeEffectPackageSeeds(root.filePath(QStringLiteral("effect_package")))) {
        std::fprintf(stderr, "files_fuzz_seeds: cannot write the seeds\n");
        return 1;
    }
    return 0;
}
