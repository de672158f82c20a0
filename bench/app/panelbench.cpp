/*
 * Builds a synthetic project of evenly spaced clips and opens a QML panel in a real window,
 * pumping the event loop until it has shown. Loading ends in the same settling step that callers
 * can repeat after each change.
 */
#include "panelbench.h"

#include "app/startup.h"
#include "controller/controllerharness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>

#include <iterator>

namespace tovel::bench {

tovel::Project tenTracksOfFiftyClips()
{
    return tracksOfClips(10, 50);
}

tovel::Project tracksOfClips(int tracks, int clipsPerTrack)
{
    tovel::test::ProjectBuilder builder;
    const TrackType types[] = {TrackType::Video, TrackType::Video, TrackType::Video, TrackType::Video,
                               TrackType::Audio, TrackType::Audio, TrackType::Audio, TrackType::Text,
                               TrackType::Text,  TrackType::Shape};
    const int kinds = int(std::size(types));
    for (int t = 0; t < tracks; ++t) {
        // The kinds wrap round: with 20 tracks, track 10 takes types[0], video again, and track 19
        // is the second shape track.
        builder.track(types[t % kinds]);
        for (int i = 0; i < clipsPerTrack; ++i)
            builder.clip(i * 2.0, 2.0, QStringLiteral("Clip %1").arg(i));
    }
    return builder.build();
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

void waitExposed(QWindow &window)
{
    QElapsedTimer wait;
    wait.start();
    // Exposure arrives as an event, so the loop must keep processing them; on timeout it carries
    // on without reporting it.
    while (!window.isExposed() && wait.elapsed() < 10000)
        QCoreApplication::processEvents();
    settle();
}

std::unique_ptr<QQuickView> showModuleView(const QString &file, const QSize &size)
{
    auto view = std::make_unique<QQuickView>();
    // Import path and image providers must be in place before setSource, which resolves the file's
    // imports and creates its items.
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    tovel::startup::addImageProviders(*view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Tovel/") + file));
    view->show();
    waitExposed(*view);
    return view;
}

} // namespace tovel::bench
