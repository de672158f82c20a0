#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "qml/sourcemethod.h"

// The picture tiles of a filmstrip over a clip body, drawn as one scene-graph node: each tile shows
// the coarse frame cut from the clip's strip file and, for video sources, the precise frame at its
// own source time once the tile cache has it. The grid spans the whole source, so trimming the head
// leaves every picture in its place on the timeline; only the tiles over the viewport (one tile of
// overscan) are drawn. The picture addresses come from `source`, an object with
// filmstripFrameUrl(path, frame, count) and filmstripTileUrl(path, level, index) (the editor state);
// they are asked when a tile first shows or `tileRevision` changes, and the pictures are read through
// the engine's image providers (or from files) off the GUI thread, shared by every strip.
class FilmstripTiles : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString filmstripPath READ filmstripPath WRITE setFilmstripPath NOTIFY filmstripPathChanged)
    Q_PROPERTY(int frameCount READ frameCount WRITE setFrameCount NOTIFY frameCountChanged)
    Q_PROPERTY(int frameWidth READ frameWidth WRITE setFrameWidth NOTIFY frameWidthChanged)
    Q_PROPERTY(int frameHeight READ frameHeight WRITE setFrameHeight NOTIFY frameHeightChanged)
    Q_PROPERTY(QString sourcePath READ sourcePath WRITE setSourcePath NOTIFY sourcePathChanged)
    Q_PROPERTY(double inPoint READ inPoint WRITE setInPoint NOTIFY inPointChanged)
    Q_PROPERTY(double outPoint READ outPoint WRITE setOutPoint NOTIFY outPointChanged)
    Q_PROPERTY(double sourceDuration READ sourceDuration WRITE setSourceDuration NOTIFY sourceDurationChanged)
    Q_PROPERTY(double worldX READ worldX WRITE setWorldX NOTIFY worldXChanged)
    Q_PROPERTY(double viewX READ viewX WRITE setViewX NOTIFY viewXChanged)
    Q_PROPERTY(double viewW READ viewW WRITE setViewW NOTIFY viewWChanged)
    Q_PROPERTY(int tileRevision READ tileRevision WRITE setTileRevision NOTIFY tileRevisionChanged)
    // The grid as laid out for the inputs.
    Q_PROPERTY(double stripOriginX READ stripOriginX NOTIFY gridChanged)
    Q_PROPERTY(int totalTiles READ totalTiles NOTIFY gridChanged)
    Q_PROPERTY(int firstVisibleTile READ firstVisibleTile NOTIFY gridChanged)
    Q_PROPERTY(int visibleTileCount READ visibleTileCount NOTIFY gridChanged)
    Q_PROPERTY(int tileLevel READ tileLevel NOTIFY gridChanged)
    // The first tile's coarse frame came (or failed): the strip is no longer loading.
    Q_PROPERTY(bool firstFrameReady READ firstFrameReady NOTIFY firstFrameReadyChanged)
    // How many of the tiles shown have their precise frame.
    Q_PROPERTY(int preciseTilesShown READ preciseTilesShown NOTIFY picturesChanged)

public:
    struct Inputs {
        QString filmstripPath;
        int frameCount = 8;
        int frameWidth = 120;
        double width = 0;
        bool precise = false; // a source path to ask precise frames for
        double inPoint = 0;
        double outPoint = 0;
        double sourceDuration = 0;
        double worldX = 0;
        double viewX = 0;
        double viewW = 0;
    };
    struct Grid {
        bool sourceMapped = false;
        double pxPerSourceSec = 0;
        double stripOriginX = 0;
        int totalTiles = 0;
        int firstVisibleTile = 0;
        int visibleTileCount = 0;
        int tileLevel = 0;
        bool tilesEnabled = false;
    };
    static Grid gridFor(const Inputs &in);
    // The frame of the strip a tile shows, and the precise frame's level and index (-1: none).
    static int frameForTile(const Inputs &in, const Grid &grid, int tileIndex);
    static double preciseIndexForTile(const Inputs &in, const Grid &grid, int tileIndex);

    explicit FilmstripTiles(QQuickItem *parent = nullptr);
    ~FilmstripTiles() override;

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    QString filmstripPath() const { return m_in.filmstripPath; }
    void setFilmstripPath(const QString &path);
    int frameCount() const { return m_in.frameCount; }
    void setFrameCount(int count);
    int frameWidth() const { return m_in.frameWidth; }
    void setFrameWidth(int width);
    int frameHeight() const { return m_frameHeight; }
    void setFrameHeight(int height);
    QString sourcePath() const { return m_sourcePath; }
    void setSourcePath(const QString &path);
    double inPoint() const { return m_in.inPoint; }
    void setInPoint(double value);
    double outPoint() const { return m_in.outPoint; }
    void setOutPoint(double value);
    double sourceDuration() const { return m_in.sourceDuration; }
    void setSourceDuration(double value);
    double worldX() const { return m_in.worldX; }
    void setWorldX(double value);
    double viewX() const { return m_in.viewX; }
    void setViewX(double value);
    double viewW() const { return m_in.viewW; }
    void setViewW(double value);
    int tileRevision() const { return m_tileRevision; }
    void setTileRevision(int revision);

    double stripOriginX();
    int totalTiles();
    int firstVisibleTile();
    int visibleTileCount();
    int tileLevel();
    bool firstFrameReady();
    int preciseTilesShown() const { return m_preciseShown; }

    Q_INVOKABLE int frameForTile(int tileIndex);
    // The tiles drawn: each {index, x, frame, frameUrl, tileUrl}.
    Q_INVOKABLE QVariantList tiles();

signals:
    void sourceChanged();
    void filmstripPathChanged();
    void frameCountChanged();
    void frameWidthChanged();
    void frameHeightChanged();
    void sourcePathChanged();
    void inPointChanged();
    void outPointChanged();
    void sourceDurationChanged();
    void worldXChanged();
    void viewXChanged();
    void viewWChanged();
    void tileRevisionChanged();
    void gridChanged();
    void firstFrameReadyChanged();
    void picturesChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    struct Tile {
        int index = 0;
        int frame = -1;
        QString frameUrl;
        QString preciseUrl;
        bool preciseAsked = false;
    };

    void inputChanged();
    void take();
    QString askUrl(const SourceMethod &lookup, const QString &path, int a, double b);
    void want(const QString &url);
    void pictureArrived();
    void checkFirstFrame();
    void countShown();

    QPointer<QObject> m_source;
    SourceMethod m_frameLookup;
    SourceMethod m_tileLookup;
    Inputs m_in;
    int m_frameHeight = 68;
    QString m_sourcePath;
    int m_tileRevision = 0;
    int m_askedRevision = 0;
    // What the kept tiles' addresses were asked for.
    QString m_askedStrip;
    int m_askedFrameCount = 0;
    QString m_askedSource;

    bool m_dirty = true;
    Grid m_grid;
    QList<Tile> m_tiles;
    bool m_firstFrameReady = false;
    int m_preciseShown = 0;
};
