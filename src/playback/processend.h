#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tovel {

// True while a thread of the sound-server client's main loop ("threaded-ml") runs in this process:
// Qt's sound output and device list each start one.
inline bool soundServerClientRuns()
{
    std::error_code error;
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "threaded-ml")
            return true;
    }
    return false;
}

// Ends the process once main's own objects are gone. Qt's sound-server client disconnects from the
// server in a static destructor without holding its own main loop's lock while that loop's thread
// still runs, which now and then aborts a process that has used the sound output after all its
// work is done. So where that client runs, the process ends without the static destructors, with
// the standard streams flushed; elsewhere it exits as usual. (Without the libraries' teardown their
// caches and the client's objects are still held at the end, so a leak check of such a process would
// report them: it is not run there.)
[[noreturn]] inline void endProcess(int code)
{
    if (!soundServerClientRuns())
        std::exit(code);
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace tovel
