// A first editing session in the real editor window, end to end: the program's own start-up with its
// real singletons, fresh settings and data folders, media made by the fixture maker, and only
// pointer and keyboard input for the steps (the platform's file dialogs are answered by typing into
// them). The project is read to check each step. Each step's screenshot is written to the test
// output; a step that fails ends the run with its name, and a step whose panel is not there yet is
// skipped with the reason.
#include "app/startup.h"
#include "playback/processend.h"
#include "support/bindingloops.h"
#include "support/mediafixtures.h"
#include "support/packagefixtures.h"
#include "support/previewframewatch.h"
#include "support/quicktestsupport.h"
#include "support/testenvironment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

// This macro pulls a statically linked QML module into the executable. Without the reference the
// linker may drop the plugin, and both the window and the small QML snippets below that say
// "import Tovel" would fail to load. It stays outside the namespace because it defines names at
// global scope.
Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

// A ceiling, not a delay: each wait ends as soon as its condition holds. It is the default of
// waitFor() and the limit of the frame waits, so a condition that does not come costs a whole
// minute before its step reports it.
constexpr int kStepTimeoutMs = 60000;

// What the test reads of the project and the window, and the input it gives them.
class Session {
public:
    // Keeps a reference to the engine and a bare pointer to the window, so both must outlive the
    // session. Creation problems are not reported from here: a component that fails to build
    // leaves m_editor null, which drive() tests through editor() before it runs a step.
    Session(QQmlApplicationEngine &engine, QQuickWindow *window, QString outputDir, QString workDir)
        : m_engine(engine), m_window(window), m_outputDir(std::move(outputDir)), m_workDir(std::move(workDir))
    {
        // The editor state is a QML singleton, which belongs to an engine. A tiny object compiled
        // in the window's own engine and bound to it yields the same instance the window works
        // with; another engine would hold a separate one.
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Tovel\nQtObject { property QtObject editor: EditorState }", QUrl());
        m_reader.reset(component.create());
        // Read before the playback engine below, because state() goes through m_editor and gives
        // an invalid value while that is null.
        if (m_reader)
            m_editor = m_reader->property("editor").value<QObject *>();
        // The local name hides the constructor's parameter inside this block. When the playback
        // property holds no PlaybackEngine, m_preview stays empty and waitForPreviewFrame()
        // answers false at once.
        if (auto *engine = qobject_cast<PlaybackEngine *>(state("playback").value<QObject *>()))
            m_preview = std::make_unique<tovel::test::PreviewFrameWatch>(*engine);
    }

    QObject *editor() const { return m_editor; }
    QQuickWindow *window() const { return m_window; }
    // Screenshots of the window as it is, in the dark and in the light theme, the theme then put back.
    void themedShots(const QString &name)
    {
        // The theme is reached the same way as the editor state, through a throwaway object in the
        // window's engine. The reader lives until the end of the method, and without a theme the
        // method returns without taking pictures or failing the step.
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Tovel\nQtObject { property QtObject theme: Theme }", QUrl());
        std::unique_ptr<QObject> reader(component.create());
        QObject *theme = reader ? reader->property("theme").value<QObject *>() : nullptr;
        if (!theme)
            return;
        // Both values are read before the first write, so the two writes at the end can put back
        // what earlier steps or the user's setting had left, whatever it was.
        const QVariant userOverride = theme->property("_userOverride");
        const QVariant userDark = theme->property("_userDarkMode");
        theme->setProperty("_userOverride", true);
        for (const bool dark : {true, false}) {
            theme->setProperty("_userDarkMode", dark);
            // The colours ease into the theme: the picture is taken once three grabs in a row agree.
            QImage last;
            // Counts how often a grab equalled the one before. The first grab is compared with a
            // null image and gives 0; grabs A, B, B, B give 0, 0, 1, 2, and the fourth one ends
            // the wait. The result of the wait is ignored: if something keeps moving, the picture
            // is taken after five seconds anyway.
            int same = 0;
            waitFor([&] {
                const QImage now = grab();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 2;
            }, 5000);
            shot(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
        }
        theme->setProperty("_userDarkMode", userDark);
        theme->setProperty("_userOverride", userOverride);
    }
    const QString &workDir() const { return m_workDir; }

    // Reads live from the editor at each call. An unknown property name or a missing editor gives
    // an invalid QVariant, which converts to 0, false or an empty list, so a misspelt name shows
    // up as a wrong value and not as an error.
    QVariant state(const char *name) const { return m_editor ? m_editor->property(name) : QVariant(); }
    // A copy of the track list as it is now. Lists and indexes taken from it describe that moment,
    // so code that polls calls this again inside its condition and does not reuse an earlier list.
    QVariantList tracks() const { return state("tracks").toList(); }
    int clipCount() const
    {
        // Counts the clips of all tracks, titles included. Steps that run after the title was
        // added therefore compare with an earlier count or look at a single track when they mean
        // video clips.
        int count = 0;
        for (const QVariant &track : tracks())
            count += int(track.toMap().value(QStringLiteral("clips")).toList().size());
        return count;
    }

    // The first item of that object name under the window's content (dialogs and pop-ups too),
    // visible ones first.
    QQuickItem *item(const QString &name, bool visibleOnly = true) const
    {
        // The visitor cannot stop the walk, so the first match is kept and later ones are ignored.
        // With visibleOnly set, a hidden match is passed over and not used as a fallback; null
        // then means that nothing of that name is visible at this moment.
        QQuickItem *found = nullptr;
        walk(m_window->contentItem(), [&](QQuickItem *i) {
            if (!found && i->objectName() == name && (!visibleOnly || i->isVisible()))
                found = i;
        });
        return found;
    }
    // A dialog or pop-up of that object name while it is open (they are not items themselves).
    QObject *openPopup(const QString &name) const
    {
        // Pop-ups are plain QObjects, so the item walk cannot find them. They are looked up by
        // object name in the QObject tree below each root object of the engine.
        for (QObject *root : m_engine.rootObjects()) {
            for (QObject *o : root->findChildren<QObject *>(name)) {
                // "opened" is true only while the pop-up is fully open: it is false during the
                // enter transition and again from the start of the exit transition. A null result
                // therefore does not mean that the pop-up has left the screen; popupShown()
                // answers that.
                if (o->property("opened").toBool())
                    return o;
            }
        }
        return nullptr;
    }
    // True while a dialog of that name is on the screen, its closing transition included.
    bool popupShown(const QString &name) const
    {
        for (QObject *root : m_engine.rootObjects()) {
            for (QObject *o : root->findChildren<QObject *>(name)) {
                // "visible" stays true through the exit transition. Steps wait for this to turn
                // false before they click on, because a modal pop-up that is still fading out
                // would take the click meant for what lies under it.
                if (o->property("visible").toBool())
                    return true;
            }
        }
        return false;
    }
    QList<QQuickItem *> items(const QString &name) const
    {
        // Rebuilt at each call, in the order of walk(). No match gives an empty list, which the
        // steps use as a count of 0 while they wait for cards to appear.
        QList<QQuickItem *> found;
        walk(m_window->contentItem(), [&](QQuickItem *i) {
            if (i->objectName() == name && i->isVisible())
                found.append(i);
        });
        return found;
    }
    // The visible items whose object name begins so, in the order they stand.
    QList<QQuickItem *> itemsNamedFrom(const QString &prefix) const
    {
        // Used where the rest of the name carries an id or an index, as with "packCard_" followed
        // by the preset's id. The caller cuts the prefix off to get that part back.
        QList<QQuickItem *> found;
        walk(m_window->contentItem(), [&](QQuickItem *i) {
            if (i->objectName().startsWith(prefix) && i->isVisible())
                found.append(i);
        });
        return found;
    }

    // Scene coordinates are the window's coordinates, which is what the QTest mouse functions
    // expect. Mapping through the scene takes in scrolling and scaling of the parents, so a
    // position must be computed again after a scroll or a layout change.
    QPoint centre(QQuickItem *i) const { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    // Needs a non-null item, since its centre is computed first. The event goes to the window and
    // not to the item, so whatever lies on top at that point receives it, as with a real pointer.
    void click(QQuickItem *i) const { QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre(i)); }
    void click(QPoint at) const { QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, at); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // Sent to the window, which passes it to the item that holds the active focus or to a
        // matching shortcut. A text field that still has the focus can therefore take a key that
        // was meant as a shortcut.
        QTest::keyClick(m_window, Qt::Key(key), modifiers);
    }

