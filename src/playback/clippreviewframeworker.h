#pragma once

#include <QImage>
#include <QObject>

#include <atomic>

// Decodes the pictures of the clip preview player, one at a time, on the player's decode thread.
// Requests carry increasing tokens; one that is older than the newest already asked for is skipped,
// so a slow decoder never works through a queue of stale pictures.
class ClipPreviewFrameWorker : public QObject {
    Q_OBJECT
public:
    // The token of the newest request; written by the player when it asks.
    std::atomic<quint64> latestToken{0};

public slots:
    void decode(const QString &path, qlonglong sourceUs, int maxWidth, int maxHeight, qulonglong token);

signals:
    void decoded(const QImage &image, qulonglong token);
};
