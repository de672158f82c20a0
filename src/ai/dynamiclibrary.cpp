#include "ai/dynamiclibrary.h"

#include <QFile>

#include <cerrno>
#include <dlfcn.h>

namespace DynamicLibrary {

Loaded load(const QString &path)
{
    Loaded result;
    dlerror();
    errno = 0;
    result.handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!result.handle) {
        // dlopen sets errno only when the file itself cannot be opened or read.
        result.errorCode = errno != 0 ? errno : ENOEXEC;
        if (const char *text = dlerror())
            result.errorText = QString::fromLocal8Bit(text);
    }
    return result;
}

void *symbol(void *handle, const char *name)
{
    if (!handle || !name)
        return nullptr;
    dlerror();
    return dlsym(handle, name);
}

} // namespace DynamicLibrary
