#pragma once

#include "media/mediaprobe.h"
#include "model/project.h"

#include <QString>

// What the media import decides from a file's name and from its probe.

// The suffix after the last dot, in lower case, is one of the picture suffixes ("png", "jpg",
// "jpeg", "gif", "webp", "bmp", "tiff", "tif", "svg").
bool isImageFile(const QString &path);
// ... one of the sound suffixes ("mp3", "wav", "aac", "flac", "ogg", "m4a", "wma", "aiff", "aif").
bool isAudioFile(const QString &path);

// The library record of a probed file (no id): kind (a picture suffix gives an image; else moving
// pictures a video, cover art alone does not count; else a sound stream audio; else other),
// duration and its text, the last video stream's size, rate, rotation and codec, the last audio
// stream's rate and channels, audio presence, and the cached thumbnail and filmstrip (a thumbnail
// serves as the filmstrip of anything but a video). Runs on any thread; makes the picture files.
tovel::Asset assetFromProbe(const QString &path, const QString &name, const MediaProbeResult &probe);

// "mm:ss" below an hour (total minutes, two digits at least), "h:mm:ss" from an hour on; empty for 0
// and below.
QString formatAssetDuration(qint64 us);