    // Answers the next file dialog: in that folder, the names typed, then accepted. Armed before the
    // input that opens the dialog, which blocks until it is answered.
    void answerFileDialog(const QString &folder, const QStringList &names)
    {
        // The input that opens the dialog does not return until the dialog is closed, so the
        // answer has to come from a timer that fires inside the dialog's own event loop. It polls
        // until a visible QFileDialog is the active modal widget. One call answers one dialog, and
        // stays armed until such a dialog comes.
        auto *timer = new QTimer(qApp);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, folder, names] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // The object name that Qt gives the name field of its own widget dialog. A dialog in
            // which the field cannot be found is left alone and looked at again at the next tick.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!edit)
                return;
            // Stopped before the wait below, because that wait handles events: a timer still
            // running would enter this handler again and answer the same dialog a second time.
            timer->stop();
            timer->deleteLater();
            // The folder is set as a person would pick it in the side bar; the names are typed.
            dialog->setDirectory(folder);
            // Typing starts once the folder's files are listed, as a person waits for them; the
            // listing would otherwise clear the name field under the typing.
            // (A save dialog may list nothing: its filter shows only project files.)
            auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
            // AnyFile is the mode of a save dialog, which is not asked to list anything. For the
            // other modes the list gets ten seconds to show a row. An empty list is only logged
            // and the typing goes on, so the failure appears in the step that waits for the chosen
            // files.
            if (dialog->fileMode() != QFileDialog::AnyFile
                && (!view || !QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 10000)))
                std::fprintf(stderr, "the file dialog listed no files in %s\n", qPrintable(folder));
            // From here to the accept no event is handled: nothing the listing still sends can reach
            // the field.
            QString typed;
            // A single name is typed bare. Several are each put in quotes with a space between,
            // the form in which Qt's dialog takes more than one file: a.mp4 and b.png become
            // "a.mp4" "b.png" once the trailing space is trimmed.
            if (names.size() == 1) {
                typed = names.first();
            } else {
                for (const QString &name : names)
                    typed += QStringLiteral("\"%1\" ").arg(name);
            }
            // Selecting the folder or its listing may have left text in the field, and the keys
            // below would be added to it.
            edit->clear();
            QTest::keyClicks(edit, typed.trimmed());
            // Accepted as the Open or Save button does (Return may go to the name completer's list).
            QMetaObject::invokeMethod(dialog, "accept");
            // A dialog that refuses the typed name stays open, and the input that opened it would
            // stay blocked with it. Rejecting ends its loop, so the step gets control back and
            // fails with its own message; the text logged here shows what was refused.
            if (dialog->isVisible()) {
                std::fprintf(stderr, "the file dialog stayed open with \"%s\" typed; cancelled\n", qPrintable(edit->text()));
                dialog->reject();
            }
        });
        timer->start();
    }

    // A click on the ruler at that time; the failure, or empty.
    QString seek(double seconds) const
    {
        // Both items are needed: the ruler takes the click and the panel knows the scale. They are
        // looked up at each call, so seeking works after the timeline was zoomed or rebuilt.
        QQuickItem *ruler = item(QStringLiteral("rulerScrub"));
        QQuickItem *panel = item(QStringLiteral("timelinePanel"));
        if (!ruler || !panel)
            return QStringLiteral("no ruler to seek with");
        // A scale of zero would send every time to the ruler's left edge, and the failure would
        // then blame the click and not the timeline.
        const double pxPerSecond = panel->property("pxPerSecond").toDouble();
        if (pxPerSecond <= 0)
            return QStringLiteral("no timeline scale");
        // The ruler scrolls with the tracks: its own x is the time's.
        const QPointF inRuler(seconds * pxPerSecond + 0.5, ruler->height() / 2);
        // At 100 pixels per second, 1.5 s lies at x = 150.5 of the ruler and is rounded to a whole
        // pixel of the window. The playhead thus lands near the time asked for and not exactly on
        // it.
        const QPoint at = ruler->mapToScene(inRuler).toPoint();
        click(at);
        // The tolerance covers that rounding, about 0.01 s per pixel at a scale of 100. Callers
        // that need the exact place read playheadSeconds after the seek and go on with that value.
        if (!waitFor([&] { return std::abs(state("playheadSeconds").toDouble() - seconds) < 0.05; }))
            return QStringLiteral("a click on the ruler at %1 s put the playhead at %2 s")
                .arg(seconds)
                .arg(state("playheadSeconds").toDouble());
        return {};
    }

    // The timeline's scale, and a clip's item on the timeline.
    double pxPerSecond() const
    {
        // Gives 0 without a timeline panel. onRow() multiplies by it, so each time would then fall
        // on the row's left edge.
        QQuickItem *panel = item(QStringLiteral("timelinePanel"));
        return panel ? panel->property("pxPerSecond").toDouble() : 0.0;
    }
    QQuickItem *clipItem(int track, int clip) const
    {
        // The two indexes are positions in the project's lists. A split, a new clip or a new track
        // shifts them, so a clip is looked up again after such an edit. A track of -1, as
        // videoTrack() gives when there is none, is meant to match no item.
        for (QQuickItem *i : items(QStringLiteral("clipItem"))) {
            if (i->property("trackIndex").toInt() == track && i->property("clipIndex").toInt() == clip)
                return i;
        }
        return nullptr;
    }
    QQuickItem *child(QQuickItem *root, const QString &name) const
    {
        // Limits the search to one item's subtree, root included. It tells apart names that repeat
        // for each clip or box, such as the trim handle of just this clip.
        QQuickItem *found = nullptr;
        walk(root, [&](QQuickItem *i) {
            if (!found && i->objectName() == name && i->isVisible())
                found = i;
        });
        return found;
    }
    // The visible items of that name inside root, in the order they stand.
    QList<QQuickItem *> children(QQuickItem *root, const QString &name) const
    {
        QList<QQuickItem *> found;
        walk(root, [&](QQuickItem *i) {
            if (i->objectName() == name && i->isVisible())
                found.append(i);
        });
        return found;
    }
    // The scene point at that time on a track's row, at the row's middle.
    QPoint onRow(int track, double seconds) const
    {
        // The row's x is time multiplied by the scale, counted from its left edge: 1.5 s at 100
        // pixels per second is x = 150. Without such a row a null point comes back, which is the
        // window's top left corner.
        QQuickItem *row = item(QStringLiteral("trackRow%1").arg(track));
        if (!row)
            return {};
        return row->mapToScene(QPointF(seconds * pxPerSecond(), row->height() / 2)).toPoint();
    }
    // The first video track (a title added later stands above it).
    int videoTrack() const
    {
        // The index is not fixed. While the video track is the only one it is 0, and a title track
        // above it moves it down by one, so the steps after the title ask for it here where the
        // earlier ones write 0.
        const QVariantList list = tracks();
        for (int t = 0; t < list.size(); ++t) {
            if (list.at(t).toMap().value(QStringLiteral("type")).toString() == QStringLiteral("video"))
                return t;
        }
        return -1;
    }
    // Clicks the video track's first clip and waits until it is selected; why not, or empty.
    QString selectFirstVideoClip() const
    {
        // Without a video track the index is -1, no clip item matches it, and the message about
        // the missing first clip covers that case too.
        const int video = videoTrack();
        QQuickItem *first = clipItem(video, 0);
        if (!first)
            return QStringLiteral("no first clip");
        click(first);
        // Both values are compared, since clip 0 exists on other tracks as well: with the title
        // selected, selectedClip can already be 0.
        if (!waitFor([&] { return state("selectedClip").toInt() == 0 && state("selectedTrack").toInt() == video; }))
            return QStringLiteral("a click did not select the first clip");
        return {};
    }
    // The first title on the timeline, as (track, clip); (-1, -1) without one.
    QPair<int, int> titleAt() const
    {
        // The search goes through tracks and then clips in list order and stops at the first clip
        // of kind "text". Callers test the first number for being negative before they use the
        // pair.
        const QVariantList list = tracks();
        for (int t = 0; t < list.size(); ++t) {
            const QVariantList clips = list.at(t).toMap().value(QStringLiteral("clips")).toList();
            for (int c = 0; c < clips.size(); ++c) {
                if (clips.at(c).toMap().value(QStringLiteral("kind")).toString() == QStringLiteral("text"))
                    return {t, c};
            }
        }
        return {-1, -1};
    }
    QVariantMap clip(int track, int index) const
    {
        // value() gives an empty variant for an index outside the list, -1 included, so this
        // yields an empty map and no assertion. Waits can therefore ask for a clip that is not
        // there yet, or is gone for a moment, and simply see empty fields.
        const QVariantList list = tracks().value(track).toMap().value(QStringLiteral("clips")).toList();
        return list.value(index).toMap();
    }

    // A press on the item, a move past the drag threshold that starts its platform drag, and the
    // pointer taken along the path to the drop by a timer (the drag runs its own event loop), released
    // once `ready` holds there. False when the steps did not run.
    bool platformDrag(QQuickItem *from, const QList<QPoint> &path, const std::function<bool()> &ready)
    {
        // The progress of one drag: the next point of the path, how many ticks were spent waiting
        // for the target, and whether the button was released.
        struct Steps {
            int next = 0;
            int waited = 0;
            bool done = false;
        };
        // Shared and not local to the stack, because a tick that is still pending can fire after
        // this method has returned on its timeout.
        auto steps = std::make_shared<Steps>();
        auto tick = std::make_shared<std::function<void()>>();
        // The function stored in tick holds arm, and arm holds this pointer. A strong pointer here
        // would close a cycle that is never freed. With the weak one the function dies when the
        // method returns, and a tick that fires later finds nothing to run.
        const std::weak_ptr<std::function<void()>> next = tick;
        const auto arm = [next] {
            // One single shot per step, 30 ms apart, which leaves the event loop time to deliver
            // each move and the target time to react before the next one.
            QTimer::singleShot(30, qApp, [next] {
                if (const auto step = next.lock())
                    (*step)();
            });
        };
        // A local copy, so that the closure below captures the window's pointer and not the
        // session object itself.
        QQuickWindow *window = m_window;
        *tick = [=] {
            if (steps->done)
                return;
            // The next step is armed before this one acts: the move that starts the platform drag
            // runs the drag's own event loop inside this call (a repeating timer would not fire
            // again while its handler runs), and that loop must still get the steps that follow.
            arm();
            // One point of the path per tick. The post-increment advances the index as the
            // argument is evaluated, before the move is sent, so a tick that runs inside that move
            // goes on with the following point.
            if (steps->next < path.size()) {
                QTest::mouseMove(window, path.at(steps->next++));
                return;
            }
            // At the end of the path the pointer waits for the target, for at most 200 ticks,
            // about 6 s. The offset alternates between 1 and 0 pixels so that each tick is a real
            // move. After that the button is released anyway: the method may return true without
            // `ready` having held, and the caller's own check of the project finds it.
            if (!ready() && steps->waited++ < 200) {
                QTest::mouseMove(window, path.last() + QPoint(steps->waited % 2, 0));
                return;
            }
            // Set before the release, because one more tick is already armed and the release may
            // run further code. That tick then sees the flag and leaves.
            steps->done = true;
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, path.last());
        };
        // Armed before the press, since one of the moves below can start the drag and not return
        // until the drop. A timer set after them would come too late to carry the pointer.
        arm();
        // Pressed in the middle of the width and at most 20 pixels from the top: an item 12 pixels
        // high is pressed at 6, one 100 pixels high at 20.
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, std::min(20.0, from->height() / 2))).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, start);
        for (int d = 5; d <= 40; d += 5)
            QTest::mouseMove(m_window, start + QPoint(d, 0));
        // The 20 s leave room for the path plus the 6 s of waiting. False means that the release
        // was not reached, for instance because no tick could run.
        return waitFor([&] { return steps->done; }, 20000);
    }

    // A pointer drag within the window, in steps.
    void pointerDrag(QPoint from, QPoint to) const
    {
        // For items that follow the mouse themselves, such as handles and dividers. No platform
        // drag starts, so the calls return at once. The ten steps are even, 10 pixels each for a
        // distance of 100, and the last one lies exactly on the target, so the release adds no
        // further movement.
        QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(m_window, from + (to - from) * i / 10);
        QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, to);
    }

    int projectFps() const
    {
        // projectFps is a method of the editor and not a property, so state() cannot read it. The
        // value stays 0 without an editor or when the call fails, and the export step skips its
        // check of the rate in that case.
        int fps = 0;
        if (m_editor)
            QMetaObject::invokeMethod(m_editor, "projectFps", Q_RETURN_ARG(int, fps));
        return fps;
    }

    QImage grab() const { return m_window->grabWindow(); }
    void shot(const QString &name) const
    {
        // Creating a folder that already exists counts as success, so each picture can ask for it.
        // A picture of the same name is overwritten.
        QDir().mkpath(m_outputDir);
        grab().save(QDir(m_outputDir).filePath(name + QStringLiteral(".png")));
    }

    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kStepTimeoutMs) const
    {
        // Handles events between the checks, so the program goes on running while a step waits.
        // The condition runs once or many times and should look items up anew each time, because a
        // panel may replace them in between. One that also acts, as the click on the Text tab
        // does, must bear being repeated.
        return QTest::qWaitFor(condition, timeoutMs);
    }
    // Waits until the preview shows the frame at the playhead: the engine holds it, the preview's
    // item draws it and the window has drawn a frame since. False when it did not come.
    bool waitForPreviewFrame()
    {
        // Read again at each call and not kept from the constructor, as the texture id below is
        // compared with the engine's current one.
        auto *engine = qobject_cast<PlaybackEngine *>(state("playback").value<QObject *>());
        if (!engine || !m_preview)
            return false;
        const bool shown = waitFor([&] {
            QQuickItem *preview = item(QStringLiteral("previewItem"));
            // Two conditions in one check: the watch reports the engine's frame as settled, and
            // the item draws that very texture. With the first alone, the item could still be
            // showing the texture of the frame before.
            return m_preview->settled() && preview && preview->property("textureId").toInt() == engine->previewTextureId();
        });
        if (!shown)
            return false;
        // An idle Qt Quick scene draws no new frame. The update asks for one, so the wait that
        // follows has a frame to see even when nothing else in the window changes.
        m_window->update();
        return m_frames.waitForFrame(m_window->contentItem(), kStepTimeoutMs);
    }
    // Waits until the window shows the same picture two frames in a row: nothing moves any more.
    bool waitForStill() { return m_frames.waitForStill(m_window->contentItem(), kStepTimeoutMs); }

private:
    static void walk(QQuickItem *root, const std::function<void(QQuickItem *)> &visit)
    {
        // Visits a parent before its children and goes into hidden items as well. Visitors need no
        // check of the parents: isVisible() is already false for an item whose parent is hidden. A
        // null root is simply no visit.
        if (!root)
            return;
        visit(root);
        for (QQuickItem *child : root->childItems())
            walk(child, visit);
    }

    QQmlApplicationEngine &m_engine;
    QQuickWindow *m_window;
    QString m_outputDir;
    QString m_workDir;
    // Owns the small QML object through which the editor singleton was read.
    std::unique_ptr<QObject> m_reader;
    // Not owned here: the singleton belongs to the engine. Null means that the session cannot run,
    // and drive() stops in that case.
    QObject *m_editor = nullptr;
    tovel::test::QuickTestSupport m_frames{QString()};
    // Empty when there was no playback engine at construction; waitForPreviewFrame() tests for
    // that before it uses it.
    std::unique_ptr<tovel::test::PreviewFrameWatch> m_preview;
};

