// Project container save, open and unpack, and package installation: throughput of the streamed
// paths (bytes per second), with memory bounded by the 1 MiB chunks whatever the media size.
#include "files/installedaddonregistry.h"
#include "files/packageinstaller.h"
#include "files/packagesignature.h"
#include "files/projectcontainer.h"
#include "files/projectresources.h"
#include "model/project.h"

#include "testpackagebuilder.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

using namespace tovel::test;

namespace {

// The fixed seed gives the same bytes in every run, so timings stay comparable. The generator
// fills whole 32-bit words: 1 MiB is 262144 of them. Because size / 4 rounds down, size must be a
// multiple of 4, or the last one to three bytes stay uninitialized; the callers pass whole MiB.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Owns the temporary folder holding the two media files, and the request that names them by path.
// It has to outlive every save and load that uses it, since the folder is deleted with it.
struct ContainerSetup {
    QTemporaryDir dir;
    QString project;
    ProjectSaveRequest request;
    qint64 mediaBytes = 0;

    explicit ContainerSetup(qsizetype videoBytes, qsizetype wavBytes)
    {
        const QString video = dir.filePath(QStringLiteral("video.mp4"));
        const QString wav = dir.filePath(QStringLiteral("voice.wav"));
        writeTestFile(video, randomBytes(videoBytes));
        QByteArray tone(wavBytes, Qt::Uninitialized);
        // Gives values from 0 to 63 in a pattern that repeats every 64 bytes (0, 7, 14, ..., 63,
        // then 6), so this file compresses well while the random video bytes hardly shrink.
        for (qsizetype i = 0; i < tone.size(); ++i)
            tone[i] = char((i * 7) % 64);
        writeTestFile(wav, tone);
        request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.document = QJsonObject{{QStringLiteral("version"), 3}};
        for (const QString &path : {video, wav}) {
            ProjectMediaEntry entry;
            entry.originalPath = path;
            entry.embedded = true;
            request.media.append(entry);
        }
        // Counts the media alone, without the document or the container's own overhead. With the
        // argument 64 that is 64 + 8 = 72 MiB a pass.
        mediaBytes = videoBytes + wavBytes;
        project = dir.filePath(QStringLiteral("project.tovel"));
    }
};

void BM_ProjectSave(benchmark::State &state)
{
    // The argument is the video size in MiB; the sound file stays at 8 MiB.
    ContainerSetup setup(state.range(0) * 1048576, 8 * 1048576);
    QString error;
    // Every pass saves to the same path, so from the second one on a project file is already
    // there. A failure does not leave the function: SkipWithError marks the run as failed and the
    // loop ends at its next check.
    for (auto _ : state) {
        if (!ProjectContainer::save(setup.project, setup.request, {}, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * setup.mediaBytes);
}
BENCHMARK(BM_ProjectSave)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ProjectUnpack(benchmark::State &state)
{
    ContainerSetup setup(state.range(0) * 1048576, 8 * 1048576);
    QString error;
    ProjectContainer::save(setup.project, setup.request, {}, &error);
    const QString dest = setup.dir.filePath(QStringLiteral("media"));
    for (auto _ : state) {
        // The folder is emptied with the clock stopped, so that each timed load has to write the
        // media again instead of finding the files of the pass before. On the first pass there is
        // nothing to remove.
        state.PauseTiming();
        QDir(dest).removeRecursively();
        state.ResumeTiming();
        if (!ProjectContainer::load(setup.project, dest, {}, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * setup.mediaBytes);
}
BENCHMARK(BM_ProjectUnpack)->Arg(64)->Unit(benchmark::kMillisecond);

// Opening again: every unpacked file is hashed and kept.
void BM_ProjectReopen(benchmark::State &state)
{
    ContainerSetup setup(state.range(0) * 1048576, 8 * 1048576);
    QString error;
    ProjectContainer::save(setup.project, setup.request, {}, &error);
    const QString dest = setup.dir.filePath(QStringLiteral("media"));
    // This untimed load fills the folder, so even the first timed pass finds its files in place.
    ProjectContainer::load(setup.project, dest, {}, nullptr, &error);
    for (auto _ : state) {
        if (!ProjectContainer::load(setup.project, dest, {}, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * setup.mediaBytes);
}
BENCHMARK(BM_ProjectReopen)->Arg(64)->Unit(benchmark::kMillisecond);

// The manifest alone, for a project naming many media files by reference.
void BM_ProjectReadInfo(benchmark::State &state)
{
    QTemporaryDir dir;
    ProjectSaveRequest request;
    request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QJsonArray tracks;
    // The document keeps its 1000 entries whatever the argument is; the argument changes just the
    // number of media entries below.
    for (int i = 0; i < 1000; ++i)
        tracks.append(QJsonObject{{QStringLiteral("clip"), i}, {QStringLiteral("path"), QStringLiteral("/media/clip-%1.mp4").arg(i)}});
    request.document = QJsonObject{{QStringLiteral("tracks"), tracks}};
    for (int i = 0; i < state.range(0); ++i) {
        ProjectMediaEntry entry;
        entry.originalPath = QStringLiteral("/home/someone/media/clip-%1.mp4").arg(i);
        request.media.append(entry);
    }
    const QString path = dir.filePath(QStringLiteral("p.tovel"));
    QString error;
    ProjectContainer::save(path, request, {}, &error);
    for (auto _ : state) {
        if (!ProjectContainer::readInfo(path, &error))
            state.SkipWithError(qPrintable(error));
    }
}
BENCHMARK(BM_ProjectReadInfo)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PackageInstall(benchmark::State &state)
{
    QTemporaryDir dir;
    const Ed25519KeyPair key = Ed25519KeyPair::generate();
    // Has to come before the first install: the package below is signed with the freshly made key
    // pair, and this is the public half it is checked against.
    setPackageVerifyKeyForTesting(key.publicKey());
    TestPackage package;
    package.metadata = testPackageMetadata(QStringLiteral("bench"));
    package.files = {{QStringLiteral("effects/model.bin"), randomBytes(state.range(0) * 1048576)},
                     {QStringLiteral("effects/config.json"), QByteArray("{\"a\":1}").repeated(100000)}};
    package.frames = 8;
    const QString path = dir.filePath(QStringLiteral("bench.tovelpkg"));
    writeTestFile(path, buildTestPackage(package, key));
    // Throughput is measured in unpacked content, not in the size of the package file: 32 MiB plus
    // 7 × 100000 bytes gives 34254432 bytes a pass.
    const qint64 raw = package.files[0].content.size() + package.files[1].content.size();
    QString error;
    for (auto _ : state) {
        if (!installPackage(path, dir.filePath(QStringLiteral("addons/bench")), {}, nullptr, &error))
            state.SkipWithError(qPrintable(error));
    }
    state.SetBytesProcessed(state.iterations() * raw);
    // Drops this run's key, so that benchmarks running later in the same process do not keep it.
    setPackageVerifyKeyForTesting(QByteArray());
}
BENCHMARK(BM_PackageInstall)->Arg(32)->Unit(benchmark::kMillisecond);

// The add-ons a project uses, found for every effect, font and clip folder: range(0) clips with two
// effects each on one track, 40 add-ons installed.
void BM_CollectProjectAddons(benchmark::State &state)
{
    QString error;
    PackageMetadata metadata;
    metadata.version = QStringLiteral("1.0.0");
    metadata.provides = {PackageProvides{QStringLiteral("effects"), QStringLiteral("effects"), 1}};
    for (int i = 0; i < 40; ++i) {
        metadata.id = QStringLiteral("addon-%1").arg(i);
        QDir().mkpath(QDir(addonInstallDir(metadata.id)).filePath(QStringLiteral("effects")));
        // A failure here comes before the timed loop, which then runs no pass, while the clean-up
        // at the end still happens.
        if (!InstalledAddonRegistry::recordInstalled(metadata, &error))
            state.SkipWithError(qPrintable(error));
    }
    tovel::Project project;
    project.tracks.resize(1);
    for (int i = 0; i < state.range(0); ++i) {
        tovel::Clip clip;
        // The 2000 clips share 50 paths, so clips 0, 50 and 100 name the same file.
        clip.path = QStringLiteral("/home/ana/footage/clip-%1.mp4").arg(i % 50);
        tovel::EffectInstance effect;
        effect.catalogId = QStringLiteral("glow");
        clip.effects = {effect, effect};
        clip.effects[1].catalogId = QStringLiteral("blur");
        project.tracks[0].clips.append(clip);
    }
    const QString root = addonsRootDir();
    ProjectResourceLookups lookups;
    // Stands in for the effect catalogue by deriving the add-on from the length of the id. "glow"
    // and "blur" both have four letters, so 4 × 7 leads both to addon-28, one of the forty
    // recorded above.
    lookups.effectPackageDir = [root](const QString &id) {
        return QStringLiteral("%1/addon-%2/effects/%3").arg(root).arg(id.size() * 7).arg(id);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(collectProjectAddons(project, lookups));
    // An item is one clip, not one effect.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The folder goes before the reload, so that the registry is read again without the forty
    // add-ons.
    QDir(root).removeRecursively();
    InstalledAddonRegistry::reload();
}
BENCHMARK(BM_CollectProjectAddons)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
