#include "panelbench.h"

#include "app/startup.h"
#include "controller/controllerharness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>

namespace tovel::bench {

tovel::Project tenTracksOfFiftyClips()
{
    tovel::test::ProjectBuilder builder;
    const TrackType types[] = {TrackType::Video, TrackType::Video, TrackType::Video, TrackType::Video,
                               TrackType::Audio, TrackType::Audio, TrackType::Audio, TrackType::Text,
                               TrackType::Text,  TrackType::Shape};
    for (const TrackType type : types) {
        builder.track(type);
        for (int i = 0; i < 50; ++i)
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
    while (!window.isExposed() && wait.elapsed() < 10000)
        QCoreApplication::processEvents();
    settle();
}

std::unique_ptr<QQuickView> showModuleView(const QString &file, const QSize &size)
{
    auto view = std::make_unique<QQuickView>();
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
