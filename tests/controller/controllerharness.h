#pragma once

// The shared harness of the controller tests. Every controller test binary links it
// (tovel_controllerharness); new controller features add their tests beside these and reuse it:
//
// - ControllerTest: a fixture whose every test starts with empty settings and an empty
//   application-data folder (the process's user folders are already private, see
//   support/testenvironment.h) and a temporary folder (tempPath). makeController() builds a
//   controller the way the shell does, optionally with an asset library and recording views.
// - SignalRecorder: the signals of an object by name, for the ordering rules. A signal is recorded
//   when its earlier-connected handlers have run, so the relays that the controller connected to it
//   at construction come before it: tracksChanged is recorded after editCapabilitiesChanged.
//   Use QSignalSpy for a signal's arguments.
// - RecordingViews: the shell's views as the controller drives them, counting each call.
// - FixtureAssetLibrary and probedAsset(): an asset library over the live project's asset table,
//   filled from real media files made by the fixture maker (support/mediafixtures.h).
// - ProjectBuilder: a small project in a few lines, loaded with AppControllerTestAccess::loadProject;
//   locationOf and clipNamed find its clips again by name; LoadedControllerTest keeps the project
//   loaded, to compare with.
// - keysOf: a keyframe track's times and values, compared in one line.
// - AppControllerTestAccess (appcontrollertestaccess.h): the internals the tests reach.

#include "controller/appcontroller.h"
#include "controller/appcontrollertestaccess.h"
#include "controller/assetlibrarybase.h"
#include "controller/editorviews.h"
#include "model/project.h"
#include "support/qtprinters.h"
#include "support/tempdirtest.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QStringListModel>
#include <QVariantMap>

#include <initializer_list>
#include <memory>

namespace tovel::test {

class SignalRecorder : public QObject {
    Q_OBJECT
public:
    // Records the signals that target declares itself (not those of QObject).
    explicit SignalRecorder(QObject *target);

    QStringList names() const { return m_names; }
    // The recorded names that are among the given ones, in the order emitted.
    QStringList only(const QStringList &wanted) const;
    int count(const QString &name) const { return int(m_names.count(name)); }
    void clear() { m_names.clear(); }

private slots:
    void record();

private:
    QStringList m_names;
};

class RecordingViews : public EditorViews {
public:
    QAbstractItemModel *timelineModel() override { return &timeline; }
    QAbstractItemModel *clipListModel() override { return &clipList; }
    void setModelProject(Project *project) override
    {
        modelProject = project;
        ++modelProjectCalls;
    }
    void refreshModels() override { ++refreshCount; }
    void setClipListTrack(int trackIndex) override
    {
        clipListTrack = trackIndex;
        ++clipListTrackCalls;
    }
    void setSegmentFrameImage(const QImage &image) override { segmentFrame = image; }
    void setSegmentMaskImage(const QImage &image) override { segmentMask = image; }
    void clearSegmentImages() override
    {
        segmentFrame = QImage();
        segmentMask = QImage();
    }
    void setClipPreviewFrame(const QImage &image) override { clipPreviewFrame = image; }

    QStringListModel timeline;
    QStringListModel clipList;
    Project *modelProject = nullptr;
    int modelProjectCalls = 0;
    int refreshCount = 0;
    int clipListTrack = -1;
    int clipListTrackCalls = 0;
    QImage segmentFrame;
    QImage segmentMask;
    QImage clipPreviewFrame;
};

// An asset record from a real file: kind from the file (pictures by suffix), size, rate, rotation,
// duration and audio from the probe. A file that cannot be probed gives an "other" asset.
Asset probedAsset(const QString &path, const QString &name = QString());

class FixtureAssetLibrary : public AssetLibraryBase {
    Q_OBJECT
public:
    using AssetLibraryBase::AssetLibraryBase;

    void setProject(Project *project) override;
    QVariantMap assetAt(int index) const override;
    QString assetIdAt(int index) const override;
    QString thumbnailAt(int index) const override;
    QString filmstripAt(int index) const override;
    void ensureMedia(int index) override { ensureMediaCalls.append(index); }
    void ensureAudioPresence(const QString &assetId) override { ensureAudioCalls.append(assetId); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    Project *project = nullptr;
    int setProjectCalls = 0;
    QList<int> ensureMediaCalls;
    QStringList ensureAudioCalls;

private:
    const Asset *assetRecord(int index) const;
};

// Builds a project track by track: clips go to the last track added. Starts without tracks.
class ProjectBuilder {
public:
    ProjectBuilder();
    ProjectBuilder &canvas(int width, int height, int fps);
    ProjectBuilder &track(TrackType type);
    // A clip of the type that suits the track (video for video tracks, audio, text, subtitle, shape).
    ProjectBuilder &clip(double startSeconds, double durationSeconds, const QString &name = QString());
    ProjectBuilder &clip(double startSeconds, double durationSeconds, ClipType type, const QString &name);
    Project build() const { return m_project; }

private:
    Project m_project;
};

// The first clip of that name in track and clip order: its address ((-1, -1) when there is none),
// and the clip itself (a test failure and an empty clip when there is none).
ClipLocation locationOf(const Project &project, const QString &name);
const Clip &clipNamed(const Project &project, const QString &name);
// The rows the selection reads and setSelection takes, one {"track", "clip"} map per address.
QVariantList clipRefs(const QList<ClipLocation> &addresses);

// A keyframe track's times and values in time order, to compare in one line.
using Keys = QList<QPair<TimeUs, double>>;
Keys keysOf(const KeyframeTrack &track);

// One key of a map the interface reads, with the type of its value (a QMetaType id).
struct KeyType {
    const char *key;
    int type;
};
// Every key of the map, exactly, with the type of its value.
void expectKeys(const QVariantMap &map, std::initializer_list<KeyType> keys);

class ControllerTest : public TempDirTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A controller as the shell makes it; assets and views are not owned (null for none).
    std::unique_ptr<AppController> makeController(AssetLibraryBase *assets = nullptr, EditorViews *views = nullptr);
};

// A controller made by SetUp (a fixture that needs an asset library or views makes c itself) and
// the project last loaded into it, kept to compare with.
class LoadedControllerTest : public ControllerTest {
protected:
    void SetUp() override;
    // Loads the project like a document and keeps it as original.
    void load(const Project &project);

    std::unique_ptr<AppController> c;
    Project original;
};

} // namespace tovel::test
