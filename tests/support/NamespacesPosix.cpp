// The helpers of TestSupport.h that need Linux namespaces.

#include "support/TestSupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string runWithoutNetwork(const std::function<std::string()>& job)
{
    return runIsolated(CLONE_NEWNET, job);
}

std::string makeFolderReadOnly(const std::filesystem::path& folder)
{
    const std::string path = folder.string();
    // The mount tree is made private first, so that nothing mounted here spreads back to the
    // namespace it was copied from. Binding the folder onto itself turns it into a mount point,
    // which the remount needs in order to make this folder alone read-only.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("<read-only mount failed: ") + std::strerror(errno) + ">";
    return "";
}

std::string runIsolated(int namespaces, const std::function<std::string()>& job)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<pipe failed>";
    const pid_t child = ::fork();
    if (child < 0)
        return "<fork failed>";
    // The child leaves by _exit, which skips the exit handlers and the unflushed output buffers
    // that fork copied from the parent.
    if (child == 0) {
        ::close(channel[0]);
        std::string result = ::unshare(namespaces) == 0 ? job() : "<unshare failed: run as root>";
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    // Reads to end of file before waiting: a child with more text than the pipe holds would
    // otherwise block in write while the parent waits for it.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "<child crashed>";
    return result;
}
