#pragma once

#include "compositor/gpulayer.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <utility>

struct EffectPipeline;

// One picture to draw: a canvas, a background and the items over it in drawing order (the first
// lowest). Built on the compositor's thread and read on the GL thread while the builder waits.
struct GpuScene {
    // A layer, or a transition between two layers.
    struct Item {
        Item() = default;
        Item(const Item &) = default;
        Item(Item &&) noexcept = default;
        Item &operator=(const Item &) = default;
        // A moved-from item is left empty, not holding the target's old pictures.
        Item &operator=(Item &&other) noexcept { return assignByRebuilding(*this, std::move(other)); }

        // 0: a layer drawn from layer; any other value: a transition from from to to.
        int kind = 0;
        // tovel::BlendMode of a layer item; transitions always draw normally.
        int blendMode = 0;
        GpuLayer layer;
        GpuLayer from;
        GpuLayer to;
        // "transition:" and the transition kind: the key of the package's programs.
        QString transitionId;
        // The transition package's pipeline, or null when there is no usable one. Shares ownership
        // with the catalogue build it came from, so a reload of the catalogue on another thread
        // cannot free it while the scene is drawn (for a catalogue package:
        // std::shared_ptr<const EffectPipeline>(package, &package->pipeline)).
        std::shared_ptr<const EffectPipeline> pipeline;
        // The transition's uniform values.
        QVariantMap params;
        // 0 at the transition's start, 1 at its end.
        double progress = 0.0;
        // Microseconds since the transition's start.
        qint64 timeUs = 0;

        bool isTransition() const { return kind != 0; }
    };

    // Output size; an empty canvas renders nothing.
    QSize canvasSize;
    // Opaque clear colour; an invalid colour counts as black.
    QColor background = Qt::black;
    // tovel::ProjectBackground kind: 0 plain colour, 1 blurred fill from backgroundImage.
    int backgroundKind = 0;
    // Blur radius in texture taps for kind 1 (the renderer clamps it to 1 .. 64).
    double blurStrength = 20.0;
    QImage backgroundImage;
    QList<Item> items;
};
