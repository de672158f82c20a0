#pragma once

#include "compositor/fbohandle.h"
#include "compositor/gpuframetexture.h"
#include "compositor/gpuscene.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QVector2D>

class GlRuntime;
class QOpenGLExtraFunctions;
class QOpenGLShaderProgram;

namespace tovel {
struct ClipMask;
}

// Draws a GpuScene on the GL thread: the background (plain or a blurred cover-scaled picture), then
// each layer after its GPU effects, placed with its rectangle, rotation, flips, opacity, mask and
// blend mode, and each transition from its two sides through the transition's pipeline or a
// crossfade. The result is read back as an image or left in one of the runtime's output framebuffers.
namespace GpuCompositor {

// Whether the GL runtime is (or could be) started.
bool isAvailable();

// Any thread but the GL thread; both block until the frame is done.
// The picture as straight-alpha RGBA8888 of the canvas size; null for an empty canvas, without a
// GL runtime or when no framebuffer could be made.
QImage render(const GpuScene &scene);
// The same picture as drawn, with premultiplied colour (RGBA8888_Premultiplied): one conversion
// less, for callers that need no straight alpha (an export, whose canvas is opaque).
QImage renderPremultiplied(const GpuScene &scene);
// The picture (premultiplied) in the next output framebuffer of the runtime's ring; texture 0 and
// an invalid size for an empty canvas, without a GL runtime or without a valid framebuffer.
GpuFrameTexture renderToTexture(const GpuScene &scene);

// ---- GL thread only, inside a job ----

// How the colour of a prepared picture is stored: layer sources and effect results hold straight
// alpha, transition sides (drawn over a transparent canvas) hold premultiplied colour.
enum class SourceAlpha { Straight, Premultiplied };

void drawScene(GlRuntime *glr, const GpuScene &scene, FboHandle &target);
void drawBackground(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuScene &scene);
// The layer's picture after its GPU effects, at the picture's own pixel size; empty when the layer
// is not visible or has no picture.
FboHandle prepareLayer(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &layer);
void drawLayer(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const FboHandle &source,
               const GpuLayer &layer, int blendMode, QSize canvasSize,
               SourceAlpha alpha = SourceAlpha::Straight);
// drawLayer from a texture of the given size (a cached still, a prepared picture).
void drawLayerTexture(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, GLuint source,
                      QSize sourceSize, const GpuLayer &layer, int blendMode, QSize canvasSize,
                      SourceAlpha alpha = SourceAlpha::Straight);
// A layer placed on the target in its blend mode: a video frame or a still without effects in one
// draw from its planes or the texture cache, any other through prepareLayer and drawLayer.
void drawLayerItem(GlRuntime *glr, QOpenGLExtraFunctions *f, FboHandle &target, const GpuLayer &layer,
                   int blendMode, QSize canvasSize);
// One side of a transition alone on a transparent canvas-sized framebuffer (premultiplied).
FboHandle renderTransitionSide(GlRuntime *glr, QOpenGLExtraFunctions *f, const GpuLayer &side, QSize canvasSize);
// The rasterized shape mask at size, made once per key and kept in the runtime's bounded mask set;
// 0 for shape none or a mask that rasterizes to nothing.
GLuint maskTexture(GlRuntime *glr, QOpenGLExtraFunctions *f, const tovel::ClipMask &mask, QSize size);
// One direction of the background blur, overwriting every pixel of destination.
void blurPass(GlRuntime *glr, QOpenGLExtraFunctions *f, QOpenGLShaderProgram *program, const FboHandle &source,
              FboHandle &destination, QVector2D direction, float radius);
void drawQuad(GlRuntime *glr, QOpenGLExtraFunctions *f);

// The canvas pixels a layer's quad can touch (its turned rectangle, rounded outwards with a pixel to
// spare), within the canvas; empty for a layer that draws nothing.
QRect layerBounds(const GpuLayer &layer, QSize canvasSize);

// The key a shape mask's texture is kept under; different masks or sizes give different keys.
QString maskKey(const tovel::ClipMask &mask, QSize size);

} // namespace GpuCompositor
