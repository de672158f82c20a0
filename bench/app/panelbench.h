#pragma once

#include "model/project.h"

#include <QQuickView>
#include <QSize>
#include <QString>

#include <memory>

// What the benchmarks of the panels over the real controller share: the large project, and a
// window shown and settled before the first step is timed.
namespace tovel::bench {

// Ten tracks of fifty two-second clips each, neighbours meeting: four video tracks, three sound
// tracks, two title tracks and a shape track.
tovel::Project tenTracksOfFiftyClips();

// The same kinds of tracks, repeated in that order up to `tracks`, each of `clipsPerTrack` clips.
tovel::Project tracksOfClips(int tracks, int clipsPerTrack);

// Lets bindings run (they run at the change) and then layout and polish (in the event loop that
// follows).
void settle();

// Waits until the window shows on the screen (10 s at the most), then settles.
void waitExposed(QWindow &window);

// A view of a file of the module ("TimelinePanel.qml"), with the program's image providers, its
// root sized to the view, shown at that size and settled.
std::unique_ptr<QQuickView> showModuleView(const QString &file, const QSize &size);

} // namespace tovel::bench
