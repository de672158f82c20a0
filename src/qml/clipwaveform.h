#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "qml/sourcemethod.h"

// The waveform of the part of a clip on screen, drawn as one geometry node: one bar per screen
// pixel over a slice that reaches one step of 256 px past the view on either side (at most 4096 px).
// The peaks come from `source`, an object with waveformPeaksRange(path, startSeconds, durSeconds,
// buckets) (the editor state); they are asked again only when the slice, the source window or
// `revision` changes, and the inputs of one step are taken together before the next frame.
class ClipWaveform : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(double inPoint READ inPoint WRITE setInPoint NOTIFY inPointChanged)
    Q_PROPERTY(double outPoint READ outPoint WRITE setOutPoint NOTIFY outPointChanged)
    // Where the clip's body starts in the row, and the view over the row (no width: no view).
    Q_PROPERTY(double worldX READ worldX WRITE setWorldX NOTIFY worldXChanged)
    Q_PROPERTY(double viewX READ viewX WRITE setViewX NOTIFY viewXChanged)
    Q_PROPERTY(double viewW READ viewW WRITE setViewW NOTIFY viewWChanged)
    // Inactive (hidden, away from the view) it asks nothing and draws nothing.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Raised when the source has more of the file: the same slice is asked again.
    Q_PROPERTY(int revision READ revision WRITE setRevision NOTIFY revisionChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The slice drawn, in the item's coordinates, and its peaks as last asked.
    Q_PROPERTY(double sliceX READ sliceX NOTIFY sliceChanged)
    Q_PROPERTY(double sliceWidth READ sliceWidth NOTIFY sliceChanged)
    Q_PROPERTY(QList<float> peaks READ peaks NOTIFY sliceChanged)

public:
    static constexpr double windowStep = 256;
    static constexpr double maxSliceWidth = 4096;

    struct Slice {
        double x = 0;
        double width = 1;
    };
    // The slice of a body `bodyWidth` wide starting at `worldX`, for the view [viewX, viewX + viewW).
    static Slice sliceFor(double bodyWidth, double worldX, double viewX, double viewW);
    // The bars of `peaks` over a slice `width` px wide and `height` tall: one per pixel column, each
    // the loudest of the peaks it covers, 0.9 of the half height at full scale; quiet columns none.
    static QList<QRectF> barsFor(const QList<float> &peaks, double width, double height);

    explicit ClipWaveform(QQuickItem *parent = nullptr);

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    QString path() const { return m_path; }
    void setPath(const QString &path);
    double inPoint() const { return m_inPoint; }
    void setInPoint(double value);
    double outPoint() const { return m_outPoint; }
    void setOutPoint(double value);
    double worldX() const { return m_worldX; }
    void setWorldX(double value);
    double viewX() const { return m_viewX; }
    void setViewX(double value);
    double viewW() const { return m_viewW; }
    void setViewW(double value);
    bool active() const { return m_active; }
    void setActive(bool active);
    int revision() const { return m_revision; }
    void setRevision(int revision);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // Read after the pending inputs are taken, so that a reader sees what the next frame draws.
    double sliceX();
    double sliceWidth();
    QList<float> peaks();
    // The bars the next frame draws, in the item's coordinates.
    Q_INVOKABLE QVariantList bars();

signals:
    void sourceChanged();
    void pathChanged();
    void inPointChanged();
    void outPointChanged();
    void worldXChanged();
    void viewXChanged();
    void viewWChanged();
    void activeChanged();
    void revisionChanged();
    void colorChanged();
    void sliceChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Request {
        QString path;
        double start = 0;
        double duration = 0;
        int buckets = 0;
        bool operator==(const Request &) const = default;
    };

    void inputChanged();
    void take();
    QList<float> fetch(const Request &request);

    QPointer<QObject> m_source;
    SourceMethod m_lookup;
    QString m_path;
    double m_inPoint = 0;
    double m_outPoint = 0;
    double m_worldX = 0;
    double m_viewX = 0;
    double m_viewW = 0;
    bool m_active = true;
    int m_revision = 0;
    int m_askedRevision = 0;
    QColor m_color = Qt::white;

    bool m_dirty = true;
    Slice m_slice;
    Request m_asked;
    QList<float> m_peaks;
    bool m_geometryDirty = true;
};
