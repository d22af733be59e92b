// The interface lock on Linux: flock on a file of /run/lock (every user may make
// files there, and none may remove another's), named for the interface and for
// the network namespace, since each namespace has interfaces of its own that share
// their names with others'. The file holds the holder's name and process.

#include "net/InterfaceLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {
namespace {

std::string lockFolder()
{
    struct stat folder {};
    if (::stat("/run/lock", &folder) == 0 && S_ISDIR(folder.st_mode))
        return "/run/lock";
    return "/tmp";  // a system without /run/lock: the other folder every user may write to
}

std::string networkNamespace()
{
    struct stat space {};
    return ::stat("/proc/self/ns/net", &space) == 0 ? std::to_string(space.st_ino) : "0";
}

[[noreturn]] void cannotLock(const std::string& interfaceName, const std::string& path, int error)
{
    throw std::runtime_error("Cannot lock the interface " + interfaceName + " (" + path + "): " +
                             std::strerror(error) + ".");
}

// Opens the lock file as it is, or makes it; -1 with errno set. A file another user
// made is opened without O_CREAT, which protected_regular would refuse in a sticky
// folder.
int openLockFile(const std::string& path, bool& writable)
{
    for (;;) {
        writable = true;
        int descriptor = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0 && errno == EACCES) {
            writable = false;  // locked all the same, but the holder's name stays the last writer's
            descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (descriptor >= 0 || errno != ENOENT)
            return descriptor;
        descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::fchmod(descriptor, 0666);  // whatever the umask: every user's programs record themselves
            return descriptor;
        }
        if (errno != EEXIST)
            return -1;
    }
}

std::string contents(int descriptor)
{
    std::string text;
    char buffer[256];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(descriptor, buffer, sizeof buffer, at);
        if (got <= 0)
            return text;
        text.append(buffer, std::size_t(got));
        at += got;
    }
}

bool sameFile(int descriptor, const std::string& path)
{
    struct stat held {}, named {};
    return ::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

}  // namespace

struct InterfaceLock::Held {
    Held(int descriptor, std::string path) : descriptor(descriptor), path(std::move(path)) {}
    ~Held()
    {
        // Removed while still locked: a program that opened it meanwhile finds, once it
        // has the lock, that the path names another file now, and tries again.
        ::unlink(path.c_str());
        ::close(descriptor);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    int descriptor;
    std::string path;
};

InterfaceLock::InterfaceLock(const std::string& interfaceName, const std::string& program)
    : interfaceName_(interfaceName)
{
    const std::string path =
        lockFolder() + "/zenvar-loader-" + networkNamespace() + "-" + lockNameOf(interfaceName) + ".lock";
    for (;;) {
        bool writable = false;
        const int descriptor = openLockFile(path, writable);
        if (descriptor < 0)
            cannotLock(interfaceName, path, errno);
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error != EWOULDBLOCK) {
                ::close(descriptor);
                cannotLock(interfaceName, path, error);
            }
            InterfaceHolder holder = holderOnceWritten([descriptor] { return contents(descriptor); });
            ::close(descriptor);
            throw InterfaceInUse(interfaceName, std::move(holder));
        }
        // The holder before may have removed the file between our open and our lock.
        if (!sameFile(descriptor, path)) {
            ::close(descriptor);
            continue;
        }
        held_ = std::make_unique<Held>(descriptor, path);
        // A holder that cannot write its name holds the interface all the same; those
        // it refuses cannot name it.
        const std::string text = holderText({program, std::uint64_t(::getpid())});
        if (writable && ::ftruncate(descriptor, 0) == 0)
            (void)!::pwrite(descriptor, text.data(), text.size(), 0);
        return;
    }
}

InterfaceLock::~InterfaceLock() = default;
InterfaceLock::InterfaceLock(InterfaceLock&& other) noexcept = default;
InterfaceLock& InterfaceLock::operator=(InterfaceLock&& other) noexcept = default;

}  // namespace net
