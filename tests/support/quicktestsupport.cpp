/*
 * Gives QML tests synthetic input, frame waits, accessibility actions and file checks, mostly by
 * sending events straight to the item's window. The waits rest on one swap counter per window,
 * kept in m_swaps and raised on the render thread; waitForStill() asks for frames and uses
 * waitForFrame() to compare successive pictures. A simulated drag lives in m_dragData and
 * m_dragWindow from the first dragTo() until dropAt() or dragLeave() clears both.
 */
#include "support/quicktestsupport.h"

#include "support/mediafixtures.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QMimeData>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace tovel::test {
namespace {

QString localPath(const QString &url)
{
    if (url.startsWith(QLatin1String("qrc:")))
        return url.mid(3); // ":/..."
    if (url.startsWith(QLatin1String("file:")))
        return QUrl(url).toLocalFile();
    return url;
}

} // namespace

QuickTestSupport::QuickTestSupport(QString outputDir, QObject *parent)
    : QObject(parent)
    , m_outputDir(std::move(outputDir))
{
}

QString QuickTestSupport::outputDir() const
{
    QDir().mkpath(m_outputDir);
    return m_outputDir;
}

bool QuickTestSupport::waitForFrame(QQuickItem *item, int timeout)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window) {
        // Without an engine for this object, the caller gets only the false result.
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QStringLiteral("waitForFrame: the item is in no window"));
        return false;
    }
    // The first wait on a window adds an empty entry, which is then filled and connected once;
    // later waits reuse the counter.
    std::shared_ptr<std::atomic<quint64>> &counted = m_swaps[window];
    if (!counted) {
        counted = std::make_shared<std::atomic<quint64>>(0);
        // The swap is reported on the render thread and touches only the shared counter. The
        // connection goes with the window, once its render thread reports no more swaps; a wait
        // that ends meanwhile leaves nothing behind that a report could reach.
        connect(window, &QQuickWindow::frameSwapped, window, [swaps = counted] { ++*swaps; }, Qt::DirectConnection);
        // Without this, a new window at the same address would find the old counter and never be
        // connected.
        connect(window, &QObject::destroyed, this, [this, window] { m_swaps.remove(window); });
    }
    // The wait handles events, which may destroy the window and remove its hash entry. This copy
    // keeps the counter alive, whereas the reference above could dangle.
    const std::shared_ptr<std::atomic<quint64>> swaps = counted;
    // Only swaps after this point count. No frame is requested here, so a window with nothing to
    // draw can run into the timeout.
    const quint64 before = swaps->load();
    return QTest::qWaitFor([&] { return swaps->load() > before; }, timeout);
}

bool QuickTestSupport::waitForStill(QQuickItem *item, int timeout, const QVariantList &moving)
{
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window) {
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(QStringLiteral("waitForStill: the item is in no window"));
        return false;
    }
    const auto picture = [&] {
        QImage image = window->grabWindow();
        QPainter painter(&image);
        for (const QVariant &entry : moving) {
            if (auto *mover = entry.value<QQuickItem *>()) {
                // In the window's own units (the painter follows the picture's pixel ratio), with
                // what its edges blend into.
                const QRectF area = mover->mapRectToScene(QRectF(0, 0, mover->width(), mover->height()));
                // The margin is 2 units on each side: a 20 x 20 item at (10, 10) blacks out 24 x
                // 24 from (8, 8).
                painter.fillRect(area.adjusted(-2, -2, 2, 2), Qt::black);
            }
        }
        return image;
    };
    QElapsedTimer elapsed;
    elapsed.start();
    QImage last = picture();
    while (elapsed.elapsed() < timeout) {
        // A frame even where nothing changed, so that what moves has moved on between the pictures.
        window->update();
        // Each wait gets only what is left of the total, such as 200 ms after 4800 of 5000. The
        // floor of 1 keeps it positive if the time ran out since the loop test.
        if (!waitForFrame(item, int(std::max<qint64>(1, timeout - elapsed.elapsed()))))
            return false;
        QImage now = picture();
        if (now == last)
            return true;
        last = std::move(now);
    }
    return false;
}

QString QuickTestSupport::makeVideo(double seconds) const
{
    VideoFixture fixture;
    fixture.seconds = seconds;
    fixture.withAudio = true;
    // The qualified name is needed, since the member of the same name hides the free function.
    const QString path = tovel::test::makeVideo(fixture);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

QString QuickTestSupport::makeAudio(double seconds) const
{
    AudioFixture fixture;
    fixture.seconds = seconds;
    const QString path = tovel::test::makeAudio(fixture);
    return path.isEmpty() ? QString() : QUrl::fromLocalFile(path).toString();
}

void QuickTestSupport::doubleTap(QQuickItem *item, qreal x, qreal y)
{
    if (!item || !item->window())
        return;
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, item->mapToScene(QPointF(x, y)).toPoint());
}

