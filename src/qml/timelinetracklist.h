#pragma once

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QJSEngine;

// The timeline's track list as plain script objects, made once per change of `source` (the
// controller's track descriptors). A clip whose descriptor equals the one of the last list keeps
// its script object, a track whose clips all stayed keeps its clip array, and a track of which
// nothing changed keeps its object, so that the items showing them can tell in one comparison that
// nothing of theirs changed; a list equal to the last one announces nothing. Converting the whole
// list on every change costs far more than a frame on a long timeline.
class TimelineTrackList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QJSValue tracks READ tracks NOTIFY tracksChanged)

public:
    explicit TimelineTrackList(QObject *parent = nullptr);

    QVariant source() const { return m_source; }
    void setSource(const QVariant &source);
    QJSValue tracks() const { return m_tracks; }

    // The clips a box touches, as flat track/clip index pairs in track then clip order: the rows
    // of heights `rowHeights` stacked `gap` apart that the box's height crosses, and in each the
    // clips whose span at `pxPerSecond` meets the box's width (edges included). A row whose clips
    // start and end in order is searched by halves, so a box step costs the clips it holds.
    Q_INVOKABLE QList<int> clipsInBox(const QList<double> &rowHeights, double gap, double pxPerSecond,
                                      double left, double top, double right, double bottom) const;

signals:
    void sourceChanged();
    void tracksChanged();

private:
    struct ClipEntry {
        QVariantMap map;
        QJSValue object;
    };
    struct TrackEntry {
        QVariantList source;    // the clip descriptors as given
        QStringList keys;       // each clip's key in m_clips
        QVariantMap properties; // the track's keys but its clips
        QList<QJSValue> clips;
        QJSValue clipArray;
        QJSValue object;
        // Each clip's start and end in seconds (not a number where the descriptor has none), and
        // whether both run in order along the row, so that the clips a span meets lie together.
        QList<double> starts;
        QList<double> ends;
        bool ordered = true;
    };

    void rebuild();
    // Appends one clip's span, in the order of the row, to the entry's starts and ends.
    static void takeSpan(TrackEntry &entry, const QVariantMap &clipMap);
    void takeClips(TrackEntry &entry, qsizetype trackIndex, const TrackEntry *old, QJSEngine &engine);

    QVariant m_source;
    QJSValue m_tracks;
    // Every clip of the last list by key; entries of clips gone stay until they outnumber the
    // rest, as an entry is reused only for an equal descriptor.
    QHash<QString, ClipEntry> m_clips;
    QList<TrackEntry> m_trackEntries;
};
