/*
 * Replaces each valid landmark entry by an average over neighbouring frames, slot by slot, reading
 * from a copy of the frames and writing into the track.
 */
#include "controller/facetracksmoothing.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr int kWindowReach = 2;

// The nine landmark points of a face, for summing them alike.
QPointF FaceLandmarks::*const kPoints[] = {
    &FaceLandmarks::leftEye, &FaceLandmarks::rightEye,  &FaceLandmarks::nose,
    &FaceLandmarks::mouth,   &FaceLandmarks::mouthLeft, &FaceLandmarks::mouthRight,
    &FaceLandmarks::chin,    &FaceLandmarks::forehead,  &FaceLandmarks::center};

} // namespace

void smoothFaceTrack(tovel::FaceTrack &track)
{
    // The list is implicitly shared; the first write through track.frames detaches it, so this
    // copy keeps the raw values.
    const QList<QList<FaceLandmarks>> source = track.frames;
    const int frameCount = int(source.size());
    if (frameCount < 3)
        return;
    int slotCount = 0;
    for (const QList<FaceLandmarks> &frame : source)
        slotCount = std::max(slotCount, int(frame.size()));

    // Null stands for a frame outside the track, a slot the frame lacks or an invalid entry, so
    // callers need one test.
    const auto entry = [&](int f, int s) -> const FaceLandmarks * {
        if (f < 0 || f >= frameCount || s >= source.at(f).size() || !source.at(f).at(s).valid)
            return nullptr;
        return &source.at(f).at(s);
    };
    for (int s = 0; s < slotCount; ++s) {
        for (int f = 0; f < frameCount; ++f) {
            if (!entry(f, s))
                continue;
            QPointF points[std::size(kPoints)];
            double rx = 0.0, ry = 0.0, eyeRadius = 0.0, sinSum = 0.0, cosSum = 0.0;
            int n = 0;
            // At the ends the window shrinks: frame 0 averages frames 0 to 2.
            for (int g = f - kWindowReach; g <= f + kWindowReach; ++g) {
                const FaceLandmarks *face = entry(g, s);
                if (!face)
                    continue;
                for (std::size_t p = 0; p < std::size(kPoints); ++p)
                    points[p] += face->*kPoints[p];
                rx += face->rx;
                ry += face->ry;
                eyeRadius += face->eyeRadius;
                // Angles wrap, so they are summed as sine and cosine: 3.1 and -3.1 radians have a
                // plain mean of 0, yet both lie next to pi.
                sinSum += std::sin(face->angle);
                cosSum += std::cos(face->angle);
                ++n;
            }
            // A lone valid entry keeps its raw values.
            if (n < 2)
                continue;
            FaceLandmarks &out = track.frames[f][s];
            for (std::size_t p = 0; p < std::size(kPoints); ++p)
                out.*kPoints[p] = points[p] / n;
            out.rx = rx / n;
            out.ry = ry / n;
            out.eyeRadius = eyeRadius / n;
            out.angle = std::atan2(sinSum, cosSum);
        }
    }
}
