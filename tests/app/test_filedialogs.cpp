#include "app/editorstate.h"
#include "app/filedialogs.h"
#include "support/heldlock.h"
#include "support/tempdirtest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <functional>

using namespace tovel::test;

namespace {

// What the dialog showed while it was open.
struct Seen {
    bool shown = false;
    QString title;
    QStringList filters;
    QString selectedFilter;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QString defaultSuffix;
};

class FileDialogsTest : public TempDirTest {
protected:
    // Answers the next modal file dialog: points it at the temporary folder, lets `act` type or
    // choose and close it, and records what it showed.
    void answer(std::function<void(QFileDialog *)> act)
    {
        seen = Seen();
        auto *poll = new QTimer(qApp);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, act] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->stop();
            poll->deleteLater();
            seen.shown = true;
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.selectedFilter = dialog->selectedNameFilter();
            seen.acceptMode = dialog->acceptMode();
            seen.fileMode = dialog->fileMode();
            seen.defaultSuffix = dialog->defaultSuffix();
            dialog->setDirectory(tempPath());
            act(dialog);
        });
        poll->start();
    }

    static void type(QFileDialog *dialog, const QString &text)
    {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        QMetaObject::invokeMethod(dialog, "accept");
    }

    void touch(const QString &name)
    {
        QFile file(tempPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    FileDialogs dialogs;
    Seen seen;
};

} // namespace

TEST_F(FileDialogsTest, SaveAppendsTheDefaultSuffix)
{
    const QStringList filters{QStringLiteral("SubRip subtitles (*.srt)")};
    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("captions")); });
    const QUrl url = dialogs.saveFile(QStringLiteral("Export subtitles"), filters, QStringLiteral("srt"));
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("Export subtitles"));
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.fileMode, QFileDialog::AnyFile);
    EXPECT_EQ(seen.defaultSuffix, QStringLiteral("srt"));
    EXPECT_EQ(seen.filters, filters);
    EXPECT_EQ(url, QUrl::fromLocalFile(tempPath(QStringLiteral("captions.srt"))));
    EXPECT_FALSE(QFile::exists(url.toLocalFile())); // the dialog writes nothing

    // Without a default suffix the typed name comes back as it is.
    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("captions")); });
    EXPECT_EQ(dialogs.saveFile(QStringLiteral("Save"), filters), QUrl::fromLocalFile(tempPath(QStringLiteral("captions"))));
    EXPECT_TRUE(seen.defaultSuffix.isEmpty());

    // A typed suffix stays.
    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("film.tovel")); });
    EXPECT_EQ(dialogs.saveFile(QStringLiteral("Save"), {}, QStringLiteral("srt")),
              QUrl::fromLocalFile(tempPath(QStringLiteral("film.tovel"))));
}

TEST_F(FileDialogsTest, OpenOneOrSeveralFiles)
{
    touch(QStringLiteral("a.mp4"));
    touch(QStringLiteral("b c.mp4"));
    touch(QStringLiteral("notes.txt"));

    const QStringList filters{QStringLiteral("Video (*.mp4 *.mov)"), QStringLiteral("All files (*)")};
    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("b c.mp4")); });
    EXPECT_EQ(dialogs.openFile(QStringLiteral("Open"), filters), QUrl::fromLocalFile(tempPath(QStringLiteral("b c.mp4"))));
    EXPECT_EQ(seen.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.filters, filters);
    EXPECT_EQ(seen.selectedFilter, filters.first()); // the first filter is the one in force

    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("\"a.mp4\" \"b c.mp4\"")); });
    const QList<QUrl> several = dialogs.openFiles(QStringLiteral("Import media"), filters);
    EXPECT_EQ(seen.fileMode, QFileDialog::ExistingFiles);
    EXPECT_EQ(seen.title, QStringLiteral("Import media"));
    EXPECT_EQ(several, (QList<QUrl>{QUrl::fromLocalFile(tempPath(QStringLiteral("a.mp4"))),
                                    QUrl::fromLocalFile(tempPath(QStringLiteral("b c.mp4")))}));

    // No filters: every file is offered.
    answer([](QFileDialog *dialog) { type(dialog, QStringLiteral("notes.txt")); });
    EXPECT_EQ(dialogs.openFile(QStringLiteral("Open"), {}), QUrl::fromLocalFile(tempPath(QStringLiteral("notes.txt"))));
    EXPECT_EQ(seen.filters, QStringList{QFileDialog::tr("All Files (*)")});
}

