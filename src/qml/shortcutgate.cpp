#include "qml/shortcutgate.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// The item that holds a window's popups (Qt Quick Controls' overlay), made with the first popup.
QQuickItem *overlayOf(QQuickWindow *window)
{
    QQuickItem *root = window->contentItem();
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->inherits("QQuickOverlay"))
            return child;
    }
    return nullptr;
}

// A popup item's popup is its object parent; tooltips are popups that take no key.
bool isKeyTakingPopup(const QQuickItem *popupItem)
{
    const QObject *popup = popupItem->parent();
    return popup && !popup->inherits("QQuickToolTip");
}

bool isOpenKeyTakingPopup(const QQuickItem *item)
{
    return item->isVisible() && item->inherits("QQuickPopupItem") && isKeyTakingPopup(item);
}

} // namespace

ShortcutGate::ShortcutGate(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::focusObjectChanged, this, &ShortcutGate::refresh);
        connect(app, &QGuiApplication::focusWindowChanged, this, &ShortcutGate::refresh);
    }
    refresh();
}

ShortcutGate::~ShortcutGate()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void ShortcutGate::refresh()
{
    update(qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow()));
}

void ShortcutGate::update(QQuickWindow *window)
{
    bool keys = true;
    bool escape = true;
    if (QGuiApplication::modalWindow() || !window) {
        keys = false;
    } else {
        for (QQuickItem *item = window->activeFocusItem(); item; item = item->parentItem()) {
            if (item->inherits("QQuickPopupItem") && isKeyTakingPopup(item)) {
                keys = false;
                break;
            }
        }
        if (QQuickItem *overlay = overlayOf(window)) {
            for (QQuickItem *popupItem : overlay->childItems()) {
                if (isOpenKeyTakingPopup(popupItem))
                    escape = false;
            }
        }
        // A modal dialog waits for its answer whichever of the editor's windows has the focus: a
        // tool window's keys do not act behind the main window's prompt either.
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *top : windows) {
            auto *quick = qobject_cast<QQuickWindow *>(top);
            QQuickItem *overlay = quick && quick->isVisible() ? overlayOf(quick) : nullptr;
            if (!overlay)
                continue;
            for (QQuickItem *popupItem : overlay->childItems()) {
                if (isOpenKeyTakingPopup(popupItem) && popupItem->parent()->property("modal").toBool())
                    keys = false;
            }
        }
    }
    escape = escape && keys;
    if (keys == m_editorKeysFree && escape == m_escapeFree)
        return;
    m_editorKeysFree = keys;
    m_escapeFree = escape;
    emit changed();
}

bool ShortcutGate::eventFilter(QObject *watched, QEvent *event)
{
    // Sent to the focus object of the window that the key goes to, before the key is matched
    // against the shortcuts. A widget (a file dialog) is no Qt Quick window.
    if (event->type() == QEvent::ShortcutOverride) {
        QQuickWindow *window = nullptr;
        if (auto *item = qobject_cast<QQuickItem *>(watched))
            window = item->window();
        else
            window = qobject_cast<QQuickWindow *>(watched);
        update(window);
    }
    return QObject::eventFilter(watched, event);
}