// The mean absolute difference of two pictures over a 16 x 9 grid of their averages, 0 to 255: the
// colour fields of the picture count, not a moving detail a frame apart.
double pictureDifference(const QImage &a, const QImage &b)
{
    constexpr int kW = 16;
    constexpr int kH = 9;
    // Both pictures go to the same format, without alpha, and to the same small size. The aspect
    // ratio is ignored, so pictures of different sizes can be compared as long as they show the
    // same area, as with the preview and an exported frame. Smooth scaling makes each pixel an
    // average of its part of the picture.
    const QImage sa = a.convertToFormat(QImage::Format_RGB32).scaled(kW, kH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage sb = b.convertToFormat(QImage::Format_RGB32).scaled(kW, kH, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double sum = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const QRgb p = sa.pixel(x, y);
            const QRgb q = sb.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // The grid has 16 x 9 = 144 cells with three channels each, 432 values. If red differs by 30
    // in every cell and the other channels agree, the result is 144 * 30 / 432 = 10.
    return sum / (kW * kH * 3.0);
}

// The clips of a track list as their kind, place and source, for comparing two projects.
QJsonArray clipSummary(const QVariantList &tracks)
{
    QJsonArray out;
    for (const QVariant &t : tracks) {
        for (const QVariant &c : t.toMap().value(QStringLiteral("clips")).toList()) {
            const QVariantMap clip = c.toMap();
            QJsonObject o;
            // A value the clip does not have is still entered under its key, as null, so it
            // compares equal on both sides. Effects, keyframes and text are not part of this
            // summary. QJsonObject keeps its keys sorted, so equal content also gives equal bytes
            // once written out, which the comparisons rely on.
            for (const char *key : {"id", "name", "kind", "start", "duration", "inPoint", "outPoint", "path"})
                o.insert(QLatin1String(key), QJsonValue::fromVariant(clip.value(QLatin1String(key))));
            out.append(o);
        }
    }
    return out;
}

// The transitions of a track list as their kind and window, for comparing two projects.
QJsonArray transitionSummary(const QVariantList &tracks)
{
    QJsonArray out;
    for (const QVariant &t : tracks) {
        for (const QVariant &transition : t.toMap().value(QStringLiteral("transitions")).toList()) {
            const QVariantMap map = transition.toMap();
            QJsonObject o;
            // The ids of the joined clips are left out; the place in time and the kind are what is
            // compared.
            for (const char *key : {"kind", "start", "end"})
                o.insert(QLatin1String(key), QJsonValue::fromVariant(map.value(QLatin1String(key))));
            out.append(o);
        }
    }
    return out;
}

// Runs ffprobe from the search path and returns its JSON. The call blocks for up to a minute. If
// the tool does not start, the text is empty, the caller's parsing gives an empty object, and the
// export step fails at its check of the streams.
QString probe(const QString &file, const QString &entries)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                             entries, QStringLiteral("-of"), QStringLiteral("json"), file});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput());
}

// Lets ffmpeg write the one frame at that time to the given PNG and loads it. With -ss before -i,
// ffmpeg seeks in the input first and does not decode the file from its start; -y keeps it from
// asking about an existing file. A null image means that no readable picture was written.
QImage decodedFrame(const QString &file, double seconds, const QString &png)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                           QStringLiteral("-ss"), QString::number(seconds, 'f', 3), QStringLiteral("-i"),
                                           file, QStringLiteral("-frames:v"), QStringLiteral("1"), png});
    ffmpeg.waitForFinished(60000);
    return QImage(png);
}

// One entry of the session. The steps build on each other: each finds the project, the selection
// and the open tab as the one before left them, so their order in the list is part of the test.
struct Step {
    QString name;
    QString skippedBecause; // empty: the step runs
    std::function<QString(Session &)> run; // the failure, or empty
};

