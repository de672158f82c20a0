#pragma once

#include <QAbstractListModel>
#include <QJSValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The clips of one timeline row as a list model for the row's repeaters, each row's role
// "rowClip" the clip's script object. A new array is compared with the last by clip id (by
// object where a clip has none): the clips gone are removed, the new ones inserted, what still
// differs between the clips that agree at both ends replaced, and a kept clip whose object is
// another one announces a change of its row alone. So an added, removed or split clip makes one item, not the whole row.
// The role "rowSelected" tells each row whether its clip is selected, from the row's text of
// selected clips ",c1,c2,": a change of the selection announces the rows whose state changed alone.
// The roles "rowLeftGap" and "rowRightGap" give the room in seconds between each clip's edge and
// the nearest clip beyond it (Infinity where none is; less than 0 where they overlap), and
// "jointPartner" and "jointPartnerClip" the clip that continues it (-1 and null where none does):
// an edit announces them only to the rows whose neighbours changed.
//
// It also lays the row out at the panel's scale: each clip's item place and width, and the place of
// the joint region after it (whose span in seconds the region gives), with whether each lies in or
// near the view. A zoom or scroll step announces new values only to the items near the view (and to
// those that leave it), so that the items away from it hear nothing of the step. A joint whose span
// is empty shows nothing and is never near the view.
class TimelineRowClips : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QJSValue clips READ clips WRITE setClips NOTIFY clipsChanged)
    Q_PROPERTY(QString selectedClips READ selectedClips WRITE setSelectedClips NOTIFY selectedClipsChanged)
    Q_PROPERTY(double pixelsPerSecond READ pixelsPerSecond WRITE setPixelsPerSecond NOTIFY placesChanged)
    Q_PROPERTY(double viewX READ viewX WRITE setViewX NOTIFY placesChanged)
    // No width means no view: everything is near it.
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY placesChanged)
    // How far beyond the view's edges an item still counts as near it, in pixels.
    Q_PROPERTY(double viewMargin READ viewMargin WRITE setViewMargin NOTIFY placesChanged)
    // Whether the row itself lies near the view's height; nothing of a row away from it is near.
    Q_PROPERTY(bool rowNearView READ rowNearView WRITE setRowNearView NOTIFY placesChanged)
    // The clip item's inset from the clip's start (the selection ring) and its least width.
    Q_PROPERTY(double itemInset READ itemInset WRITE setItemInset NOTIFY placesChanged)
    Q_PROPERTY(double itemMinWidth READ itemMinWidth WRITE setItemMinWidth NOTIFY placesChanged)
    Q_PROPERTY(double jointMinWidth READ jointMinWidthValue CONSTANT)

public:
    enum Role {
        ClipObjectRole = Qt::UserRole + 1,
        NearViewRole,
        ItemXRole,
        ItemWidthRole,
        LayoutPpsRole,
        LayoutViewXRole,
        LayoutViewWidthRole,
        JointNearViewRole,
        JointXRole,
        JointWidthRole,
        JointPpsRole,
        ClipSelectedRole,
        LeftGapRole,
        RightGapRole,
        JointPartnerRole,
        JointPartnerClipRole,
    };
    // The least width of a joint region, in pixels.
    static constexpr double jointMinWidth = 8;

    explicit TimelineRowClips(QObject *parent = nullptr);

    QJSValue clips() const { return m_clips; }
    void setClips(const QJSValue &clips);
    QString selectedClips() const { return m_selectedText; }
    void setSelectedClips(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    double pixelsPerSecond() const { return m_pps; }
    void setPixelsPerSecond(double pps);
    double viewX() const { return m_viewX; }
    void setViewX(double x);
    double viewWidth() const { return m_viewWidth; }
    void setViewWidth(double width);
    double viewMargin() const { return m_viewMargin; }
    void setViewMargin(double margin);
    bool rowNearView() const { return m_rowNearView; }
    void setRowNearView(bool near);
    double itemInset() const { return m_itemInset; }
    void setItemInset(double inset);
    double itemMinWidth() const { return m_itemMinWidth; }
    double jointMinWidthValue() const { return jointMinWidth; }
    void setItemMinWidth(double width);

    // The span in seconds of the joint region after the clip at `row`; laid out like the clips.
    Q_INVOKABLE void setJointSpan(int row, double startSeconds, double endSeconds);

signals:
    void clipsChanged();
    void selectedClipsChanged();
    void placesChanged();

private:
    // A place as last announced to an item; an item away from the view keeps the last one.
    struct Place {
        bool nearView = false;
        double x = 0;
        double width = 0;
        double pps = 0;
        double viewX = 0;
        double viewWidth = 0;
        bool operator==(const Place &) const = default;
    };
    struct Entry {
        QString key; // the clip's id; empty where it has none
        QJSValue object;
        bool selected = false; // as last told to the row
        double start = 0;
        double duration = 0;
        double jointStart = 0;
        double jointEnd = 0;
        Place item;
        Place joint;
        double leftGap = 0;
        double rightGap = 0;
        int partner = -1;
        QJSValue partnerObject;
    };

    static bool sameClip(const Entry &a, const Entry &b);
    static Entry entryOf(const QJSValue &object);
    // Each entry's gaps beyond its edges and the clip that continues it (the earliest start at or
    // after its start and no more than 1 ms after its end, the lower index on equal starts).
    static void linkNeighbours(QList<Entry> &entries);
    void removeEntries(qsizetype first, qsizetype count);
    void insertEntries(qsizetype at, QList<Entry> entries);
    // Each row's selected state set from the selected clips, the rows that changed announced.
    void announceSelection();
    bool nearView(double x, double width) const;
    // The places the current scale and view give.
    Place placeAt(double x, double width) const;
    Place itemPlace(const Entry &entry) const;
    Place jointPlace(const Entry &entry) const;
    // The fields of a place, as bits: what `kept` takes of `place` is announced by those alone, so
    // that a scroll step tells an item its view and not again its unchanged place and scale.
    enum PlaceField : unsigned {
        NearField = 1,
        XField = 2,
        WidthField = 4,
        PpsField = 8,
        ViewXField = 16,
        ViewWidthField = 32,
    };
    static unsigned takePlace(Place &kept, const Place &place);
    void relayout();
    void setLayoutValue(double &value, double next);

    QJSValue m_clips;
    QList<Entry> m_entries;
    QString m_selectedText;
    QSet<int> m_selected;
    double m_pps = 0;
    double m_viewX = 0;
    double m_viewWidth = 0;
    double m_viewMargin = 0;
    bool m_rowNearView = true;
    double m_itemInset = 0;
    double m_itemMinWidth = 0;
};
