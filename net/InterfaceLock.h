#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace net {

// Which of our programs holds an interface.
struct InterfaceHolder {
    std::string program;          // "zenvar-flash line"; empty: not known
    std::uint64_t processId = 0;  // 0: not known
};

// "zenvar-flash line (process 1234)"; "another program" when not known.
std::string holderDescription(const InterfaceHolder& holder);

// An interface that another of our programs talks through: a second program there
// would run its own transfer into the same controller. "pc1 is in use by
// zenvar-flash line (process 1234)".
class InterfaceInUse : public std::runtime_error {
public:
    InterfaceInUse(std::string interfaceName, InterfaceHolder holder);

    const std::string& interfaceName() const { return interfaceName_; }
    const InterfaceHolder& holder() const { return holder_; }

private:
    std::string interfaceName_;
    InterfaceHolder holder_;
};

// One program's hold on a network interface, for as long as it talks through it:
// while the object lives, no other lock of that interface can be taken, in this
// process or any other of any user. The system lets go of it when the process
// ends, however it ends. Per system: flock on a file in /run/lock, one for each
// interface of each network namespace (InterfaceLockPosix.cpp); a named mutex of
// the session (InterfaceLockWin32.cpp). Taken and let go on the same thread.
class InterfaceLock {
public:
    // interfaceName: the system's name of the interface (NetworkInterface::name),
    // so that its index and its name take one lock; program: the holder's name as
    // the refusal tells it. Raises InterfaceInUse when the interface is held, and
    // std::runtime_error with the system's reason when no lock can be taken.
    InterfaceLock(const std::string& interfaceName, const std::string& program);
    ~InterfaceLock();
    InterfaceLock(InterfaceLock&& other) noexcept;
    InterfaceLock& operator=(InterfaceLock&& other) noexcept;

    const std::string& interfaceName() const { return interfaceName_; }

private:
    struct Held;

    std::string interfaceName_;
    std::unique_ptr<Held> held_;
};

// The lock of the interface that text names now, by its name or its index (as
// findInterface finds it), taken under the system's name of the interface. Raises
// InterfaceError as findInterface does, and what the lock raises.
InterfaceLock lockInterfaceNamed(const std::string& text, const std::string& program);

// An interface name as it may stand in a file or object name: letters, digits, '.',
// '-' and '_' as they are, any other byte as %XX.
std::string lockNameOf(const std::string& interfaceName);

// What the holder leaves for the programs it refuses: "program\nprocess id\n", and back.
std::string holderText(const InterfaceHolder& holder);
InterfaceHolder holderFromText(const std::string& text);
// The holder from what read() gives, waiting a moment for one that has just taken
// the lock to write itself there; not known when it has not.
InterfaceHolder holderOnceWritten(const std::function<std::string()>& read);

}  // namespace net