// Only builds the list; nothing runs until drive() calls each step. The closures copy the media
// paths they need, because they outlive this call.
QList<Step> steps(const QString &video1, const QString &video2, const QString &picture)
{
    QList<Step> list;
    // Carries what the save step recorded to the step that reopens the project. Both closures hold
    // the shared pointer, which keeps the map alive after this function has returned.
    auto state = std::make_shared<QVariantMap>();

    list.append({QStringLiteral("answer the first-launch prompts"), {}, [](Session &s) -> QString {
        if (!s.waitFor([&] { return s.openPopup(QStringLiteral("layoutChooserDialog")) != nullptr; }))
            return QStringLiteral("the layout chooser did not open at the first launch");
        s.key(Qt::Key_Escape);
        // Lets the events of the key press be handled. If Escape had begun to close the dialog,
        // its "opened" would already be false here even while it still fades out, so no longer
        // wait is needed.
        QTest::qWait(0);
        if (!s.openPopup(QStringLiteral("layoutChooserDialog")))
            return QStringLiteral("Escape closed the first-launch layout chooser");
        QQuickItem *accept = s.item(QStringLiteral("dialogAccept"));
        if (!accept)
            return QStringLiteral("the layout chooser has no Continue button");
        s.click(accept);
        if (!s.waitFor([&] { return s.state("projectLayoutChosen").toBool(); }))
            return QStringLiteral("Continue did not set the canvas layout");
        // The next step clicks in the window under this dialog, so the closing transition must be
        // over as well.
        if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("layoutChooserDialog")); }))
            return QStringLiteral("the layout chooser stayed on the screen");
        return {};
    }});

    list.append({QStringLiteral("import two clips and a picture"), {}, [=](Session &s) -> QString {
        QQuickItem *import = s.item(QStringLiteral("importButton"));
        if (!import)
            return QStringLiteral("the media tab has no Import button");
        // The three files lie in one folder, where main() copied them. The folder of the first is
        // therefore enough, and the names are given without a path. The answer is armed before the
        // click that opens the dialog.
        s.answerFileDialog(QFileInfo(video1).absolutePath(),
                           {QFileInfo(video1).fileName(), QFileInfo(video2).fileName(), QFileInfo(picture).fileName()});
        s.click(import);
        if (!s.waitFor([&] { return s.items(QStringLiteral("mediaCard")).size() == 3; }))
            return QStringLiteral("the library shows %1 cards, not 3").arg(s.items(QStringLiteral("mediaCard")).size());
        // As a person would, wait until the video cards show their lengths before dragging them.
        const auto read = [&] {
            // The cards are fetched anew in each round. Two things must hold: no card is still
            // reading its file, and each video card has a length. A picture is not asked for one.
            for (QQuickItem *card : s.items(QStringLiteral("mediaCard"))) {
                if (card->property("reading").toBool())
                    return false;
                if (card->property("kind").toString() == QLatin1String("video")
                    && card->property("duration").toString().isEmpty())
                    return false;
            }
            return true;
        };
        if (!s.waitFor(read))
            return QStringLiteral("the cards still read their files");
        return {};
    }});

    list.append({QStringLiteral("drag a clip from the library to the timeline and a second after it"), {},
                 [](Session &s) -> QString {
        const QList<QQuickItem *> cards = s.items(QStringLiteral("mediaCard"));
        QQuickItem *panel = s.item(QStringLiteral("timelinePanel"));
        if (cards.size() < 2 || !panel)
            return QStringLiteral("no cards or no timeline");
        // True while the panel names track 0 as the row a drop would go to. platformDrag() holds
        // the button until then, so the release does not come before the timeline has taken notice
        // of the pointer.
        const auto onFirstRow = [panel] { return panel->property("dropTrackIndex").toInt() == 0; };
        const QPoint at = s.onRow(0, 0.1);
        // The pointer comes in from 60 pixels above and 40 to the right, enters the row 10 pixels
        // beside the target and ends on it, so the timeline sees the drag arrive and move before
        // the drop.
        if (!s.platformDrag(cards.at(0), {at + QPoint(40, -60), at + QPoint(10, 0), at}, onFirstRow))
            return QStringLiteral("the first card's drag did not run");
        if (!s.waitFor([&] { return s.clipCount() == 1; }))
            return QStringLiteral("the first clip did not land on the timeline");
        const QVariantMap first = s.clip(0, 0);
        // The drop is made at 0.1 s. A clip that snaps to 0 passes, and so does one that stays
        // where it was dropped.
        if (std::abs(first.value(QStringLiteral("start")).toDouble()) > 0.15)
            return QStringLiteral("the first clip landed at %1 s, not at the start").arg(first.value(QStringLiteral("start")).toDouble());
        // Computed from where the clip really landed. If it runs from 0 to 3 s, the second one is
        // dropped at 3.1 s and may start between 2.85 and 3.15 s.
        const double end = first.value(QStringLiteral("start")).toDouble() + first.value(QStringLiteral("duration")).toDouble();
        const QPoint after = s.onRow(0, end + 0.1);
        // The cards are asked for again here, so this drag does not depend on items found before
        // the first drop changed the project.
        if (!s.platformDrag(s.items(QStringLiteral("mediaCard")).at(1), {after + QPoint(40, -60), after + QPoint(10, 0), after},
                            onFirstRow))
            return QStringLiteral("the second card's drag did not run");
        if (!s.waitFor([&] { return s.clipCount() == 2; }))
            return QStringLiteral("the second clip did not land on the timeline");
        const double second = s.clip(0, 1).value(QStringLiteral("start")).toDouble();
        if (std::abs(second - end) > 0.15)
            return QStringLiteral("the second clip starts at %1 s, not after the first (%2 s)").arg(second).arg(end);
        return {};
    }});

    list.append({QStringLiteral("trim the first clip's end and split the second with the blade"), {}, [](Session &s) -> QString {
        QQuickItem *first = s.clipItem(0, 0);
        if (!first)
            return QStringLiteral("no first clip on the timeline");
        // A clip shows its trim handles while it is selected.
        s.click(first);
        QQuickItem *handle = nullptr;
        // The condition assigns the handle and tests it in one go, so the pointer used below is
        // the one for which the wait succeeded. Being visible is not enough: the handle must also
        // be enabled to take the press.
        if (!s.waitFor([&] { return (handle = s.child(first, QStringLiteral("rightTrimMouse"))) && handle->isEnabled(); }))
            return QStringLiteral("the selected first clip shows no end handle");
        const double before = s.clip(0, 0).value(QStringLiteral("duration")).toDouble();
        // Grabbed at its inner side: over the joint with the next clip lies the transition region.
        const QPoint grab = handle->mapToScene(QPointF(2, handle->height() / 2)).toPoint();
        // The end follows the pointer: it is let go where the new end is to be.
        const double start = s.clip(0, 0).value(QStringLiteral("start")).toDouble();
        // A clip that starts at 0 and lasts 3 s is let go at 2.5 s. The height stays that of the
        // grab, so the drag is purely horizontal. The wait below allows 0.1 s for rounding to
        // pixels and frames.
        s.pointerDrag(grab, QPoint(s.onRow(0, start + before - 0.5).x(), grab.y()));
        if (!s.waitFor([&] { return std::abs(s.clip(0, 0).value(QStringLiteral("duration")).toDouble() - (before - 0.5)) < 0.1; }))
            return QStringLiteral("the first clip lasts %1 s after the trim, not %2 s")
                .arg(s.clip(0, 0).value(QStringLiteral("duration")).toDouble())
                .arg(before - 0.5);
        const QVariantMap second = s.clip(0, 1);
        // Taken from the second clip as it stands after the trim, so the cut lies 1.5 s inside it
        // wherever the trim has left it.
        const double cut = second.value(QStringLiteral("start")).toDouble() + 1.5;
        if (const QString failure = s.seek(cut); !failure.isEmpty())
            return failure;
        // B takes the blade and V returns to the pointer. The click between them goes to the
        // playhead's real place and not to the time asked for, so the cut can be compared with the
        // playhead below. Without the V, later clicks on clips would cut them.
        s.key(Qt::Key_B);
        s.click(s.onRow(0, s.state("playheadSeconds").toDouble()));
        s.key(Qt::Key_V);
        if (!s.waitFor([&] { return s.clipCount() == 3; }))
            return QStringLiteral("the blade click did not split the second clip");
        // The second clip was number 1; its halves are now 1 and 2, so the start of clip 2 is the
        // place of the cut.
        const double split = s.clip(0, 2).value(QStringLiteral("start")).toDouble();
        if (std::abs(split - s.state("playheadSeconds").toDouble()) > 0.05)
            return QStringLiteral("the blade split at %1 s, the playhead is at %2 s").arg(split).arg(s.state("playheadSeconds").toDouble());
        return {};
    }});
    list.append({QStringLiteral("add a title, type its text in the preview and pick a text preset"), {}, [](Session &s) -> QString {
        s.click(s.item(QStringLiteral("tab_text")));
        QQuickItem *add = nullptr;
        if (!s.waitFor([&] { return (add = s.item(QStringLiteral("addTextButton"))) != nullptr; }))
            return QStringLiteral("the text tab has no Add button");
        s.click(add);
        // An empty title lands on the preview ready to type.
        if (!s.waitFor([&] { return s.titleAt().first >= 0 && s.item(QStringLiteral("inlineEditor")) != nullptr; }))
            return QStringLiteral("no title opened for typing on the preview");
        // Asked for separately from the editor's presence: an editor that is visible but has no
        // focus yet would lose the first letters.
        if (!s.waitFor([&] {
                QQuickItem *editor = s.item(QStringLiteral("inlineEditor"));
                return editor && editor->hasActiveFocus();
            }))
            return QStringLiteral("the title's editor on the preview did not take the keys");
        // Typed one character at a time as key events to the window, so the text takes the way of
        // real typing. The characters are plain ASCII, which is what this form of keyClick takes.
        for (const char c : QByteArrayLiteral("Harbour walk"))
            QTest::keyClick(s.window(), c);
        QQuickItem *away = s.item(QStringLiteral("transformClickAway"));
        if (!away)
            return QStringLiteral("the title's editor has no place to click away to");
        // A point near the corner of the surface that lies around the title while it is edited.
        // The click there ends the edit, and the text is expected in the project only after it.
        s.click(away->mapToScene(QPointF(4, 4)).toPoint());
        // Finds the title again at each call and does not keep its place, so the waits below also
        // work while the edit is being stored. Without a title the map is empty.
        const auto title = [&] { const auto at = s.titleAt(); return s.clip(at.first, at.second); };
        if (!s.waitFor([&] { return title().value(QStringLiteral("textContent")).toString() == QStringLiteral("Harbour walk"); }))
            return QStringLiteral("the title reads \"%1\" after typing").arg(title().value(QStringLiteral("textContent")).toString());
        // The title selected on the timeline shows its text style in the properties panel.
        const auto at = s.titleAt();
        QQuickItem *titleItem = s.clipItem(at.first, at.second);
        if (!titleItem)
            return QStringLiteral("the title is not on the timeline");
        s.click(titleItem);
        // The panel lays its tabs out anew for the title; a click that lands while it does is lost,
        // so the tab is clicked until it shows as the active one, as a person would click again.
        if (!s.waitFor([&] {
                QQuickItem *textTab = s.item(QStringLiteral("tabButton_text"));
                if (!textTab)
                    return false;
                // The test for the active tab comes before the click, so a round that finds it
                // active ends without another click. A round that clicks returns false on purpose
                // and leaves the verdict to the next one.
                if (textTab->property("active").toBool())
                    return true;
                s.click(textTab);
                return false;
            }))
            return QStringLiteral("the properties panel has no Text tab for the title");
        QList<QQuickItem *> packs;
        if (!s.waitFor([&] { return !(packs = s.itemsNamedFrom(QStringLiteral("packCard_"))).isEmpty(); }))
            return QStringLiteral("the text inspector shows no text presets");
        // The second preset when there is one, else the only one; a single preset is enough for
        // the step.
        QQuickItem *pack = packs.size() > 1 ? packs.at(1) : packs.first();
        // The part of the object name after the prefix is the preset's id. The project must then
        // name exactly this id as the title's pack.
        const QString id = pack->objectName().mid(int(qstrlen("packCard_")));
        s.click(pack);
        if (!s.waitFor([&] { return title().value(QStringLiteral("textStyle")).toMap().value(QStringLiteral("packId")).toString() == id; }))
            return QStringLiteral("the preset %1 was not applied to the title").arg(id);
        if (!s.waitFor([&] { return pack->property("selected").toBool(); }, 5000))
            return QStringLiteral("the applied preset is not marked");
        return {};
    }});
    list.append({QStringLiteral("double-tap the title over the video on the preview, place the caret in its text, type and click away"), {}, [](Session &s) -> QString {
        const auto at = s.titleAt();
        if (at.first < 0)
            return QStringLiteral("no title");
        const int video = s.videoTrack();
        // The playhead where the title and a video clip both show.
        const double start = s.clip(at.first, at.second).value(QStringLiteral("start")).toDouble();
        // Set directly and not by a click on the ruler, so no input reaches the timeline here. The
        // point 0.2 s into the title is where its box, and a video's under it, are expected.
        s.editor()->setProperty("playheadSeconds", start + 0.2);
        QQuickItem *box = nullptr;
        // Boxes are named by track and clip: a title that is clip 0 of track 0 has the box
        // transformBox_0:0.
        const QString key = QStringLiteral("%1:%2").arg(at.first).arg(at.second);
        if (!s.waitFor([&] { return (box = s.item(QStringLiteral("transformBox_") + key)) != nullptr; }))
            return QStringLiteral("the title has no box on the preview");
        // The colon after the track number is part of the prefix. Without it, track 1 would also
        // match the boxes of track 10.
        if (!s.waitFor([&] { return !s.itemsNamedFrom(QStringLiteral("transformBox_%1:").arg(video)).isEmpty(); }))
            return QStringLiteral("no video under the title on the preview");
        const auto videoSelected = [&] { return s.state("selectedTrack").toInt() == video; };
        QTest::mouseDClick(s.window(), Qt::LeftButton, Qt::NoModifier, s.centre(box));
        QQuickItem *editor = nullptr;
        // Searched inside the title's own box, so an editor that opened anywhere else does not
        // count.
        if (!s.waitFor([&] { return (editor = s.child(box, QStringLiteral("inlineEditor"))) != nullptr && editor->hasActiveFocus(); }))
            return QStringLiteral("a double tap on the title did not open its editor");
        if (videoSelected())
            return QStringLiteral("the double tap on the title selected the video");
        const QString before = editor->property("text").toString();
        // A click at the end of the text places the caret there, and the edit stays open.
        QRectF end;
        // Asks the editor for the caret's rectangle behind the last character, in the editor's own
        // coordinates. For a text of 12 characters that is position 12.
        QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, end), Q_ARG(int, int(before.size())));
        // One pixel right of the caret and halfway up its height, mapped through the scene because
        // the editor may be scaled and moved on the canvas.
        s.click(editor->mapToScene(QPointF(end.x() + 1, end.y() + end.height() / 2)).toPoint());
        // Tested at once, without a wait: the click is delivered before the call returns. The
        // focus is tested too, because a click that ended the edit is as wrong here as a misplaced
        // caret.
        if (!editor->hasActiveFocus() || editor->property("cursorPosition").toInt() != before.size())
            return QStringLiteral("a click inside the title's text did not place the caret at its end");
        for (const char c : QByteArrayLiteral(" today"))
            QTest::keyClick(s.window(), c);
        s.themedShots(QStringLiteral("canvas-title-over-video-editing"));
        QQuickItem *away = s.item(QStringLiteral("transformClickAway"));
        if (!away)
            return QStringLiteral("the title's editor has no place to click away to");
        s.click(away->mapToScene(QPointF(4, 4)).toPoint());
        // The old text plus the typed part, in this order. It shows that the caret stood at the
        // end and that opening the editor did not replace the text.
        const QString wanted = before + QStringLiteral(" today");
        if (!s.waitFor([&] { return s.clip(at.first, at.second).value(QStringLiteral("textContent")).toString() == wanted; }))
            return QStringLiteral("the title reads \"%1\", not \"%2\"").arg(s.clip(at.first, at.second).value(QStringLiteral("textContent")).toString(), wanted);
        if (videoSelected())
            return QStringLiteral("the video was selected on the way");
        s.themedShots(QStringLiteral("canvas-title-over-video-selected"));
        // A tap on the video beside the title selects it, with its rotation grip in reach.
        QQuickItem *videoBox = nullptr;
        // The loop keeps the last match, which comes latest in the walk.
        for (QQuickItem *candidate : s.itemsNamedFrom(QStringLiteral("transformBox_%1:").arg(video)))
            videoBox = candidate;
        if (!videoBox)
            return QStringLiteral("no video box on the preview");
        // A quarter of the width in and nine tenths of the height down, a point of the video
        // chosen to lie beside the title. At the middle of the box the title could take the tap.
        s.click(videoBox->mapToScene(QPointF(videoBox->width() / 4, videoBox->height() * 0.9)).toPoint());
        QQuickItem *grip = nullptr;
        if (!s.waitFor([&] { return videoSelected() && (grip = s.child(videoBox, QStringLiteral("rotationGrip"))) != nullptr; }))
            return QStringLiteral("a tap on the video beside the title did not select it");
        s.themedShots(QStringLiteral("canvas-full-frame-rotation-grip"));
        return {};
    }});
    list.append({QStringLiteral("resize the title over the video by its bottom-right corner on the preview"), {},
                 [](Session &s) -> QString {
        const auto at = s.titleAt();
        if (at.first < 0)
            return QStringLiteral("no title");
        const int video = s.videoTrack();
        // Reads what the preview shows at the playhead and picks the entry of one track. The
        // playhead still stands where the step before put it, so both the title and the video have
        // one. A track without an entry gives an empty map.
        const auto row = [&](int track) {
            QVariantList rows;
            QMetaObject::invokeMethod(s.editor(), "previewClipsAtPlayhead", Q_RETURN_ARG(QVariantList, rows));
            for (const QVariant &r : rows) {
                if (r.toMap().value(QStringLiteral("track")).toInt() == track)
                    return r.toMap();
            }
            return QVariantMap();
        };
        QQuickItem *box = s.item(QStringLiteral("transformBox_%1:%2").arg(at.first).arg(at.second));
        if (!box)
            return QStringLiteral("the title has no box on the preview");
        // A tap on the title, which lies over the video, selects it and shows its corner squares.
        s.click(box);
        QQuickItem *corner = nullptr;
        if (!s.waitFor([&] { return (corner = s.child(box, QStringLiteral("cornerHandle3"))) != nullptr; }))
            return QStringLiteral("the selected title shows no bottom-right corner square");
        const QVariantMap before = row(at.first);
        const QVariantMap videoBefore = row(video);
        // The box's scale from the canvas to the screen, for each axis. The drag is given in
        // window pixels and the title's size in canvas units, so the distance is divided by these
        // below.
        const double sx = box->property("sx").toDouble();
        const double sy = box->property("sy").toDouble();
        const QPoint from = s.centre(corner);
        const QPoint by(-80, -24);
        s.pointerDrag(from, from + by);
        const auto value = [](const QVariantMap &m, const char *key) { return m.value(QLatin1String(key)).toDouble(); };
        // With sx = 0.5, a drag of 80 pixels to the left must make the title 160 units narrower,
        // and the tolerance of 1.5 pixels is 3 units. x and y are compared exactly, because the
        // opposite corner must not move at all when the bottom-right one is dragged.
        const auto resized = [&] {
            const QVariantMap now = row(at.first);
            return std::abs(value(now, "width") - (value(before, "width") + by.x() / sx)) <= 1.5 / sx
                && std::abs(value(now, "height") - (value(before, "height") + by.y() / sy)) <= 1.5 / sy
                && value(now, "x") == value(before, "x") && value(now, "y") == value(before, "y");
        };
        if (!s.waitFor(resized))
            return QStringLiteral("the corner drag left the title at %1,%2 %3x%4 (from %5,%6 %7x%8)")
                .arg(value(row(at.first), "x")).arg(value(row(at.first), "y"))
                .arg(value(row(at.first), "width")).arg(value(row(at.first), "height"))
                .arg(value(before, "x")).arg(value(before, "y")).arg(value(before, "width")).arg(value(before, "height"));
        // Compares the whole entry of the video and not just its size, so any change to the clip
        // under the title is noticed.
        if (row(video) != videoBefore)
            return QStringLiteral("the corner drag changed the video under the title");
        if (s.state("selectedTrack").toInt() != at.first)
            return QStringLiteral("the corner drag selected another clip");
        s.themedShots(QStringLiteral("canvas-title-resized-by-its-corner"));
        // One step: Undo puts the title back, Redo resizes it again.
        s.key(Qt::Key_Z, Qt::ControlModifier);
        // The whole entry must equal the one before the drag. The drag sent ten moves, so this
        // also shows that they were stored as one undo step and not as several.
        if (!s.waitFor([&] { return row(at.first) == before; }))
            return QStringLiteral("one undo did not put the title's box back");
        s.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        if (!s.waitFor(resized))
            return QStringLiteral("redo did not resize the title again");
        return {};
    }});
    list.append({QStringLiteral("add a crossfade between the clips from the transitions browser"), {}, [](Session &s) -> QString {
        QQuickItem *tab = s.item(QStringLiteral("tab_transitions"));
        if (!tab)
            return QStringLiteral("no transitions tab");
        s.click(tab);
        // The shipped dip to black, in the browser's first category.
        QQuickItem *card = nullptr;
        const auto dipCard = [&] {
            for (QQuickItem *c : s.items(QStringLiteral("transitionCard"))) {
                if (c->property("label").toString() == QLatin1String("Dip to Black"))
                    return c;
            }
            // The cast gives the lambda the same return type on both paths; a plain nullptr would
            // be a type of its own and would not compile.
            return static_cast<QQuickItem *>(nullptr);
        };
        if (!s.waitFor([&] { return (card = dipCard()) != nullptr; }))
            return QStringLiteral("the transitions browser shows no Dip to Black card");
        // The joint of the split clip's halves.
        QQuickItem *region = s.item(QStringLiteral("transitionRegion1"));
        QQuickItem *drop = region ? s.child(region, QStringLiteral("transitionDrop")) : nullptr;
        if (!drop)
            return QStringLiteral("no transition region at the split");
        const QPoint at = s.centre(region);
        // containsDrag belongs to the drop area and is true while a drag hovers over it. The
        // button is released only after that, or when the drag's waiting has run out.
        if (!s.platformDrag(card, {at + QPoint(-40, -40), at + QPoint(-3, 0), at}, [drop] { return drop->property("containsDrag").toBool(); }))
            return QStringLiteral("the transition card's drag did not run");
        const auto transitions = [&] { return s.tracks().value(s.videoTrack()).toMap().value(QStringLiteral("transitions")).toList(); };
        if (!s.waitFor([&] { return transitions().size() == 1; }))
            return QStringLiteral("no transition was added");
        const double duration = transitions().first().toMap().value(QStringLiteral("duration")).toDouble();
        // The length a dropped transition is expected to get by itself, since nothing in the step
        // sets one. The step before the export relies on the window's two ends lying around the
        // joint.
        if (std::abs(duration - 0.5) > 1e-3)
            return QStringLiteral("the transition lasts %1 s, not 0.5 s").arg(duration);
        const QString kind = transitions().first().toMap().value(QStringLiteral("kind")).toString();
        if (kind != QLatin1String("dip_to_black"))
            return QStringLiteral("the joint got %1, not the shipped dip to black").arg(kind);
        return {};
    }});

    list.append({QStringLiteral("split the clip before the dip to black with S: the transition stays on its joint"), {},
                 [](Session &s) -> QString {
        const int video = s.videoTrack();
        const auto transitions = [&] { return s.tracks().value(video).toMap().value(QStringLiteral("transitions")).toList(); };
        if (transitions().size() != 1)
            return QStringLiteral("the video track has %1 transitions, not 1").arg(transitions().size());
        const QVariantMap before = transitions().first().toMap();
        const double start = before.value(QStringLiteral("start")).toDouble();
        const double end = before.value(QStringLiteral("end")).toDouble();
        // The transition is taken to lie evenly around the joint: a window from 4.25 to 4.75 s
        // gives a joint at 4.5 s.
        const double joint = (start + end) / 2;
        // The clip that ends at the joint, cut 0.3 s before the transition (and far enough from the
        // place half a second into it that the export's check seeks to).
        const QVariantList clips = s.tracks().value(video).toMap().value(QStringLiteral("clips")).toList();
        // Starts at -1 as the mark for "not found", which no clip's start can be.
        double leftStart = -1;
        for (const QVariant &c : clips) {
            const QVariantMap clip = c.toMap();
            const double clipStart = clip.value(QStringLiteral("start")).toDouble();
            if (std::abs(clipStart + clip.value(QStringLiteral("duration")).toDouble() - joint) < 1e-3)
                leftStart = clipStart;
        }
        // At least a second must lie before the transition. The cut comes 0.3 s before it, so the
        // left part keeps 0.7 s or more.
        if (leftStart < 0 || start - leftStart < 1.0)
            return QStringLiteral("no clip long enough ends at the joint at %1 s").arg(joint);
        QQuickItem *viewport = s.item(QStringLiteral("previewViewportOuter"));
        if (!viewport)
            return QStringLiteral("no preview");
        const QRect area = viewport->mapRectToScene(QRectF(0, 0, viewport->width(), viewport->height())).toRect();
        // Used once before and once after the split, so both pictures are taken in the same way.
        // It returns the failure and writes the picture only on success. The wait stands between
        // the seek and the grab, because otherwise the grab could show the frame of the old
        // playhead.
        const auto pictureAtJoint = [&](QImage *picture) -> QString {
            if (const QString failure = s.seek(joint); !failure.isEmpty())
                return failure;
            if (!s.waitForPreviewFrame())
                return QStringLiteral("the preview did not show the frame at the joint");
            *picture = s.grab().copy(area);
            return {};
        };
        QImage was;
        if (const QString failure = pictureAtJoint(&was); !failure.isEmpty())
            return failure;
        const int count = s.clipCount();
        if (const QString failure = s.seek(start - 0.3); !failure.isEmpty())
            return failure;
        // The playhead's real position and not the time asked for, because the new clip's start is
        // compared with it to within a millisecond below.
        const double cut = s.state("playheadSeconds").toDouble();
        s.key(Qt::Key_S);
        if (!s.waitFor([&] { return s.clipCount() == count + 1; }))
            return QStringLiteral("S did not split the clip under the playhead");
        if (transitions().size() != 1)
            return QStringLiteral("the split left %1 transitions on the track").arg(transitions().size());
        const QVariantMap after = transitions().first().toMap();
        // Kind, start and end must be the same as before. The split changes which clip lies left
        // of the joint but not the joint itself.
        if (after.value(QStringLiteral("kind")) != before.value(QStringLiteral("kind"))
            || std::abs(after.value(QStringLiteral("start")).toDouble() - start) > 1e-6
            || std::abs(after.value(QStringLiteral("end")).toDouble() - end) > 1e-6)
            return QStringLiteral("the transition is %1 over %2-%3 s after the split, not %4 over %5-%6 s")
                .arg(after.value(QStringLiteral("kind")).toString()).arg(after.value(QStringLiteral("start")).toDouble())
                .arg(after.value(QStringLiteral("end")).toDouble()).arg(before.value(QStringLiteral("kind")).toString())
                .arg(start).arg(end);
        QString leaving;
        // The new right part is recognised by its start, which is the cut. The transition must
        // leave this part: the left one keeps ending 0.3 s before the window and no longer touches
        // the joint.
        for (const QVariant &c : s.tracks().value(video).toMap().value(QStringLiteral("clips")).toList()) {
            if (std::abs(c.toMap().value(QStringLiteral("start")).toDouble() - cut) < 1e-3)
                leaving = c.toMap().value(QStringLiteral("id")).toString();
        }
        if (leaving.isEmpty() || after.value(QStringLiteral("fromClipId")).toString() != leaving)
            return QStringLiteral("the transition does not leave the part that now ends at the joint");
        QImage now;
        if (const QString failure = pictureAtJoint(&now); !failure.isEmpty())
            return failure;
        // Both pictures show the same time and the split should not change it, so the limit is
        // tight: an average of 2 steps out of 255.
        if (const double difference = pictureDifference(was, now); difference > 2.0)
            return QStringLiteral("the preview at the joint changed by %1 of 255 with the split").arg(difference);
        return {};
    }});
    list.append({QStringLiteral("add a video effect to a clip and an audio effect to its sound"), {}, [](Session &s) -> QString {
        const int video = s.videoTrack();
        if (const QString failure = s.selectFirstVideoClip(); !failure.isEmpty())
            return failure;
        // Counts one of the first video clip's lists by its key, read anew at each call. The count
        // before each click is the base, so the step does not require the clip to start without
        // effects.
        const auto countOf = [&](const char *key) { return s.clip(video, 0).value(QLatin1String(key)).toList().size(); };
        const qsizetype effects = countOf("effects");
        s.click(s.item(QStringLiteral("tab_effects")));
        // The shipped block glitch, in the browser's first category.
        QQuickItem *card = nullptr;
        const auto glitchCard = [&] {
            for (QQuickItem *c : s.items(QStringLiteral("effectCard"))) {
                if (c->property("label").toString() == QLatin1String("Block Glitch"))
                    return c;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        if (!s.waitFor([&] { return (card = glitchCard()) != nullptr; })) {
            // The labels that are there go into the message, so the failure tells an empty browser
            // from one that shows another category.
            QStringList labels;
            for (QQuickItem *c : s.items(QStringLiteral("effectCard")))
                labels << c->property("label").toString();
            return QStringLiteral("the effects browser shows no Block Glitch card, but: %1").arg(labels.join(QStringLiteral(", ")));
        }
        s.click(card);
        if (!s.waitFor([&] { return countOf("effects") == effects + 1; }))
            return QStringLiteral("a click on an effect card added no effect to the selected clip");
        // The new effect is looked for at the end of the list. Its catalogue id is compared as
        // well as the label, so a card that adds a different effect is noticed.
        const QString effectId = s.clip(video, 0).value(QStringLiteral("effects")).toList().last().toMap().value(QStringLiteral("catalogId")).toString();
        if (effectId != QLatin1String("glitch_blocks"))
            return QStringLiteral("the clip got %1, not the shipped block glitch").arg(effectId);
        const qsizetype audioEffects = countOf("audioEffects");
        s.click(s.item(QStringLiteral("tab_sounds")));
        // The shipped echo, in the browser's space category.
        QQuickItem *space = nullptr;
        if (!s.waitFor([&] { return (space = s.item(QStringLiteral("audioEffectChip_space"))) != nullptr; }))
            return QStringLiteral("the audio effects browser has no Space category");
        s.click(space);
        // Cleared because it still points to the video effect's card from above.
        card = nullptr;
        const auto echoCard = [&] {
            for (QQuickItem *c : s.items(QStringLiteral("audioEffectCard"))) {
                if (c->property("label").toString() == QLatin1String("Echo"))
                    return c;
            }
            return static_cast<QQuickItem *>(nullptr);
        };
        if (!s.waitFor([&] { return (card = echoCard()) != nullptr; }))
            return QStringLiteral("the audio effects browser shows no Echo card");
        s.click(card);
        if (!s.waitFor([&] { return countOf("audioEffects") == audioEffects + 1; }))
            return QStringLiteral("a click on an audio effect card added nothing to the clip's sound");
        const QVariantMap added = s.clip(video, 0).value(QStringLiteral("audioEffects")).toList().last().toMap();
        // The right id alone is not enough: an entry can name its effect and still be flagged as
        // missing, which counts as a failure here.
        if (added.value(QStringLiteral("catalogId")).toString() != QLatin1String("echo") || added.value(QStringLiteral("missing")).toBool())
            return QStringLiteral("the clip's sound got %1, not the shipped echo").arg(added.value(QStringLiteral("catalogId")).toString());
        // Leaves the media tab open, as the steps at the start of the session had it.
        s.click(s.item(QStringLiteral("tab_media")));
        return {};
    }});
    list.append({QStringLiteral("look through the shipped audio effects in dark and light mode"), {}, [](Session &s) -> QString {
        s.click(s.item(QStringLiteral("tab_sounds")));
        QQuickItem *toggle = s.item(QStringLiteral("themeToggle"));
        if (!toggle)
            return QStringLiteral("the header has no light and dark switch");
        const QStringList categories{QStringLiteral("voice"), QStringLiteral("transmission"), QStringLiteral("texture"),
                                     QStringLiteral("space")};
        // The first round takes the theme as the window has it, and the click on the switch at the
        // end of each round changes it for the next. Two rounds mean two clicks, so the theme ends
        // as it began.
        for (const QString &mode : {QStringLiteral("dark"), QStringLiteral("light")}) {
            for (const QString &category : categories) {
                QQuickItem *chip = nullptr;
                if (!s.waitFor([&] { return (chip = s.item(QStringLiteral("audioEffectChip_") + category)) != nullptr; }))
                    return QStringLiteral("the audio effects browser has no %1 category").arg(category);
                s.click(chip);
                // Both parts are needed: cards of the category shown before may still be there
                // when the chip is clicked, and the chip may be marked before its own cards have
                // come.
                if (!s.waitFor([&] { return chip->property("selected").toBool() && !s.items(QStringLiteral("audioEffectCard")).isEmpty(); }))
                    return QStringLiteral("the %1 category of the audio effects shows no card").arg(category);
                s.shot(QStringLiteral("audio-effects-%1-%2").arg(category, mode));
            }
            // Extras in a build without a store: one statement that downloads are not part of it.
            s.click(s.item(QStringLiteral("extrasButton")));
            QObject *extras = nullptr;
            if (!s.waitFor([&] { return (extras = s.openPopup(QStringLiteral("addonManagerDialog"))) != nullptr; }))
                return QStringLiteral("Get extras opened no dialog");
            // Only a build without a store is held to the text below. In any other build the
            // dialog just has to open, be pictured and close.
            if (extras->property("storeMissing").toBool()) {
                QQuickItem *empty = nullptr;
                if (!s.waitFor([&] { return (empty = s.item(QStringLiteral("addonEmptyState"))) != nullptr; }))
                    return QStringLiteral("the Extras dialog of a build without a store shows no empty state");
                if (empty->property("title").toString() != QStringLiteral("Downloads aren’t available in this version")
                    || !empty->property("actionText").toString().isEmpty() || s.item(QStringLiteral("addonStatusLine")))
                    return QStringLiteral("the Extras dialog says \"%1\" with the action \"%2\"")
                        .arg(empty->property("title").toString(), empty->property("actionText").toString());
            }
            s.shot(QStringLiteral("extras-%1").arg(mode));
            s.key(Qt::Key_Escape);
            // The wait for the dialog to leave the screen matters here, since the theme switch
            // clicked next lies under it.
            if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("addonManagerDialog")); }))
                return QStringLiteral("Escape did not close the Extras dialog");
            s.click(toggle);
        }
        s.click(s.item(QStringLiteral("tab_media")));
        return {};
    }});
    list.append({QStringLiteral("see where the noise removal's files go"), {}, [](Session &s) -> QString {
        if (const QString failure = s.selectFirstVideoClip(); !failure.isEmpty())
            return failure;
        s.click(s.item(QStringLiteral("tabButton_audio")));
        QQuickItem *guide = nullptr;
        // Three outcomes are accepted: the folder guide, the download button or the tool itself.
        // Which one comes depends on the build and on the models found. The guide is assigned anew
        // in each round, so after the wait it is null when one of the others ended it.
        const bool offered = s.waitFor([&] {
            guide = s.item(QStringLiteral("denoiseFolderGuide"));
            return guide || s.item(QStringLiteral("denoiseInstallButton")) || s.item(QStringLiteral("removeNoiseButton"));
        });
        if (!offered)
            return QStringLiteral("the audio page offers no noise removal");
        // A build with a store offers the download, and a found model the tool: nothing to tell then.
        if (!guide)
            return {};
        if (s.item(QStringLiteral("denoiseInstallButton")))
            return QStringLiteral("a build without a store offers a download");
        QVariantMap search;
        // The editor is asked for the folders it searches for the guide's own kind of model, so
        // the shown list is compared with the program's and not with paths written down here.
        QMetaObject::invokeMethod(s.editor(), "aiModelFolders", Q_RETURN_ARG(QVariantMap, search),
                                  Q_ARG(QString, guide->property("kind").toString()));
        QStringList shown;
        for (QQuickItem *path : s.children(guide, QStringLiteral("folderGuidePath")))
            shown << path->property("text").toString();
        // The user's folder first, then the others in the order they are searched.
        const QString user = search.value(QStringLiteral("userFolder")).toString();
        // With the folders A, U, B and U as the user's folder, the expected order is U, A, B.
        // removeAll() comes first so that the user's folder does not stand in the list twice.
        QStringList expected = search.value(QStringLiteral("folders")).toStringList();
        expected.removeAll(user);
        expected.prepend(user);
        if (shown.isEmpty() || shown != expected)
            return QStringLiteral("the guide names %1, the program searches %2")
                .arg(shown.join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
        s.themedShots(QStringLiteral("noise-removal-folders"));
        return {};
    }});
    list.append({QStringLiteral("narrow the preview by its divider and play in Quality mode from the toolbar's overflow"), {},
                 [](Session &s) -> QString {
        QQuickItem *assets = s.item(QStringLiteral("assetsPanel"));
        QQuickItem *preview = s.item(QStringLiteral("previewPanel"));
        QQuickItem *split = s.item(QStringLiteral("innerSplit"));
        QObject *engine = s.state("playback").value<QObject *>();
        if (!assets || !preview || !split || !engine)
            return QStringLiteral("no preview beside the assets panel");
        // The middle between the right edge of the assets panel and the left edge of the preview,
        // where the divider lies. It is computed at each call, because the divider moves during
        // the step.
        const auto handle = [&] {
            const QPointF right = assets->mapToScene(QPointF(assets->width(), assets->height() / 2));
            return QPoint(int((right.x() + preview->mapToScene(QPointF(0, 0)).x()) / 2), int(right.y()));
        };
        const double wide = preview->width();
        // The smaller of 320 pixels and 30 % of the split: a split of 1000 pixels gives 300, one
        // of 1200 gives 320.
        const double least = std::min(320.0, 0.3 * split->width());
        QPoint from = handle();
        // The pointer is moved onto the divider before the press, so that it is hovered first, as
        // with a real mouse.
        QTest::mouseMove(s.window(), from);
        // Dragged right by a whole window's width, far past the limit. What is tested is that the
        // preview stops at its least width and not that it follows the pointer.
        s.pointerDrag(from, from + QPoint(s.window()->width(), 0));
        if (!s.waitFor([&] { return std::abs(preview->width() - least) < 1.0; }, 5000))
            return QStringLiteral("the preview narrowed to %1, not its least width %2").arg(preview->width()).arg(least);
        QQuickItem *more = nullptr;
        if (!s.waitFor([&] { return (more = s.item(QStringLiteral("previewMoreButton"))) != nullptr; }, 5000))
            return QStringLiteral("the narrow toolbar offers no overflow");
        // The mode chooser in the bar where it has room, else in the overflow.
        QQuickItem *mode = s.item(QStringLiteral("previewModeBox"));
        // Whether the chooser has room in the bar depends on the width, so both places are
        // accepted and the rest of the step works on whichever was found.
        if (!mode) {
            s.click(more);
            if (!s.waitFor([&] { return (mode = s.item(QStringLiteral("overflowModeBox"))) != nullptr; }, 5000))
                return QStringLiteral("the overflow holds no playback mode");
        }
        s.themedShots(QStringLiteral("preview-narrow-overflow"));
        // Opened by a click, the next entry chosen with the keys.
        s.click(mode);
        // The list is the chooser's own pop-up, reached through its property. The keys below must
        // wait until it is open, or they would go to the closed box.
        if (!s.waitFor([&] { return mode->property("popup").value<QObject *>()->property("opened").toBool(); }, 5000))
            return QStringLiteral("the mode list does not open");
        s.themedShots(QStringLiteral("preview-narrow-mode-list"));
        // One entry down and confirmed. Coming from fast mode this is quality; the way back below
        // goes one entry up.
        s.key(Qt::Key_Down);
        s.key(Qt::Key_Return);
        if (!s.waitFor([&] { return engine->property("playbackMode").toString() == QLatin1String("quality"); }, 5000))
            return QStringLiteral("the engine plays in %1 mode, not quality").arg(engine->property("playbackMode").toString());
        s.click(mode);
        s.waitFor([&] { return mode->property("popup").value<QObject *>()->property("opened").toBool(); }, 5000);
        s.key(Qt::Key_Up);
        s.key(Qt::Key_Return);
        if (!s.waitFor([&] { return engine->property("playbackMode").toString() == QLatin1String("fast"); }, 5000))
            return QStringLiteral("the mode did not go back to fast");
        // The overflow is open only if the chooser was found in it, so it is closed only when it
        // is there. Left open, it would lie over the divider's surroundings.
        if (QObject *overflow = s.openPopup(QStringLiteral("previewOverflow")))
            QMetaObject::invokeMethod(overflow, "close");
        // The divider back to where it was.
        from = handle();
        QTest::mouseMove(s.window(), from);
        // Moved left by what the preview lost: from 320 back to 700 pixels is 380. The distance is
        // cut to whole pixels, hence the tolerance of 2 in the check.
        s.pointerDrag(from, from - QPoint(int(wide - least), 0));
        if (!s.waitFor([&] { return std::abs(preview->width() - wide) < 2.0; }, 5000))
            return QStringLiteral("the preview came back to %1, not %2").arg(preview->width()).arg(wide);
        return {};
    }});

    list.append({QStringLiteral("keyframe the title's opacity from the inspector"), {}, [](Session &s) -> QString {
        const auto at = s.titleAt();
        if (at.first < 0)
            return QStringLiteral("no title");
        // The click is spared when the title is already the selected clip. Both numbers are
        // compared, since the clip's index alone also fits clips on other tracks.
        if (s.state("selectedTrack").toInt() != at.first || s.state("selectedClip").toInt() != at.second) {
            QQuickItem *item = s.clipItem(at.first, at.second);
            if (!item)
                return QStringLiteral("the title is not on the timeline");
            s.click(item);
        }
        QQuickItem *tab = nullptr;
        if (!s.waitFor([&] { return (tab = s.item(QStringLiteral("tabButton_transform"))) != nullptr; }))
            return QStringLiteral("the properties panel has no Position & size tab");
        s.click(tab);
        QQuickItem *row = nullptr;
        QQuickItem *keyButton = nullptr;
        // The key button is looked for inside the opacity row, because other rows may have a
        // button of the same name.
        if (!s.waitFor([&] {
                row = s.item(QStringLiteral("row_opacity"));
                keyButton = row ? s.child(row, QStringLiteral("keyButton")) : nullptr;
                return keyButton != nullptr;
            }))
            return QStringLiteral("the opacity row has no key button");
        // Clicked where it stays, once the tab has laid out and eased in.
        if (!s.waitForStill())
            return QStringLiteral("the Position & size tab did not settle");
        s.click(keyButton);
        const auto keys = [&] {
            // The keys lie three levels down: the clip's keyframes, the entry for opacity, its
            // points. A level that is not there yet reads as empty, so the count is simply 0 until
            // the key is set.
            return s.clip(at.first, at.second).value(QStringLiteral("keyframes")).toMap().value(QStringLiteral("opacity")).toMap().value(QStringLiteral("points")).toList();
        };
        if (!s.waitFor([&] { return keys().size() == 1; }))
            return QStringLiteral("the key button set %1 opacity keys, not 1").arg(keys().size());
        return {};
    }});

    list.append({QStringLiteral("play two seconds"), {}, [](Session &s) -> QString {
        if (const QString failure = s.seek(0.0); !failure.isEmpty())
            return failure;
        QQuickItem *viewport = s.item(QStringLiteral("previewViewportOuter"));
        if (!viewport)
            return QStringLiteral("no preview");
        const QRect area = viewport->mapRectToScene(QRectF(0, 0, viewport->width(), viewport->height())).toRect();
        // Without this the picture "before" could still show the frame of the old playhead, and
        // the comparison at the end would pass even if nothing had played.
        if (!s.waitForPreviewFrame())
            return QStringLiteral("the preview did not show the frame at the start");
        const QImage before = s.grab().copy(area);
        s.key(Qt::Key_Space);
        // At least 2 s and not exactly 2 s, since playback runs on between two checks. The limit
        // of 30 s leaves room for a slow machine.
        if (!s.waitFor([&] { return s.state("playheadSeconds").toDouble() >= 2.0; }, 30000))
            return QStringLiteral("the playhead reached %1 s, not 2 s").arg(s.state("playheadSeconds").toDouble());
        s.key(Qt::Key_Space);
        if (!s.waitFor([&] { return !s.state("playing").toBool(); }))
            return QStringLiteral("Space did not stop the playback");
        // The engine has stopped, but the preview may still be drawing an earlier frame; the
        // second picture waits for the one at the playhead.
        if (!s.waitForPreviewFrame())
            return QStringLiteral("the preview did not show the frame where the playback stopped");
        const QImage after = s.grab().copy(area);
        // A low threshold: an average change of one step out of 255 is enough to show that the
        // picture moved.
        if (pictureDifference(before, after) < 1.0)
            return QStringLiteral("the preview's picture did not change while playing");
        return {};
    }});

    list.append({QStringLiteral("undo and redo the last three steps"), {}, [](Session &s) -> QString {
        QList<QByteArray> states{QJsonDocument(clipSummary(s.tracks())).toJson()};
        // A snapshot of the project as text: the clips, the transitions, and for each clip the
        // number of its effects, its keyframes, its text and its preset. clipSummary() alone would
        // not see an undone keyframe or effect. An edit outside these fields would count as
        // "changed nothing".
        const auto now = [&] {
            QJsonObject all{{QStringLiteral("clips"), clipSummary(s.tracks())}};
            QJsonArray transitions;
            for (const QVariant &t : s.tracks())
                transitions.append(QJsonArray::fromVariantList(t.toMap().value(QStringLiteral("transitions")).toList()));
            all.insert(QStringLiteral("transitions"), transitions);
            QJsonArray effects;
            for (const QVariant &t : s.tracks()) {
                for (const QVariant &c : t.toMap().value(QStringLiteral("clips")).toList()) {
                    const QVariantMap clip = c.toMap();
                    effects.append(int(clip.value(QStringLiteral("effects")).toList().size()));
                    effects.append(int(clip.value(QStringLiteral("audioEffects")).toList().size()));
                    effects.append(QJsonValue::fromVariant(clip.value(QStringLiteral("keyframes"))));
                    effects.append(clip.value(QStringLiteral("textContent")).toString());
                    effects.append(clip.value(QStringLiteral("textStyle")).toMap().value(QStringLiteral("packId")).toString());
                }
            }
            all.insert(QStringLiteral("effects"), effects);
            return QJsonDocument(all).toJson();
        };
        states = {now()};
        for (int i = 0; i < 3; ++i) {
            s.key(Qt::Key_Z, Qt::ControlModifier);
            // Each undo must differ from the state just before it, so an undo step that does
            // nothing visible fails here and is not counted as one of the three.
            if (!s.waitFor([&] { return now() != states.last(); }, 10000))
                return QStringLiteral("undo %1 changed nothing").arg(i + 1);
            states.append(now());
        }
        for (int i = 0; i < 3; ++i) {
            s.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            // After three undos there are four states, 0 to 3, with the project at 3. The redos
            // must pass through 2, 1 and 0: 4 - 2 - i for i from 0 to 2. The list no longer grows
            // in this loop, so its size stays 4.
            const QByteArray expected = states.at(states.size() - 2 - i);
            if (!s.waitFor([&] { return now() == expected; }, 10000))
                return QStringLiteral("redo %1 did not bring back the project as it was").arg(i + 1);
        }
        return {};
    }});

    list.append({QStringLiteral("save with Ctrl+S"), {}, [state](Session &s) -> QString {
        // In the session's own work folder, which main() empties before the run, so the file
        // cannot be left over from an earlier one.
        const QString file = QDir(s.workDir()).filePath(QStringLiteral("first-session.tovel"));
        // Armed before Ctrl+S, which opens the save dialog. The summaries recorded below are taken
        // before the save as well, so they describe the project as it was handed to it.
        s.answerFileDialog(s.workDir(), {QFileInfo(file).fileName()});
        (*state)[QStringLiteral("saved")] = QJsonDocument(clipSummary(s.tracks())).toJson();
        (*state)[QStringLiteral("savedTransitions")] = QJsonDocument(transitionSummary(s.tracks())).toJson();
        (*state)[QStringLiteral("file")] = file;
        s.key(Qt::Key_S, Qt::ControlModifier);
        // The file can exist before the save is complete, so the editor must also have cleared its
        // mark for unsaved changes.
        if (!s.waitFor([&] { return QFile::exists(file) && !s.state("hasUnsavedChanges").toBool(); }))
            return QStringLiteral("no saved project at %1").arg(file);
        return {};
    }});

    list.append({QStringLiteral("start a new project and reopen the saved one from the project switcher"), {},
                 [state](Session &s) -> QString {
        QQuickItem *projects = s.item(QStringLiteral("projectsButton"));
        if (!projects)
            return QStringLiteral("no project switcher");
        s.click(projects);
        QQuickItem *newProject = nullptr;
        if (!s.waitFor([&] { return (newProject = s.item(QStringLiteral("newProjectAction"))) != nullptr; }))
            return QStringLiteral("the project switcher did not open");
        s.click(newProject);
        s.waitFor([&] { return !s.popupShown(QStringLiteral("recentPopup")); });
        if (!s.waitFor([&] { return s.clipCount() == 0; }))
            return QStringLiteral("New project kept the clips");
        // The new project asks for its layout again.
        QQuickItem *accept = nullptr;
        // The chooser is answered if it comes within five seconds; if it does not, the step goes
        // on. The dialog is tested together with its button because other dialogs use the same
        // button name.
        if (s.waitFor([&] { return s.openPopup(QStringLiteral("layoutChooserDialog")) && (accept = s.item(QStringLiteral("dialogAccept"))); }, 5000))
            s.click(accept);
        s.waitFor([&] { return !s.popupShown(QStringLiteral("layoutChooserDialog")); });
        s.click(s.item(QStringLiteral("projectsButton")));
        QQuickItem *row = nullptr;
        if (!s.waitFor([&] {
                // The list is asked for first so that titles are searched only once the switcher
                // shows its previous projects. Titles are matched by containing the file's base
                // name, which works with or without an extension.
                QQuickItem *list = s.item(QStringLiteral("previousList"));
                if (!list)
                    return false;
                for (QQuickItem *title : s.items(QStringLiteral("rowTitle"))) {
                    if (title->property("text").toString().contains(QStringLiteral("first-session")))
                        row = title;
                }
                return row != nullptr;
            }))
            return QStringLiteral("the saved project is not among the switcher's previous projects");
        s.click(row);
        if (!s.waitFor([&] { return s.clipCount() >= 2; }))
            return QStringLiteral("the saved project did not open");
        if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("recentPopup")); }))
            return QStringLiteral("the project switcher stayed open");
        // Written out as JSON and compared byte by byte, so a changed id, time or path is enough
        // to fail. The transitions are compared on their own below, because the clip summary does
        // not hold them.
        const QByteArray reopened = QJsonDocument(clipSummary(s.tracks())).toJson();
        if (reopened != (*state)[QStringLiteral("saved")].toByteArray())
            return QStringLiteral("the reopened project differs from the saved one:\n%1\nsaved:\n%2")
                .arg(QString::fromUtf8(reopened), (*state)[QStringLiteral("saved")].toString());
        const QByteArray transitions = QJsonDocument(transitionSummary(s.tracks())).toJson();
        if (transitions != (*state)[QStringLiteral("savedTransitions")].toByteArray())
            return QStringLiteral("the reopened project's transitions differ from the saved ones:\n%1\nsaved:\n%2")
                .arg(QString::fromUtf8(transitions), (*state)[QStringLiteral("savedTransitions")].toString());
        return {};
    }});

    list.append({QStringLiteral("export to MP4 through the export dialog"), {}, [](Session &s) -> QString {
        const QString file = QDir(s.workDir()).filePath(QStringLiteral("first-session.mp4"));
        QQuickItem *exportButton = s.item(QStringLiteral("exportButton"));
        if (!exportButton)
            return QStringLiteral("no Export button");
        s.click(exportButton);
        QQuickItem *chip = nullptr;
        if (!s.waitFor([&] { return (chip = s.item(QStringLiteral("scaleChip_480p"))) != nullptr; }))
            return QStringLiteral("the export dialog did not open");
        s.click(chip);
        QQuickItem *accept = nullptr;
        // Several dialogs name their main button dialogAccept, so the export's is told apart by
        // its text.
        for (QQuickItem *candidate : s.items(QStringLiteral("dialogAccept"))) {
            if (candidate->property("text").toString() == QStringLiteral("Export"))
                accept = candidate;
        }
        if (!accept)
            return QStringLiteral("the export dialog has no Export button");
        s.answerFileDialog(s.workDir(), {QFileInfo(file).fileName()});
        s.click(accept);
        // The file's existence counts as a start as well: a short export could begin and end
        // between two checks and never be seen in progress.
        if (!s.waitFor([&] { return s.state("exportInProgress").toBool() || QFile::exists(file); }))
            return QStringLiteral("the export did not start");
        // Encoding takes far longer than a step of the interface, so this wait gets five minutes
        // in place of the usual one.
        if (!s.waitFor([&] { return !s.state("exportInProgress").toBool(); }, 300000))
            return QStringLiteral("the export did not end");
        if (!QFile::exists(file))
            return QStringLiteral("no exported file");

        const QJsonObject info = QJsonDocument::fromJson(
            probe(file, QStringLiteral("stream=codec_type,width,height,avg_frame_rate:format=duration")).toUtf8()).object();
        QStringList kinds;
        int width = 0, height = 0;
        QString rate;
        for (const QJsonValue &stream : info.value(QStringLiteral("streams")).toArray()) {
            const QJsonObject o = stream.toObject();
            kinds << o.value(QStringLiteral("codec_type")).toString();
            if (o.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video")) {
                width = o.value(QStringLiteral("width")).toInt();
                height = o.value(QStringLiteral("height")).toInt();
                rate = o.value(QStringLiteral("avg_frame_rate")).toString();
            }
        }
        // Sorted so that the order of the streams in the file does not matter. The comparison also
        // rejects a second audio stream or any other extra one.
        kinds.sort();
        if (kinds != QStringList{QStringLiteral("audio"), QStringLiteral("video")})
            return QStringLiteral("the file's streams are %1").arg(kinds.join(QLatin1Char(',')));
        if (height != 480)
            return QStringLiteral("the picture is %1x%2, not 480 lines").arg(width).arg(height);
        // ffprobe gives the rate as a fraction: "30/1" is 30 and "30000/1001" about 29.97. A
        // denominator of 0, as in "0/0", gives 0, which the check of the length below turns into a
        // failure.
        const QStringList fraction = rate.split(QLatin1Char('/'));
        const double fps = fraction.size() == 2 && fraction[1].toDouble() > 0 ? fraction[0].toDouble() / fraction[1].toDouble() : 0;
        const double projectFps = s.projectFps();
        if (projectFps > 0 && std::abs(fps - projectFps) > 0.01)
            return QStringLiteral("the rate is %1, the project's %2").arg(fps).arg(projectFps);
        // ffprobe writes the duration as text inside its JSON, so it goes through a string to
        // become a number.
        const double duration = info.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble();
        const double expected = s.state("durationSeconds").toDouble();
        // The two lengths may differ by one frame and a millisecond, about 0.034 s at 30 frames
        // per second. The test for fps comes first, so the division is not reached with 0.
        if (fps <= 0 || std::abs(duration - expected) > 1.0 / fps + 1e-3)
            return QStringLiteral("the file lasts %1 s, the timeline %2 s").arg(duration).arg(expected);

        // One decoded frame against the preview's frame at the same time, once the export's dialogs
        // are gone.
        if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("exportDialog")) && !s.popupShown(QStringLiteral("exportProgressDialog")); }, 10000)) {
            // A result dialog may wait for an answer, so each visible reject button is clicked. A
            // dialog left open would lie over the preview and appear in the grab that is compared
            // below.
            for (QQuickItem *close : s.items(QStringLiteral("dialogReject")))
                s.click(close);
            if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("exportProgressDialog")); }))
                return QStringLiteral("the export's progress dialog stayed open");
        }
        // Half a second into the second clip, which carries no effect that works across frames.
        const double at = s.clip(s.videoTrack(), 1).value(QStringLiteral("start")).toDouble() + 0.5;
        if (const QString failure = s.seek(at); !failure.isEmpty())
            return failure;
        // The playhead's real time is used for the decoded frame and not the time asked for, so
        // both pictures belong to the same moment.
        const double shown = s.state("playheadSeconds").toDouble();
        QQuickItem *viewport = s.item(QStringLiteral("previewViewportOuter"));
        if (!s.waitForPreviewFrame())
            return QStringLiteral("the preview did not show the frame at %1 s").arg(shown);
        const QImage preview = s.grab().copy(viewport->mapRectToScene(QRectF(0, 0, viewport->width(), viewport->height())).toRect());
        const QImage frame = decodedFrame(file, shown, QDir(s.workDir()).filePath(QStringLiteral("frame.png")));
        if (frame.isNull())
            return QStringLiteral("no frame decoded from the file");
        // The preview letterboxes the canvas in its viewport: compare the canvas part.
        const double scale = std::min(preview.width() / double(frame.width()), preview.height() / double(frame.height()));
        const QSize canvas(int(frame.width() * scale), int(frame.height() * scale));
        const QImage canvasPart = preview.copy((preview.width() - canvas.width()) / 2, (preview.height() - canvas.height()) / 2,
                                               canvas.width(), canvas.height());
        const double difference = pictureDifference(canvasPart, frame);
        // A generous limit, as the exported frame has been scaled to 480 lines and compressed with
        // loss while the preview has not. A wrong clip, a missing picture or a large shift in
        // colour is what it is meant to catch.
        if (difference > 24.0)
            return QStringLiteral("the exported frame at %1 s differs from the preview's by %2 of 255").arg(shown).arg(difference);
        return {};
    }});

    list.append({QStringLiteral("start a project whose layout waits, type its size and rate in the first clip's set-up and click Create"),
                 {}, [=](Session &s) -> QString {
        s.click(s.item(QStringLiteral("projectsButton")));
        QQuickItem *newProject = nullptr;
        if (!s.waitFor([&] { return (newProject = s.item(QStringLiteral("newProjectAction"))) != nullptr; }))
            return QStringLiteral("the project switcher did not open");
        s.click(newProject);
        if (!s.waitFor([&] { return s.clipCount() == 0 && !s.popupShown(QStringLiteral("recentPopup")); }))
            return QStringLiteral("New project kept the clips");
        QQuickItem *later = nullptr;
        // Both the open dialog and its reject button are needed before the click; the button's
        // name is shared with other dialogs.
        if (!s.waitFor([&] {
                return s.openPopup(QStringLiteral("layoutChooserDialog")) && (later = s.item(QStringLiteral("dialogReject")));
            }))
            return QStringLiteral("the new project did not ask for its layout");
        s.click(later);
        // Closing the chooser this way leaves the project without a chosen layout, which is what
        // makes the first clip ask for one further down.
        if (!s.waitFor([&] { return !s.popupShown(QStringLiteral("layoutChooserDialog")); }))
            return QStringLiteral("\"Decide later\" left the layout chooser open");

        s.click(s.item(QStringLiteral("tab_media")));
        QQuickItem *import = nullptr;
        if (!s.waitFor([&] { return (import = s.item(QStringLiteral("importButton"))) != nullptr; }))
            return QStringLiteral("the media tab has no Import button");
        s.answerFileDialog(QFileInfo(video1).absolutePath(), {QFileInfo(video1).fileName()});
        s.click(import);
        QQuickItem *card = nullptr;
        if (!s.waitFor([&] {
                const QList<QQuickItem *> cards = s.items(QStringLiteral("mediaCard"));
                // Exactly one card, and one that has finished reading: this project is new, so its
                // library should hold nothing but the file just imported.
                card = cards.size() == 1 && !cards.first()->property("reading").toBool() ? cards.first() : nullptr;
                return card != nullptr;
            }))
            return QStringLiteral("the imported clip is not in the library");
        QQuickItem *panel = s.item(QStringLiteral("timelinePanel"));
        const QPoint at = s.onRow(0, 0.1);
        if (!s.platformDrag(card, {at + QPoint(40, -60), at + QPoint(10, 0), at},
                            [panel] { return panel && panel->property("dropTrackIndex").toInt() == 0; }))
            return QStringLiteral("the card's drag did not run");
        // The drop does not place the clip yet: it opens the set-up, and the clip is expected on
        // the timeline only after Create.
        if (!s.waitFor([&] { return s.openPopup(QStringLiteral("projectSetupDialog")) != nullptr; }))
            return QStringLiteral("the first clip of a project whose layout waits opened no set-up");

        // Typed as a person types: a click into the field, its text selected and replaced, and the
        // last field left holding the focus when Create is clicked.
        const auto type = [&](const QString &field, const QString &text) -> bool {
            QQuickItem *input = s.item(field);
            if (!input)
                return false;
            s.click(input);
            // The whole text is selected, so the first typed character replaces the old value.
            // Without it, 1280 would be added to the number already there.
            s.key(Qt::Key_A, Qt::ControlModifier);
            for (const QChar ch : text)
                QTest::keyClick(s.window(), ch.toLatin1());
            // The field's text is compared after the last key, which also catches a field that
            // refuses or rewrites a character.
            return input->property("text").toString() == text;
        };
        // The width and the rate are typed, the height is not. The 720 expected below is the
        // height of a 16:9 picture at that width: 1280 * 9 / 16.
        if (!type(QStringLiteral("widthField"), QStringLiteral("1280")) || !type(QStringLiteral("fpsField"), QStringLiteral("25")))
            return QStringLiteral("the set-up's fields did not take the typing");
        QQuickItem *create = nullptr;
        for (QQuickItem *candidate : s.items(QStringLiteral("dialogAccept"))) {
            if (candidate->property("text").toString() == QStringLiteral("Create"))
                create = candidate;
        }
        if (!create)
            return QStringLiteral("the set-up has no Create button");
        s.click(create);
        // Waits for both the placed clip and the closed dialog, because the preview is pictured
        // next.
        if (!s.waitFor([&] { return s.clipCount() == 1 && !s.popupShown(QStringLiteral("projectSetupDialog")); }))
            return QStringLiteral("Create did not place the clip");
        int width = 0, height = 0;
        QMetaObject::invokeMethod(s.editor(), "projectWidth", Q_RETURN_ARG(int, width));
        QMetaObject::invokeMethod(s.editor(), "projectHeight", Q_RETURN_ARG(int, height));
        if (s.projectFps() != 25 || width != 1280 || height != 720)
            return QStringLiteral("the project is %1x%2 at %3 fps, not the 1280x720 at 25 fps typed")
                .arg(width).arg(height).arg(s.projectFps());
        // The preview shows the placed clip on the new canvas.
        QQuickItem *canvas = s.item(QStringLiteral("previewCanvas"));
        if (!canvas)
            return QStringLiteral("no preview canvas");
        const QRect area = canvas->mapRectToScene(QRectF(0, 0, canvas->width(), canvas->height())).toRect();
        // A black picture of the canvas's size as the reference. An empty canvas would be close to
        // it, so a difference above 20 shows that the clip is drawn.
        QImage black(area.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        if (!s.waitFor([&] { return pictureDifference(s.grab().copy(area), black) > 20.0; }, 20000))
            return QStringLiteral("the preview shows no picture of the placed clip");
        return {};
    }});
    return list;
}

