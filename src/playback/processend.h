#pragma once

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace tovel {

// Ends the process once main's own objects are gone: the leak check of an AddressSanitizer build
// runs, the standard streams are flushed, and the libraries' static destructors are skipped. Qt's
// sound-server client disconnects from the server in one of them without holding its own main
// loop's lock while that loop's thread still runs, which now and then aborts a process that has
// used the sound output after all its work is done.
[[noreturn]] inline void endProcess(int code)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace tovel
