#pragma once

#include "model/timeus.h"

struct AVFormatContext;

// Source time 0 of a media file, in microseconds of its timestamps: the first timestamp of its first
// video stream, or of its first audio stream in a file without video (0 when the file does not say).
// Every stream of the file counts from this one origin, so that sound and picture keep the offset
// the file gives them (AAC priming alone puts a stream's first timestamp some 21 ms early).
tovel::TimeUs mediaTimeOriginUs(const AVFormatContext *format);