// Runs the steps once the window is up and ends the event loop with the number of failed steps; the
// binding loops that the window reported fail the session too.
void drive(QQmlApplicationEngine &engine, const QString &outputDir, const QString &workDir, const QStringList &media,
           const tovel::test::BindingLoops &bindingLoops)
{
    // An engine whose QML failed to load has no root object, and one whose root is not a window
    // gives null from the cast. Both end the run here with code 1.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "FAIL: no editor window\n");
        QCoreApplication::exit(1);
        return;
    }
    // A fixed size, so that the panels, the toolbar and the pixel distances used by the steps are
    // the same in each run.
    window->resize(1600, 1000);
    Session session(engine, window, outputDir, workDir);
    if (!session.editor()) {
        std::fprintf(stderr, "FAIL: no EditorState\n");
        QCoreApplication::exit(1);
        return;
    }
    // Input sent to a window that is not exposed yet could be lost, and a grab of it would show
    // nothing useful.
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "FAIL: the editor window was not shown\n");
        QCoreApplication::exit(1);
        return;
    }
    int failures = 0;
    int skipped = 0;
    int index = 0;
    // The list must hold the two videos first and the picture third, the order in which main()
    // fills it. The number in the output counts skipped steps too, so it matches the place in the
    // list.
    for (const Step &step : steps(media.at(0), media.at(1), media.at(2))) {
        ++index;
        if (!step.skippedBecause.isEmpty()) {
            ++skipped;
            std::printf("SKIP  step %d, %s: %s\n", index, qPrintable(step.name), qPrintable(step.skippedBecause));
            continue;
        }
        std::printf("RUN   step %d, %s\n", index, qPrintable(step.name));
        // Flushed before the step runs, so the output names the current step even if it hangs or
        // ends the process.
        std::fflush(stdout);
        const QString failure = step.run(session);
        // Taken before the result is looked at, so a failed step leaves its picture as well. The
        // number is padded to two digits, step 3 becoming "03", which keeps the files in order
        // when sorted by name.
        session.shot(QStringLiteral("%1-%2").arg(index, 2, 10, QLatin1Char('0')).arg(QString(step.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        if (!failure.isEmpty()) {
            ++failures;
            std::printf("FAIL  step %d, %s: %s\n", index, qPrintable(step.name), qPrintable(failure));
            // The later steps need what this one should have left behind, so running them would
            // only add failures that follow from the first.
            break;
        }
        std::printf("PASS  step %d, %s\n", index, qPrintable(step.name));
    }
    // Looked at after the last step, so loops reported at any time in the session count, also when
    // a step has already failed.
    for (const QString &loop : bindingLoops.seen()) {
        ++failures;
        std::printf("FAIL  a binding loop: %s\n", qPrintable(loop));
    }
    std::printf("%s: %d step(s) skipped\n", failures ? "FAILED" : "PASSED", skipped);
    std::fflush(stdout);
    // Ends the event loop that main() is waiting in; the number of failures becomes the result of
    // run(), and 0 means that everything passed.
    QCoreApplication::exit(failures);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before anything else in main(), so that whatever the program reads or writes for the
    // user goes to the test's folders from the start.
    tovel::test::isolateUserFolders();
    // The process id in the name keeps two runs at the same time apart. Ids are reused, so a
    // folder of that name is emptied before it is created.
    const QString workDir = QDir::temp().filePath(QStringLiteral("tovel-session-%1").arg(QCoreApplication::applicationPid()));
    QDir(workDir).removeRecursively();
    QDir().mkpath(workDir);

    // As a fresh installation has them: the transitions, effects and audio effects shipped beside
    // the program, and no others.
    qunsetenv("TOVEL_EFFECTS_DIR");
    qunsetenv("TOVEL_TRANSITIONS_DIR");
    qunsetenv("TOVEL_AUDIO_EFFECTS_DIR");

    // The closure below holds references to these locals. They live until run() has returned,
    // which covers every call made during the session.
    tovel::startup::Hooks hooks;
    QStringList media;
    tovel::test::BindingLoops bindingLoops;
    hooks.engineCreated = [&](QQmlApplicationEngine &engine) {
        // Watched from here, before the window's QML is loaded, so that binding loops reported
        // while it is built are seen too.
        bindingLoops.watch(&engine);
        // Media for the session, made before the window opens, copied into one folder as a person's
        // files would be.
        tovel::test::VideoFixture fixture;
        // One fixture serves both videos: after the first is made only the length changes, from 3
        // to 4 s. Size, rate and sound are the same, so the two differ in length and not in
        // format.
        fixture.width = 1920;
        fixture.height = 1080;
        fixture.seconds = 3.0;
        fixture.withAudio = true;
        fixture.frameRate = QStringLiteral("30");
        const QString first = tovel::test::makeVideo(fixture);
        fixture.seconds = 4.0;
        const QString second = tovel::test::makeVideo(fixture);
        const QString picture = tovel::test::makeImage(1920, 1080);
        const QStringList sources{first, second, picture};
        const QStringList names{QStringLiteral("harbour.mp4"), QStringLiteral("market.mp4"), QStringLiteral("poster.png")};
        // The copies get readable names in the work folder, and media takes their paths in the
        // order of the names: two videos, then the picture. drive() reads them by that position.
        for (int i = 0; i < 3; ++i) {
            const QString target = QDir(workDir).filePath(names[i]);
            QFile::copy(sources[i], target);
            media << target;
        }
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine,
                         [&engine, &media, &bindingLoops, workDir](QObject *object, const QUrl &) {
                             // objectCreated also fires with a null object when a file could not
                             // be loaded; there is no window to drive then.
                             if (!object)
                                 return;
                             // Put off to the next turn of the event loop, so the engine has
                             // finished creating the window. drive() runs the whole session with
                             // its own waits inside this call and should not do so within the
                             // engine's signal.
                             QTimer::singleShot(0, &engine, [&engine, &media, &bindingLoops, workDir] {
                                 drive(engine, QStringLiteral(TOVEL_SESSION_OUTPUT_DIR), workDir, media, bindingLoops);
                             });
                         });
    };
    // Starts the program as a user would and returns when drive() ends the event loop; the hook
    // above is called on the way, before the window exists.
    const int result = tovel::startup::run(argc, argv, hooks);
    // Done after run() has returned, since the media, the saved project and the exported file in
    // this folder are in use until then. The screenshots go to the output folder and stay.
    QDir(workDir).removeRecursively();
    tovel::endProcess(result);
}
