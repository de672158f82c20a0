#pragma once

#include <QString>

// The noise-removal audio folder, "denoised" under the application-data location.

// The folder's path, created if needed; empty when the application-data location is unknown.
QString denoiseCacheDir();
// A new file name in the folder: a fresh UUID, the tag ("", "-preview" or "-original") and ".flac";
// empty when the folder is unknown.
QString newDenoiseCacheFile(const QString &tag);
// At start-up: removes previews ("*-preview.flac"), untreated samples ("*-original.flac") and
// unfinished files ("*.flac.part"); applied results stay.
void purgeDenoiseCache();
