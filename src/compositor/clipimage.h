#pragma once

#include "ai/facelandmarks.h"
#include "model/project.h"

#include <QBrush>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

// The CPU side of a clip's picture for the frame compositor: media frames at the clip's source
// time, still images read once per file version and size, the clip's effects and faces at a
// moment, and shapes drawn at the layer's pixel size. t is always timeline time. Any thread.

// The clip's media picture at t scaled to fit maxW x maxH: a video frame from the reader registry,
// or a cached still for an image clip; null for an empty path, another clip type or a frame that
// cannot be had.
QImage decodeClipFrame(const tovel::Clip &clip, tovel::TimeUs t, int maxW, int maxH);

// The still image at path as RGBA8888 scaled to fit maxW x maxH (enlarged as well), from a
// process-wide cache keyed by path, modification time, size on disk and the bounds; a file that
// changes on disk is read again. Null when the file cannot be read.
QImage cachedStillImage(const QString &path, int maxW, int maxH);
// Empties that cache: after a run at sizes that nothing asks for again (an export), its pictures'
// memory goes back at once rather than at a later eviction.
void dropCachedStillImages();

// The first effect whose catalogue id is "time_echo", or null.
const tovel::EffectInstance *findTimeEcho(const QList<tovel::EffectInstance> &effects);

// The clip's video effects without the time echo, keyed parameters evaluated at local (time since
// the clip's start), those of GPU and compositor packages brought into range, pixel-measured ones
// scaled by pixelScale (render width over canvas width).
QList<tovel::EffectInstance> clipEffectsAt(const tovel::Clip &clip, tovel::TimeUs local, double pixelScale = 1.0);

// The faces of the clip's face track at t, when one of effects needs faces; empty otherwise.
QList<FaceLandmarks> clipFacesAt(const tovel::Clip &clip, const QList<tovel::EffectInstance> &effects,
                                 tovel::TimeUs t);

// A shape clip's outline filled and stroked on a transparent w x h RGBA8888 picture, stroke width
// and corner radius at render scale s; null for any other clip.
QImage renderShapeImage(const tovel::Clip &clip, int w, int h, double s);

// The fill of a shape style over r: none, solid, or a linear or radial gradient.
QBrush shapeFillBrush(const tovel::ShapeStyle &style, const QRectF &r);
