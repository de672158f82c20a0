/*
 * Gives the process a temporary home through its environment variables, and keeps a list of set-up
 * functions to run later. Both live in function-local statics, so they exist from first use, even
 * during the start-up of other files.
 */
#include "support/testenvironment.h"

#include <vector>

#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tovel::test {
namespace {

struct IsolatedHome {
    std::string path;
    ~IsolatedHome()
    {
        // Setting TOVEL_KEEP_TEST_HOME, to any value, leaves the folder in place for a look
        // afterwards.
        if (!path.empty() && !std::getenv("TOVEL_KEEP_TEST_HOME")) {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    }
};

IsolatedHome &home()
{
    static IsolatedHome h;
    return h;
}

} // namespace

void isolateUserFolders()
{
    // A second call keeps the first folder.
    if (!home().path.empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "tovel-test-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place. If it fails, the path stays empty and
    // HOME is unchanged.
    if (!mkdtemp(pattern.data()))
        return;
    home().path = pattern;
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    setenv("XDG_CACHE_HOME", (pattern + "/.cache").c_str(), 1);
}

QString isolatedHome()
{
    return QString::fromStdString(home().path);
}

void configureTestApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tovel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tovel"));
    QStandardPaths::setTestModeEnabled(true);
}

namespace {

std::vector<void (*)()> &applicationSetups()
{
    static std::vector<void (*)()> setups;
    return setups;
}

} // namespace

bool addApplicationSetup(void (*setup)())
{
    applicationSetups().push_back(setup);
    // The result lets a static variable's initialiser make the call.
    return true;
}

void runApplicationSetups()
{
    for (void (*setup)() : applicationSetups())
        setup();
}

} // namespace tovel::test
