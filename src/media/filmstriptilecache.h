#pragma once

#include "media/mediafileversion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

struct FilmstripTileRequest {
    QString sourcePath;
    int level = 0;
    qint64 index = 0;
};

// The filmstrip tiles of the timeline (120 × 68 JPEG files, see thumbnailcache.h): answered at once
// with the tile's file when it exists, otherwise queued, rendered in batches of up to 24 tiles of one
// source and level on the global pool (newest request first, one batch at a time) and announced with
// tileReady. A tile that cannot be made is not asked for again until the next purge; a source whose
// batches fail three times in a row is given up. Lives on the GUI thread.
class FilmstripTileCache : public QObject {
    Q_OBJECT
public:
    explicit FilmstripTileCache(QObject *parent = nullptr);

    QString tilePath(const QString &sourcePath, int level, qint64 index);
    // Forgets everything of each source whose file changed on disk (deleted, written over, made
    // again) since its first tile was asked for, removes its tile files, and announces it with
    // tileReady once they are gone, so that its tiles are asked for and made anew.
    void forgetChangedSources();

signals:
    void tileReady(QString sourcePath);

private:
    friend class FilmstripTileCacheTestAccess;

    static QString tileKey(const QString &sourcePath, int level, qint64 index);
    void scheduleDispatch();
    void dispatch();
    void onTilesRendered(const QString &sourcePath, int level, const QList<qint64> &rendered,
                         const QList<qint64> &requested);

    QHash<QString, QString> tiles;
    QHash<QString, MediaFileVersion> sourceVersions; // each source's file when first asked for
    QSet<QString> refreshing; // sources whose tile files are being removed: no tile meanwhile
    QSet<QString> failedTiles; // keys of tiles that could not be made, forgotten at each purge
    QSet<QString> failedSources;
    QHash<QString, int> failureCounts;
    QSet<QString> inFlightKeys;
    QList<FilmstripTileRequest> pending;
    bool busy = false;
    bool dispatchScheduled = false;
    int tilesSincePurge = 0;
};
