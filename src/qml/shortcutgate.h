#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

// Whether the editor's application-wide shortcuts may take a key. They may not while a modal
// window (a file dialog) is open, while the key goes to a window that is not a Qt Quick window of
// the editor, while that window has a dialog, popup or menu that holds the focus, or while any of
// the editor's windows shows a modal dialog: its keys, Escape and Return included, are its own. Escape also belongs to any other open
// popup of the focused window (a combo box's list, a menu): it closes the innermost one first.
// Tooltips take no key. The state is worked out again just before each key reaches the shortcuts,
// so a shortcut's `enabled` bound to it is current when the key is matched.
class ShortcutGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool editorKeysFree READ editorKeysFree NOTIFY changed)
    Q_PROPERTY(bool escapeFree READ escapeFree NOTIFY changed)

public:
    explicit ShortcutGate(QObject *parent = nullptr);
    ~ShortcutGate() override;

    bool editorKeysFree() const { return m_editorKeysFree; }
    bool escapeFree() const { return m_escapeFree; }

    // Works the state out again now, for the application's focus window.
    Q_INVOKABLE void refresh();

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // For the window that a key goes to: null when it is not a Qt Quick window.
    void update(QQuickWindow *window);

    bool m_editorKeysFree = true;
    bool m_escapeFree = true;
};