TEST_F(FileDialogsTest, CancellingGivesNothing)
{
    touch(QStringLiteral("a.mp4"));
    QPointer<QFileDialog> last;
    const auto cancel = [&last](QFileDialog *dialog) {
        last = dialog;
        dialog->selectFile(QStringLiteral("a.mp4"));
        dialog->reject();
    };

    answer(cancel);
    EXPECT_TRUE(dialogs.openFile(QStringLiteral("Open"), {}).isEmpty());
    ASSERT_TRUE(seen.shown);
    answer(cancel);
    EXPECT_TRUE(dialogs.openFiles(QStringLiteral("Open"), {}).isEmpty());
    answer(cancel);
    EXPECT_TRUE(dialogs.saveFile(QStringLiteral("Save"), {}, QStringLiteral("srt")).isEmpty());
    // Each dialog is gone when its call returns.
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A dialog keeps its state in Qt's own settings file, written as it closes, under that file's lock.
// An empty lock made just before the start, as a kill while writing leaves it, is gone after the
// start, so that the dialog closes without waiting for the lock to count as stale.
TEST_F(FileDialogsTest, ADialogClosesWithoutWaitingOnAnEmptyLockOfItsSettings)
{
    const QString settingsFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    const QString lock = settingsFile + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
    QFile::remove(settingsFile);
    {
        QFile empty(lock);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    {
        EditorState started(nullptr);
    }
    EXPECT_FALSE(QFile::exists(lock));

    answer([](QFileDialog *dialog) { dialog->reject(); });
    EXPECT_TRUE(dialogs.openFile(QStringLiteral("Open"), {}).isEmpty());
    ASSERT_TRUE(seen.shown);
    const QSettings written(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_TRUE(written.childGroups().contains(QStringLiteral("FileDialog")));
    EXPECT_FALSE(QFile::exists(lock));
}

// An empty lock of the dialogs' settings that appears while the program runs (a kill between
// creating a lock and writing it leaves one), kept young by a process of its own so that the lock's
// own age check never takes it for stale: made before a dialog opens or while it is open, the dialog
// goes without waiting for it, cancelled or chosen from, and writes its state.
TEST_F(FileDialogsTest, ADialogGoesWithoutWaitingOnAnEmptyLockMadeMidSession)
{
    touch(QStringLiteral("chosen.txt"));
    const QString settingsFile = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    const QString lock = settingsFile + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile).path()));
    struct Case {
        const char *what;
        bool whileOpen;
        bool choose;
    };
    const Case cases[] = {{"before the dialog opens", false, false},
                          {"while it is open", true, false},
                          {"while it is open, a file chosen", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsFile);
        HeldLock keeper;
        bool made = false;
        if (!c.whileOpen)
            made = keeper.hold(QStringLiteral(TOVEL_LOCK_HOLDER), lock, {QStringLiteral("young")});
        answer([&](QFileDialog *dialog) {
            if (c.whileOpen)
                made = keeper.hold(QStringLiteral(TOVEL_LOCK_HOLDER), lock, {QStringLiteral("young")});
            if (c.choose)
                type(dialog, QStringLiteral("chosen.txt"));
            else
                dialog->reject();
        });
        EXPECT_EQ(dialogs.openFile(QStringLiteral("Open"), {}).isEmpty(), !c.choose);
        ASSERT_TRUE(seen.shown);
        ASSERT_TRUE(made);
        EXPECT_TRUE(keeper.stillHolds()) << "the dialog waited for the lock";
        const QSettings written(QSettings::UserScope, QStringLiteral("QtProject"));
        EXPECT_TRUE(written.childGroups().contains(QStringLiteral("FileDialog")));
        EXPECT_TRUE(keeper.letGo());
    }
}
