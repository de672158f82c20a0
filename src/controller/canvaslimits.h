#pragma once

// The frame sizes a project may have, in pixels.
constexpr int kMinCanvasSide = 16;
constexpr int kMaxCanvasWidth = 7680;
constexpr int kMaxCanvasHeight = 4320;
