#pragma once

#include "media/mediafileversion.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

// One queued block: block b covers b × 30 s to (b + 1) × 30 s.
struct WaveformBlockRequest {
    QString sourcePath;
    int blockIndex = 0;
};

// The timeline's waveforms at any zoom: peaks at 100 values per second in 30-second blocks, answered
// at once from what is decoded (-1 where a block is still missing); missing blocks are decoded in
// the background, newest request first, one job at a time, and announced with rangeReady. Lives on
// the GUI thread.
class WaveformBlockCache : public QObject {
    Q_OBJECT
public:
    explicit WaveformBlockCache(QObject *parent = nullptr);

    // min(points, 8192) values over the range, each the largest decoded value it covers, or -1.
    QList<float> peaks(const QString &sourcePath, double startSeconds, double durationSeconds, int points);
    // Forgets the blocks of each source whose file changed on disk (deleted, written over, made
    // again) since it was first asked for, drops what is being decoded of it, and announces it with
    // rangeReady, so that its waveform is asked for and decoded anew.
    void forgetChangedSources();

signals:
    void rangeReady(QString sourcePath);

private:
    friend class WaveformBlockCacheTestAccess;

    void scheduleDispatch();
    void dispatch();
    void onBlocksDecoded(const QString &sourcePath, int lo, const QList<QList<float>> &chunks,
                         const QList<int> &blockList, int generation);
    static QString blockKey(const QString &sourcePath, int block);

    QHash<QString, QList<float>> blocks;
    QHash<QString, MediaFileVersion> sourceVersions; // each source's file when first asked for
    QHash<QString, int> sourceGenerations; // counts the forgets of each source: older results are dropped
    QSet<QString> inFlightKeys;
    QList<WaveformBlockRequest> pending;
    bool busy = false;
    bool dispatchScheduled = false;
};
