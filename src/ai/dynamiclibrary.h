#pragma once

#include <QString>

// Loading a shared library at run time by its full path and finding its exports: the few calls the
// ONNX Runtime loader needs, over dlopen and dlsym. Paths are handed to the system in UTF-8. A
// loaded library is never unloaded.
namespace DynamicLibrary {

struct Loaded {
    void *handle = nullptr;  // null when the load failed
    int errorCode = 0;       // the system's error number of a failed load
    QString errorText;       // the loader's own explanation of a failed load
};

// Loads the library at `path`, resolving all its symbols now and keeping them to itself. A failure
// reports the error number the system left (for example ENOENT for a missing file), or ENOEXEC when
// the file is there but is no loadable library.
Loaded load(const QString &path);

// The address of the exported symbol, or null when the library has none of that name.
void *symbol(void *handle, const char *name);

} // namespace DynamicLibrary
