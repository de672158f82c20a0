// The assets panel over the real controller and media library: the GUI-thread work of one scroll
// step through a library of 300 assets in the grid and in the list, and of one keystroke in the
// emoji picker's search over the whole emoji set of the colour emoji font. Needs a display: run
// it under xvfb-run.
#include "controller/controllerharness.h"
#include "panelbench.h"
#include "support/editorobjects.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(TovelPlugin)

namespace {

// The emoji font pack the picker reads, found through its search variable before the catalogue
// is first read.
QTemporaryDir &contentDir()
{
    static QTemporaryDir dir;
    static const bool linked = [] {
        QDir(dir.path()).mkpath(QStringLiteral("emoji-fonts"));
        QFile::link(QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"),
                    dir.filePath(QStringLiteral("emoji-fonts/NotoColorEmoji.ttf")));
        qputenv("TOVEL_EMOJI_FONT_DIR", dir.filePath(QStringLiteral("emoji-fonts")).toLocal8Bit());
        return true;
    }();
    (void)linked;
    return dir;
}

struct Fixture {
    tovel::test::EditorObjects objects;
    EditorState &editor = objects.editor;
    std::unique_ptr<QQuickView> view;
    QQuickItem *panel = nullptr;

    Fixture()
    {
        tovel::test::registerEditorObjects(objects, {});

        // 300 stills sharing one picture, as thumbnails and as media, so that no job runs.
        const QString picture = contentDir().filePath(QStringLiteral("still.png"));
        QImage image(320, 180, QImage::Format_RGB32);
        image.fill(QColor(40, 90, 160));
        QPainter(&image).fillRect(QRect(40, 40, 120, 80), QColor(230, 180, 40));
        image.save(picture);
        tovel::test::ProjectBuilder builder;
        tovel::Project project = builder.build();
        for (int i = 0; i < 300; ++i) {
            tovel::Asset asset;
            asset.name = QStringLiteral("Still %1.png").arg(i, 3, 10, QLatin1Char('0'));
            asset.path = picture;
            asset.kind = tovel::AssetKind::Image;
            asset.width = 320;
            asset.height = 180;
            asset.thumbnailPath = picture;
            tovel::addAsset(project, asset);
        }
        AppControllerTestAccess::loadProject(editor, project);

        view = tovel::bench::showModuleView(QStringLiteral("AssetsPanel.qml"), QSize(460, 800));
        panel = view->rootObject();
    }

    static void settle() { tovel::bench::settle(); }

    QObject *child(const char *name) const
    {
        return panel ? panel->findChild<QObject *>(QLatin1String(name)) : nullptr;
    }
};

Fixture &fixture()
{
    static Fixture *f = new Fixture;
    return *f;
}

// One wheel notch of scrolling per step, down to the end of the library and back up.
void BM_LibraryScroll(benchmark::State &state)
{
    Fixture &f = fixture();
    QObject *scroller = f.child("mediaScroller");
    if (!scroller) {
        state.SkipWithError("the media page did not load");
        return;
    }
    QMetaObject::invokeMethod(f.panel, "showTab", Q_ARG(QVariant, QStringLiteral("media")));
    QObject *content = f.child("assetsContent");
    if (content)
        content->setProperty("gridMode", state.range(0) == 0);
    Fixture::settle();
    const double range = scroller->property("contentHeight").toDouble() - scroller->property("height").toDouble();
    if (range <= 0) {
        state.SkipWithError("the library does not overflow the page");
        return;
    }
    double y = 0;
    double step = 120;
    for (auto _ : state) {
        if (y + step > range || y + step < 0)
            step = -step;
        y += step;
        scroller->setProperty("contentY", y);
        Fixture::settle();
    }
    state.counters["pages"] = range / scroller->property("height").toDouble();
}

// A letter typed and taken back again, each one keystroke: the search runs over the whole set.
void BM_EmojiSearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    QMetaObject::invokeMethod(f.panel, "showTab", Q_ARG(QVariant, QStringLiteral("stickers")));
    QObject *picker = f.child("emojiPicker");
    if (!picker) {
        state.SkipWithError("no emoji picker");
        return;
    }
    QMetaObject::invokeMethod(picker, "open");
    Fixture::settle();
    QObject *search = picker->findChild<QObject *>(QStringLiteral("emojiSearch"));
    if (!search || picker->property("allEmoji").toList().isEmpty()) {
        state.SkipWithError("the emoji font pack did not load");
        return;
    }
    const QStringList texts = {QStringLiteral("s"), QStringLiteral("sm"), QStringLiteral("smi"), QStringLiteral("sm")};
    int i = 0;
    for (auto _ : state) {
        search->setProperty("text", texts[i++ % texts.size()]);
        Fixture::settle();
    }
    state.counters["emoji"] = picker->property("allEmoji").toList().size();
}

} // namespace

BENCHMARK(BM_LibraryScroll)->Arg(0)->Arg(1)->ArgNames({"list"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmojiSearchKeystroke)->Unit(benchmark::kMillisecond);