bool QuickTestSupport::wheel(QQuickItem *item, qreal x, qreal y, int angleX, int angleY, int pixelX, int pixelY)
{
    if (!item || !item->window())
        return false;
    const QPointF local(x, y);
    const QPointF scenePos = item->mapToScene(local);
    const QPointF globalPos = item->window()->mapToGlobal(scenePos);
    QWheelEvent event(scenePos, globalPos, QPoint(pixelX, pixelY), QPoint(angleX, angleY), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
                      QPointingDevice::primaryPointingDevice());
    // Flickable judges wheel events by their time: give each its own, as a real device would.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    static qint64 last = 0;
    // Stamps are at least 20 ms apart even for calls in the same instant: a first stamp of 1000
    // and a call 5 ms later give max(1020, 1005) = 1020. The static values are shared by all
    // windows.
    last = qMax(last + 20, clock.elapsed() + 1000);
    event.setTimestamp(ulong(last));
    QCoreApplication::sendEvent(item->window(), &event);
    return event.isAccepted();
}

bool QuickTestSupport::accessibleAction(QQuickItem *item, const QString &action)
{
    if (!item)
        return false;
    QAccessible::setActive(true);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    if (!actions)
        return false;
    // Any text other than "toggle" selects the press action.
    const QString name = action == QLatin1String("toggle") ? QAccessibleActionInterface::toggleAction()
                                                            : QAccessibleActionInterface::pressAction();
    // doAction() returns nothing, so an unsupported action has to be caught beforehand.
    if (!actions->actionNames().contains(name))
        return false;
    actions->doAction(name);
    return true;
}

QVariantMap QuickTestSupport::imageFacts(const QString &url) const
{
    QImage image(localPath(url));
    if (image.isNull())
        return {};
    // Depth and alpha must be read before the conversion, after which every image has 32 bits and
    // an alpha channel.
    const bool hasAlpha = image.hasAlphaChannel();
    const int depth = image.depth();
    image = image.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int nonWhite = 0;
    int unclean = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) == 0) {
                // A transparent white pixel, 0x00ffffff, counts as unclean, while 0x00000000 does
                // not. Neither reaches the counts below.
                unclean += p != 0 ? 1 : 0;
                continue;
            }
            ++opaque;
            nonWhite += (qRed(p) != 255 || qGreen(p) != 255 || qBlue(p) != 255) ? 1 : 0;
        }
    }
    return {{QStringLiteral("width"), image.width()},
            {QStringLiteral("height"), image.height()},
            {QStringLiteral("depth"), depth},
            {QStringLiteral("hasAlpha"), hasAlpha},
            {QStringLiteral("opaque"), opaque},
            {QStringLiteral("nonWhite"), nonWhite},
            {QStringLiteral("unclean"), unclean}};
}

QStringList QuickTestSupport::entries(const QString &folder) const
{
    // Lists files only, without subfolders; a folder that does not exist gives an empty list.
    return QDir(localPath(folder)).entryList(QDir::Files, QDir::Name);
}


void QuickTestSupport::dragTo(QQuickItem *item, qreal x, qreal y, const QVariantMap &data)
{
    if (!item || !item->window())
        return;
    const QPoint point = item->mapToScene(QPointF(x, y)).toPoint();
    // A drag over another window ends the earlier one first. While a drag goes on in the same
    // window, the data argument is ignored.
    if (!m_dragData || m_dragWindow != item->window()) {
        dragLeave();
        m_dragData = std::make_unique<QMimeData>();
        for (auto it = data.begin(); it != data.end(); ++it)
            m_dragData->setData(it.key(), it.value().toString().toUtf8());
        m_dragWindow = item->window();
        // The events carry only a pointer to the data, so m_dragData must outlive every send.
        QDragEnterEvent enter(point, Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_dragWindow, &enter);
    }
    QDragMoveEvent move(point, Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dragWindow, &move);
}

int QuickTestSupport::dropAt(QQuickItem *item, qreal x, qreal y)
{
    if (!item || !m_dragData || item->window() != m_dragWindow)
        return Qt::IgnoreAction;
    // Moves to the drop point first, so the target there has seen the drag before the drop. The
    // check above ensures that this continues the current drag and does not start one with empty
    // data.
    dragTo(item, x, y);
    const QPoint point = item->mapToScene(QPointF(x, y)).toPoint();
    QDropEvent drop(QPointF(point), Qt::CopyAction, m_dragData.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_dragWindow, &drop);
    m_dragData.reset();
    m_dragWindow = nullptr;
    return drop.isAccepted() ? int(drop.dropAction()) : int(Qt::IgnoreAction);
}

void QuickTestSupport::dragLeave()
{
    if (m_dragData && m_dragWindow) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(m_dragWindow, &leave);
    }
    m_dragData.reset();
    m_dragWindow = nullptr;
}

// Defined here because unique_ptr needs the complete QMimeData type to delete it, and the header
// only declares it.
QuickTestSupport::~QuickTestSupport() = default;

} // namespace tovel::test
