#pragma once

// What the end-to-end tests stand on: child processes that never outlive the test,
// a private network of two namespaces, the simulated adapter running as a process
// inside it, and the expectations on what that adapter must have received.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

using namespace std::chrono_literals;

inline constexpr const char* kAdapterAddress = "192.168.4.1";
inline constexpr const char* kPcAddress = "192.168.4.2";
inline constexpr int kAdapterPort = 11880;

struct ChildOptions {
    std::filesystem::path output;         // stdout and stderr go here; empty: /dev/null
    std::vector<std::string> environment;  // NAME=VALUE added to ours
};

// One child process. It gets SIGKILL if the test process dies first, and the object
// stops it (SIGTERM, then SIGKILL) when it goes.
class Child {
public:
    Child(const std::vector<std::string>& argv, ChildOptions options = {});
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const { return pid_; }
    // The wait status once the child has ended; nothing while it runs.
    std::optional<int> poll();
    // Waits up to timeout for the end; nothing if it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL after grace; returns the wait status.
    int stop(std::chrono::milliseconds grace = 5s);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct RunResult {
    int exitCode = -1;  // -1: killed by a signal or at the deadline
    bool timedOut = false;
    std::string output;  // stdout and stderr together
};

// Runs a command to its end, or kills it at the deadline.
RunResult run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline = 30s,
              const std::vector<std::string>& environment = {});
// Like run, and raises std::runtime_error with the output unless it exits with 0.
std::string runOrThrow(const std::vector<std::string>& argv, std::chrono::milliseconds deadline = 30s);

// Ends whatever still runs in the namespaces named (a test started it), deletes them
// and empties the list; a namespace that cannot be deleted fails the test.
void deleteNamespaces(std::vector<std::string>& made);

// Two network namespaces of their own, joined by a veth pair: the adapter side holds
// 192.168.4.1/24, the PC side 192.168.4.2/24 with its default route via 192.168.4.1.
// Traffic to the adapter's address or to 255.255.255.255 from the PC side stays
// between the two. The destructor ends what still runs inside and deletes both.
class PrivateNetwork {
public:
    PrivateNetwork();  // raises std::runtime_error when the namespaces cannot be made
    PrivateNetwork(const PrivateNetwork&) = delete;
    PrivateNetwork& operator=(const PrivateNetwork&) = delete;
    ~PrivateNetwork();

    // The adapter is switched off: nothing on its side answers, not even its system
    // (which would refuse datagrams to a port nobody listens on). Its link goes down,
    // and the PC keeps a fixed hardware address for 192.168.4.1 so that no failed
    // address lookup reports the host unreachable during the detection's waits either.
    void switchOffAdapter();

    const std::string& adapterSide() const { return adapter_; }
    const std::string& pcSide() const { return pc_; }

    // argv prefixed with "ip netns exec <namespace>".
    std::vector<std::string> inAdapterSide(const std::vector<std::string>& argv) const;
    std::vector<std::string> inPcSide(const std::vector<std::string>& argv) const;

private:
    void tearDown();

    std::string adapter_;
    std::string pc_;
    std::vector<std::string> made_;
};

// A flashing station: one PC namespace with an interface per adapter, pc1 .. pcN,
// each joined by its own veth pair to an adapter namespace of its own that holds
// 192.168.4.1/24, and every PC interface 192.168.4.2/24, as each adapter's DHCP would
// hand out. Only a socket bound to an interface reaches a given adapter. With a
// spare, one more interface (the last, pc<N+1>) leads to a namespace where nothing
// answers. The destructor ends what still runs inside and deletes them all.
class StationNetwork {
public:
    StationNetwork(int adapters, bool spare);  // raises std::runtime_error when they cannot be made
    StationNetwork(const StationNetwork&) = delete;
    StationNetwork& operator=(const StationNetwork&) = delete;
    ~StationNetwork();

