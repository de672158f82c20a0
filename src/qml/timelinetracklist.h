#pragma once

#include <QHash>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The timeline's track list as plain script objects, made once per change of `source` (the
// controller's track descriptors). A clip whose descriptor equals the one of the last list keeps
// its script object, and a track whose clips all stayed keeps its clip array, so that the items
// showing them can tell in one comparison that nothing of theirs changed. Converting the whole list
// on every change costs far more than a frame on a long timeline.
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

signals:
    void sourceChanged();
    void tracksChanged();

private:
    struct ClipEntry {
        QVariantMap map;
        QJSValue object;
    };
    struct TrackEntry {
        QList<QJSValue> clips;
        QJSValue clipArray;
    };

    void rebuild();

    QVariant m_source;
    QJSValue m_tracks;
    QHash<QString, ClipEntry> m_clips;
    QList<TrackEntry> m_trackEntries;
};
