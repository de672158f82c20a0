/*
 * Supplies what the controller tests share: a recorder of emitted signals, probed assets, a list
 * model over a project's assets, a builder for small projects, lookups by clip name and the
 * fixtures. A fixture clears settings and application data before it makes a controller; a test
 * then builds a project and loads it through AppControllerTestAccess, which sets the controller's
 * private state and emits the signals that go with it. The asset library and the playback work on
 * the controller's own project through a pointer, so they see later edits without another load.
 */
#include "controller/controllerharness.h"

#include "media/mediaprobe.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaType>
#include <QSettings>
#include <QStandardPaths>

namespace tovel::test {

// Connects the target's signals to one slot, found through the meta-object, so a new signal is
// recorded without a change here. record() has to stay declared as a slot, or the lookup by name
// finds nothing.
SignalRecorder::SignalRecorder(QObject *target)
{
    const QMetaObject *meta = target->metaObject();
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
    // Starts behind QObject's own methods, which leaves out destroyed and objectNameChanged but
    // keeps signals inherited from classes in between.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal)
            QObject::connect(target, method, this, slot);
    }
}

// Keeps the order of emission and repeats: from a, b, a with a wanted, the result is a, a.
QStringList SignalRecorder::only(const QStringList &wanted) const
{
    QStringList out;
    for (const QString &name : m_names) {
        if (wanted.contains(name))
            out.append(name);
    }
    return out;
}

void SignalRecorder::record()
{
    // sender() and senderSignalIndex() have meaning only while a signal is calling this slot, so a
    // direct call to record() would not work. The name is stored without its arguments.
    m_names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
}

Asset probedAsset(const QString &path, const QString &name)
{
    Asset asset;
    asset.path = path;
    asset.name = name.isEmpty() ? QFileInfo(path).fileName() : name;
    const QString suffix = QFileInfo(path).suffix().toLower();
    const MediaProbeResult probe = probeMedia(path);
    // A file that can't be probed still gives an asset, with just its path and name filled in.
    if (!probe.ok)
        return asset;
    asset.durationUs = probe.durationUs;
    bool video = false;
    bool audio = false;
    for (const MediaStreamInfo &stream : probe.streams) {
        // The first real video stream counts. Attached pictures are passed over, so a song with
        // cover art stays an audio asset.
        if (stream.kind == 0 && !stream.attachedPicture && !video) {
            video = true;
            asset.width = stream.width;
            asset.height = stream.height;
            asset.fps = stream.fps;
            asset.rotationDegrees = stream.rotationDegrees;
        } else if (stream.kind == 1 && !audio) {
            audio = true;
            asset.sampleRate = stream.sampleRate;
            asset.channels = stream.channels;
        }
    }
    asset.hasAudio = audio;
    asset.hasAudioKnown = true;
    // The suffix decides before the streams do, because a still is probed as a video stream as
    // well. Its width and height are kept, while frame rate and duration are set to 0.
    const bool picture = QStringList{"png", "jpg", "jpeg", "bmp", "webp"}.contains(suffix);
    if (picture) {
        asset.kind = AssetKind::Image;
        asset.fps = 0;
        asset.durationUs = 0;
    } else if (video) {
        asset.kind = AssetKind::Video;
    } else if (audio) {
        asset.kind = AssetKind::Audio;
    }
    return asset;
}

// Keeps the pointer without taking ownership, so the project has to outlive its use here. The
// reset makes attached views read the rows again.
void FixtureAssetLibrary::setProject(Project *p)
{
    beginResetModel();
    project = p;
    ++setProjectCalls;
    endResetModel();
}

// Turns a row of assetOrder into its asset, or null without a project or outside the range. The
// methods below rely on this check, and the pointer lasts no longer than the project's asset table
// stays unchanged.
const Asset *FixtureAssetLibrary::assetRecord(int index) const
{
    if (!project || index < 0 || index >= project->assetOrder.size())
        return nullptr;
    return findAssetConst(*project, project->assetOrder.at(index));
}

