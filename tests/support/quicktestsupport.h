#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

class QMimeData;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace tovel::test {

// What QML tests cannot do themselves, as the singleton "TestSupport" of the module "TovelTest":
// events that Quick Test's own helpers cannot send, accessibility actions, a look into image files
// and resource folders, the folder where tests write their screenshots, and a wait for a rendered
// frame that is safe with the threaded render loop.
class QuickTestSupport : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString outputDir READ outputDir CONSTANT)

public:
    explicit QuickTestSupport(QString outputDir, QObject *parent = nullptr);
    ~QuickTestSupport() override;

    // The folder for this binary's screenshots, created on first read.
    QString outputDir() const;

    // Waits, handling events, until the item's window has swapped a new frame or the time (ms) is
    // up; whether one came. Stands for Quick Test's waitForRendering, whose signal spy on Qt 6.4
    // is written by the render thread while this one reads and destroys it, which now and then
    // corrupts the heap. An item in no window throws a script error, which fails the test.
    Q_INVOKABLE bool waitForFrame(QQuickItem *item, int timeout = 5000);

    // Waits, handling events, until the item's window shows the same picture in two frames rendered
    // one after the other (nothing eases, fades or slides any more) or the time (ms) is up; whether
    // it settled. The places of the `moving` items (a turning ring, a sweeping placeholder: they move
    // all along) are left out of the comparison. For screenshots and for checks of what a settled
    // window shows.
    Q_INVOKABLE bool waitForStill(QQuickItem *item, int timeout = 5000, const QVariantList &moving = {});

    // A wheel event at (x, y) in the item's coordinates, delivered through its window, with an
    // angle delta and a pixel delta (Quick Test's mouseWheel sends no pixel delta). True when an
    // item accepted it.
    Q_INVOKABLE bool wheel(QQuickItem *item, qreal x, qreal y, int angleX, int angleY, int pixelX = 0,
                           int pixelY = 0);

    // A double click at (x, y) in the item's coordinates, both clicks at one moment: Quick Test's
    // own sequence lets the double-click interval pass between them, so pointer handlers count two
    // single taps.
    Q_INVOKABLE void doubleTap(QQuickItem *item, qreal x, qreal y);

    // Carries out an accessibility action ("press" or "toggle") on the item, as an assistive tool
    // would. False when the item has no such action.
    Q_INVOKABLE bool accessibleAction(QQuickItem *item, const QString &action);

    // The facts of an image file (a "qrc:" or file URL, or a path) that a mask must meet: width,
    // height, depth, hasAlpha, opaque (pixels with any alpha), nonWhite (pixels that show and are
    // not white), unclean (fully transparent pixels that are not (0, 0, 0, 0)). Empty when the file
    // does not load.
    Q_INVOKABLE QVariantMap imageFacts(const QString &url) const;

    // Generated media (support/mediafixtures.h) as file URLs: a 320 x 180 video with a sine sound
    // track, and a stereo sine sound. Empty when the fixture cannot be made.
    Q_INVOKABLE QString makeVideo(double seconds) const;
    Q_INVOKABLE QString makeAudio(double seconds) const;

    // The file names in a resource or file folder ("qrc:/..." or a path), sorted.
    Q_INVOKABLE QStringList entries(const QString &folder) const;

    // A system drag over the item's window, as the platform delivers one: the first dragTo enters
    // with the data (format to text) and moves to (x, y) in the item's coordinates, later ones only
    // move; dropAt drops there and answers the accepted action (Qt::IgnoreAction when refused);
    // dragLeave leaves. Each drag carries its own data until it is dropped or leaves.
    Q_INVOKABLE void dragTo(QQuickItem *item, qreal x, qreal y, const QVariantMap &data = {});
    Q_INVOKABLE int dropAt(QQuickItem *item, qreal x, qreal y);
    Q_INVOKABLE void dragLeave();

private:
    QString m_outputDir;
    // Frames swapped by each window, counted on its render thread for as long as the window lives.
    QHash<QQuickWindow *, std::shared_ptr<std::atomic<quint64>>> m_swaps;
    std::unique_ptr<QMimeData> m_dragData;
    QWindow *m_dragWindow = nullptr;
};

} // namespace tovel::test