    // The PC's interface to adapter i (from 0), and argv prefixed to run there.
    static std::string pcInterface(int i) { return "pc" + std::to_string(i + 1); }
    std::vector<std::string> inAdapter(int i) const;
    std::vector<std::string> inPc(const std::vector<std::string>& argv) const;
    // The same inside the PC namespace as the unprivileged user nobody.
    std::vector<std::string> inPcAsUser(const std::vector<std::string>& argv) const;
    // The namespaces, for a test that plays with the links: the adapter side's end
    // of the cable to pc<i+1> is named "adapter" there.
    const std::string& adapterSide(int i) const { return adapters_[std::size_t(i)]; }
    const std::string& pcSide() const { return pc_; }

    // The dongle of pc<i+1> pulled out: the interface and its cable are gone. Plugged
    // in again, both are made anew with the same names and addresses, the adapter
    // side's end with that hardware address, and the interface with a new index;
    // what runs on the adapter side stays.
    void unplug(int i) const;
    void plugIn(int i, const std::string& hardwareAddress) const;

    // Waits until pc<i+1> has seen its link go down once the adapter side's end is
    // down, which empties the PC's neighbour table for it, as a unit switched off for
    // a while does. (A link down and up again in a moment may go unseen: the PC then
    // sends to the unit that was there until it finds its neighbour entry stale.)
    // Raises std::runtime_error when it does not.
    void awaitLinkLost(int i) const;

private:
    // The cable to pc<i+1>; its adapter side's end with that hardware address (empty:
    // the system's choice).
    void connect(int i, const std::string& hardwareAddress) const;
    void awaitLink(int i) const;
    // Until `ip link show` says shown of pc<i+1>; raises with otherwise after a while.
    void awaitLinkShowing(int i, const std::string& shown, const std::string& otherwise) const;

    std::string pc_;
    std::vector<std::string> adapters_;
    std::vector<bool> answering_;
    std::vector<std::string> made_;
};

// zenvar-sim bound to 0.0.0.0:11880 inside the adapter side, so that it also takes
// broadcasts, logging every datagram and writing the received image when stopped.
class AdapterProcess {
public:
    AdapterProcess(const PrivateNetwork& network, const std::vector<std::string>& options,
                   const std::filesystem::path& folder);
    // The same inside whatever namespace the prefix ("ip netns exec <name>") enters.
    AdapterProcess(const std::vector<std::string>& inNamespace, const std::vector<std::string>& options,
                   const std::filesystem::path& folder);

    // Stops it with SIGTERM; the received image is written on the way out.
    void stop();

    // Every datagram received so far, in order; a data command reads "<data block k>".
    std::vector<std::string> commands() const;
    // Waits until the log holds a datagram equal to command.
    bool waitForCommand(const std::string& command, std::chrono::milliseconds timeout) const;
    // The image the data commands carried, decoded; valid after stop().
    std::vector<std::uint8_t> receivedImage() const;
    std::string logText() const;

private:
    std::filesystem::path log_;
    std::filesystem::path imageOut_;
    std::filesystem::path output_;
    Child child_;
};

// The region the loader must send of image: from offset 3072 up to the end after
// trailing 0xFF bytes are trimmed, raised to a multiple of 1024.
std::int32_t regionEnd(const std::vector<std::uint8_t>& image);
std::vector<std::uint8_t> expectedTransfer(const std::vector<std::uint8_t>& image);
int expectedBlocks(const std::vector<std::uint8_t>& image);

// What the adapter must receive.
std::vector<std::string> detectionCommands(bool bootloaderState);
std::vector<std::string> transferCommands(int blocks);                    // a complete update
std::vector<std::string> abortedTransferCommands(int failingBlock);       // ended by "Q"
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

// Where screenshots of the end state are kept: <build dir>/e2e-artifacts.
std::filesystem::path artifactDir();
// A name for files of the running test, from its suite and test names.
std::string currentTestFileName();

// Bytes written as the simulated adapter's log and zenvar-flash's trace write them:
// \xNN for anything but printable ASCII.
std::string unescapedBytes(const std::string& text);

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A Linux path as a Windows program under Wine names it: Wine maps the file system to drive Z:.
std::string windowsPath(const std::filesystem::path& path);
std::string readText(const std::filesystem::path& path);

// The Unix process in the network namespace ns whose command line begins with
// program: Wine runs a Windows program under that program's path.
std::optional<pid_t> processIn(const std::string& ns, const std::string& program);

}  // namespace e2e