QVariantMap FixtureAssetLibrary::assetAt(int index) const
{
    const Asset *a = assetRecord(index);
    if (!a)
        return {};
    return QVariantMap{{"id", a->id},
                       {"name", a->name},
                       {"kind", assetKindToString(a->kind)},
                       {"duration", a->duration},
                       {"durationSeconds", double(a->durationUs) / 1e6},
                       {"path", a->path},
                       {"width", a->width},
                       {"height", a->height},
                       {"fps", a->fps},
                       {"rotationDegrees", a->rotationDegrees},
                       {"thumbnailPath", a->thumbnailPath},
                       {"filmstripPath", a->filmstripPath},
                       {"assetIndex", index}};
}

QString FixtureAssetLibrary::assetIdAt(int index) const
{
    const Asset *a = assetRecord(index);
    return a ? a->id : QString();
}

QString FixtureAssetLibrary::thumbnailAt(int index) const
{
    const Asset *a = assetRecord(index);
    return a ? a->thumbnailPath : QString();
}

QString FixtureAssetLibrary::filmstripAt(int index) const
{
    const Asset *a = assetRecord(index);
    return a ? a->filmstripPath : QString();
}

int FixtureAssetLibrary::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() || !project ? 0 : int(project->assetOrder.size());
}

QVariant FixtureAssetLibrary::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, which assetRecord answers with null.
    const Asset *a = assetRecord(index.row());
    if (!a || role != Qt::DisplayRole)
        return {};
    return a->name;
}

ProjectBuilder::ProjectBuilder()
{
    // Drops whatever tracks a new Project brings, so the first track() call makes track 0.
    m_project.tracks.clear();
}

ProjectBuilder &ProjectBuilder::canvas(int width, int height, int fps)
{
    m_project.width = width;
    m_project.height = height;
    m_project.fps = fps;
    return *this;
}

ProjectBuilder &ProjectBuilder::track(TrackType type)
{
    Track t;
    t.type = type;
    m_project.tracks.append(t);
    return *this;
}

ProjectBuilder &ProjectBuilder::clip(double startSeconds, double durationSeconds, const QString &name)
{
    // Indexed by the number of the TrackType, so the entries must stay in the order of that enum.
    // Without a track, the clip is taken as video.
    static const ClipType kTypes[] = {ClipType::Video, ClipType::Audio, ClipType::Text, ClipType::Subtitle,
                                      ClipType::Shape};
    const TrackType trackType = m_project.tracks.isEmpty() ? TrackType::Video : m_project.tracks.constLast().type;
    return clip(startSeconds, durationSeconds, kTypes[int(trackType)], name);
}

ProjectBuilder &ProjectBuilder::clip(double startSeconds, double durationSeconds, ClipType type, const QString &name)
{
    // A track is added only when there is none. Otherwise the clip goes to the last track, even if
    // the types differ, behind the clips already there and without a check for overlap.
    if (m_project.tracks.isEmpty())
        track(trackTypeForClipType(type));
    Clip c;
    c.id = newId();
    c.type = type;
    c.name = name;
    c.timelineStartUs = TimeUs(startSeconds * 1e6);
    c.timelineDurationUs = TimeUs(durationSeconds * 1e6);
    // The source range starts at 0 and is as long as the clip on the timeline: 1.5 seconds give 0
    // to 1500000 microseconds.
    c.srcInUs = 0;
    c.srcOutUs = c.timelineDurationUs;
    m_project.tracks.last().clips.append(c);
    return *this;
}

// The first match in track order wins, so names should be unique within a test's project.
ClipLocation locationOf(const Project &project, const QString &name)
{
    for (qsizetype t = 0; t < project.tracks.size(); ++t) {
        const QList<Clip> &clips = project.tracks.at(t).clips;
        for (qsizetype c = 0; c < clips.size(); ++c) {
            if (clips.at(c).name == name)
                return {int(t), int(c)};
        }
    }
    return {-1, -1};
}

