#pragma once

#include "model/timeus.h"

// How much sound a job holds in memory at once. Each job reads its whole range into one buffer, so
// these bound the memory it asks for (the counts also stay far inside an int).

// Speech recognition: mono at 16 kHz, 4 bytes a sample: about 0.9 GB.
constexpr tovel::TimeUs kMaxCaptionSourceUs = 4LL * 3600 * 1000000;
// Beat analysis: stereo at 22050 Hz, 8 bytes a frame, and the detector's mono copy: about 0.95 GB.
constexpr tovel::TimeUs kMaxBeatAnalysisUs = 3600LL * 1000000;
// The subtitle editor's voice waveform: stereo at 8000 Hz, 8 bytes a frame: about 0.23 GB.
constexpr tovel::TimeUs kMaxSubtitleWaveformUs = 3600LL * 1000000;
// Noise removal: stereo at 48 kHz, 8 bytes a frame, then one channel's mono copy and its clean
// result beside it: about 0.9 GB.
constexpr tovel::TimeUs kMaxDenoiseSourceUs = 20LL * 60 * 1000000;
