#include "RecordSystem.h"

#include "RecordFolder.h"

#include <cstdlib>
#include <sys/utsname.h>
#include <unistd.h>

namespace record {

std::filesystem::path defaultRecordFolder()
{
    // An empty or relative XDG_STATE_HOME is to be ignored, as the XDG base directories say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/')
        return std::filesystem::path(state) / "zenvar-loader";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0')
        return {};
    return std::filesystem::path(home) / ".local" / "state" / "zenvar-loader";
}

std::string systemDescription()
{
    utsname system{};
    if (uname(&system) != 0)
        return "Linux";
    return std::string(system.sysname) + " " + system.release + " " + system.machine;
}

std::FILE* createNewFile(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wx");
}

int descriptorOf(std::FILE* file)
{
    return fileno(file);
}

void syncToDisk(int descriptor)
{
    fdatasync(descriptor);
}

}  // namespace record