const Clip &clipNamed(const Project &project, const QString &name)
{
    // Static, so that the returned reference stays valid when the name is missing. The test is
    // marked as failed but runs on with an empty clip.
    static const Clip kNone;
    const ClipLocation at = locationOf(project, name);
    if (at.first < 0) {
        ADD_FAILURE() << "no clip named " << name.toStdString();
        return kNone;
    }
    return project.tracks.at(at.first).clips.at(at.second);
}

QVariantList clipRefs(const QList<ClipLocation> &addresses)
{
    QVariantList list;
    for (const ClipLocation &at : addresses)
        list.append(QVariantMap{{"track", at.first}, {"clip", at.second}});
    return list;
}

Keys keysOf(const KeyframeTrack &track)
{
    Keys keys;
    for (auto it = track.keyframes.cbegin(); it != track.keyframes.cend(); ++it)
        keys.append({it.key(), it.value().value});
    return keys;
}

void expectKeys(const QVariantMap &map, std::initializer_list<KeyType> keys)
{
    QStringList want;
    for (const KeyType &k : keys) {
        want.append(QString::fromLatin1(k.key));
        SCOPED_TRACE(k.key);
        // Leaves this function and not the calling test, so the comparison of the whole key set is
        // skipped after a missing key.
        ASSERT_TRUE(map.contains(k.key));
        EXPECT_EQ(map.value(k.key).metaType().id(), k.type) << map.value(k.key).metaType().name();
    }
    // QVariantMap returns its keys sorted, so the wanted ones are sorted to match. The comparison
    // also catches keys that nobody asked for.
    want.sort();
    EXPECT_EQ(map.keys(), want);
}

void LoadedControllerTest::SetUp()
{
    // Runs first, so that the controller starts with cleared settings and no application data.
    ControllerTest::SetUp();
    c = makeController();
}

void LoadedControllerTest::load(const Project &project)
{
    // Keeps the project as it was loaded, for comparison after the controller has changed its own
    // copy.
    original = project;
    AppControllerTestAccess::loadProject(*c, project);
}

void ControllerTest::SetUp()
{
    TempDirTest::SetUp();
    QSettings settings;
    settings.clear();
    settings.sync();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
}

void ControllerTest::TearDown()
{
    QSettings().clear();
}

std::unique_ptr<AppController> ControllerTest::makeController(AssetLibraryBase *assets, EditorViews *views)
{
    auto controller = std::make_unique<AppController>(assets);
    if (views)
        controller->setViews(views);
    return controller;
}

} // namespace tovel::test

void AppControllerTestAccess::loadProject(AppController &c, const tovel::Project &project)
{
    // The controller gets its own copy before the library and the playback are pointed at it.
    // tracksChanged comes last, so that listeners find the new project in place.
    c.m_project = project;
    c.m_undoStack.clear();
    c.dropPreviewGesture();
    c.setDirty(false);
    if (c.m_assets)
        c.m_assets->setProject(&c.m_project);
    c.m_playback.setProject(&c.m_project);
    emit c.tracksChanged();
}

void AppControllerTestAccess::addAsset(AppController &c, const tovel::Asset &asset)
{
    // The qualified name is needed, since the plain one would find this member function. The asset
    // library's model gets no reset here, so attached views are not told of the new row.
    tovel::addAsset(c.m_project, asset);
}

void AppControllerTestAccess::select(AppController &c, int track, int clip, const QList<tovel::ClipLocation> &pairs)
{
    // The three fields are set before the signal, so a listener doesn't see half a selection.
    // Nothing checks that the pairs agree with the track and clip.
    c.m_selection.track = track;
    c.m_selection.clip = clip;
    c.m_selection.pairs = pairs;
    emit c.selectionChanged();
}

void AppControllerTestAccess::setInlineTextEditing(AppController &c, bool editing)
{
    c.m_inlineTextEditing = editing;
}
