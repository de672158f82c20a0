#pragma once

#include <QString>

// FFmpeg's format, codec, utility, scaling and resampling libraries, opened on the first call of any
// of their functions instead of linked: the codec and format libraries map a long chain of encoders,
// network protocols and image libraries that an editor which has opened no media yet has no use
// for. The code calls FFmpeg's functions as its headers declare them; ffmpeglibraries.cpp defines
// each one the code uses and forwards it to the opened library.
struct FfmpegLibraries {
    // Opens the libraries of the major versions built against and resolves their functions, once,
    // on any thread. False where they cannot be, with why in `error`; every function then fails
    // as it does on an error of its own (a null result, a negative error code).
    static bool open(QString *error = nullptr);
};
