#pragma once

#include "ai/facelandmarks.h"
#include "media/nv12frame.h"
#include "model/project.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>

#include <new>
#include <utility>

// Move assignment for the compositor's values: Qt's images and byte arrays swap on move
// assignment, which would leave the target's old frame alive in the source; the target is built
// anew from the source instead, which empties it.
template <typename T>
T &assignByRebuilding(T &self, T &&other) noexcept
{
    if (&self != &other) {
        self.~T();
        new (&self) T(std::move(other));
    }
    return self;
}

// One picture placed on the canvas, with what the GPU does to it. A plain value: the heavy members
// are implicitly shared, so copies share pixels; a move leaves the source's images, bytes, lists
// and strings empty and copies its scalars.
struct GpuLayer {
    GpuLayer() = default;
    GpuLayer(const GpuLayer &) = default;
    GpuLayer(GpuLayer &&) noexcept = default;
    GpuLayer &operator=(const GpuLayer &) = default;
    GpuLayer &operator=(GpuLayer &&other) noexcept { return assignByRebuilding(*this, std::move(other)); }

    // The source picture when it is not NV12; any format, straight alpha.
    QImage image;
    // A decoded frame in NV12 (Y plane, then interleaved UV, rows packed); when not empty it takes
    // the place of image.
    QByteArray nv12;
    // Width and height of nv12: both even and at least 2 when it is used.
    QSize nv12Size{0, 0};
    // How nv12's bytes turn into RGB, as the decoder stated them, so that the NV12 path and the
    // RGB path show the same colours.
    Nv12ColorRange nv12Range = Nv12ColorRange::Limited;
    Nv12ColorMatrix nv12Matrix = Nv12ColorMatrix::Bt709;
    // The clip's video effects still to run on the GPU, in order, parameters evaluated at timeUs.
    QList<tovel::EffectInstance> effects;
    // The clip's mask, in fractions of the source picture.
    tovel::ClipMask mask;
    // A decoded matte frame; when not null it is the mask (its red channel) instead of mask's shape.
    QImage maskImage;
    // Destination on the canvas in canvas pixels, before rotation.
    QRectF rect{0, 0, 0, 0};
    // Degrees about the centre of rect; positive turns clockwise on the picture.
    double rotation = 0.0;
    bool flipH = false;
    bool flipV = false;
    // At 0 or below the layer is not drawn.
    double opacity = 1.0;
    // Time since the clip's start, for the effects' time uniforms.
    qint64 timeUs = 0;
    // The faces of the clip's face track at this time, for effects that require faces.
    QList<FaceLandmarks> faces;
    // Set once the layer has a picture; an invisible layer is never drawn nor added to a scene.
    bool visible = false;
};
