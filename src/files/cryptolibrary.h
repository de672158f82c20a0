#pragma once

#include <QString>

// OpenSSL's crypto library, opened on the first call of one of its functions instead of linked: only
// checking a package's signature needs it, which an editor that installs nothing never does. The
// code calls OpenSSL's functions as its headers declare them; cryptolibrary.cpp defines each one the
// code uses and forwards it to the opened library.
struct CryptoLibrary {
    // Opens the library of the major version built against and resolves its functions, once, on
    // any thread. False where it cannot be, with why in `error`; every function then fails as on an
    // error of its own (a null result, -1).
    static bool open(QString *error = nullptr);
};
