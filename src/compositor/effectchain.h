#pragma once

#include "ai/facelandmarks.h"
#include "model/project.h"

#include <QImage>
#include <QList>
#include <QString>

// A clip's video effects run over its picture in the order the user stacked them: consecutive GPU
// packages in one executor call, consecutive FFmpeg filters (effects without a catalogue package,
// and packages built on a filter) in one filter graph, compositor packages passed over. Also the
// time-echo blend and the evaluation of keyed effect parameters. Stateless apart from the kept
// filter graphs; any thread but the GL thread.

// The picture through every applicable effect; the picture unchanged for a null picture or no
// effects. timeUs feeds the GPU time uniforms, faces the face uniforms. With a non-empty graphScope
// (the clip the chain belongs to) each FFmpeg graph is kept for the next call of that scope while
// its description and the picture size stay the same, so that filters keep their state from frame
// to frame; with an empty scope each graph is built and freed in the call.
QImage applyEffectChain(const QImage &image, const QList<tovel::EffectInstance> &effects, qint64 timeUs,
                        const QList<FaceLandmarks> &faces, const QString &graphScope = QString());

// One picture from frames[0] (the current one) and the frames before it (frames[i] i steps back):
// oldest first, each newer frame drawn over at decay^i, the current one at full opacity. On the
// GPU when it is available, else (or when it gives nothing) on the CPU. Null without a usable frame.
QImage blendTimeEchoFrames(const QList<QImage> &frames, double decay, int blendMode);
// The CPU blend alone: QPainter with source-over, plus or screen; frames of another size than the
// oldest usable one are skipped.
QImage blendTimeEchoFramesOnCpu(const QList<QImage> &frames, double decay, int blendMode);

// "add" 1, "screen" 2 (trimmed, any case), anything else 0 (normal).
int timeEchoBlendMode(const QString &text);

// A copy whose keyed parameters hold their value at timeUs, as numbers; others keep theirs.
tovel::EffectInstance evaluatedAt(const tovel::EffectInstance &effect, qint64 timeUs);

// Whether the effect adds an FFmpeg filter to a graph: its package is built on one ("libav"), or it
// has no package in the catalogue and names an allowed filter itself.
bool runsAsFfmpegFilter(const tovel::EffectInstance &effect);

// "[in] a,b,format=rgba [out]" from the FFmpeg descriptions of the effects; empty when none has one.
QString libavFilterGraphText(const QList<tovel::EffectInstance> &effects);

// The picture through a filter graph description with the labels [in] and [out]: a picture of the
// graph's output size, the input unchanged when the graph fails or holds its frame back, null when
// a frame without size comes out. Builds and frees the graph in the call.
QImage runLibavFilter(const QImage &image, const QString &graphText);
