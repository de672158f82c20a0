/*
 * Sorts clips for the controller: indexes by time for reading, addresses backwards for removal.
 */
#include "controller/cliporder.h"

#include <algorithm>
#include <functional>
#include <numeric>

QList<int> clipIndexesInTimeOrder(const QList<tovel::Clip> &clips)
{
    QList<int> order(clips.size());
    std::iota(order.begin(), order.end(), 0);
    // The id settles equal starts, so the result does not depend on list order, which std::sort
    // would not preserve.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const tovel::Clip &ca = clips.at(a);
        const tovel::Clip &cb = clips.at(b);
        if (ca.timelineStartUs != cb.timelineStartUs)
            return ca.timelineStartUs < cb.timelineStartUs;
        return ca.id < cb.id;
    });
    return order;
}

void sortForRemoval(QList<tovel::ClipLocation> &locations)
{
    // Pairs compare by track first: (0,2), (1,0), (0,5) becomes (1,0), (0,5), (0,2).
    std::sort(locations.begin(), locations.end(), std::greater<tovel::ClipLocation>());
}
