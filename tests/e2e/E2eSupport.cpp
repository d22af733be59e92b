/*
 * Runs the outside world of the end-to-end tests: child processes, network namespaces joined by
 * veth pairs, and the simulated adapter inside one of them. Commands go through Child, then run,
 * then runOrThrow, and the two network classes are built from ip commands run that way. A network
 * must exist before an AdapterProcess, which is started behind an "ip netns exec" prefix. The
 * adapter's log file is then decoded into the form that the expected command lists use, so a test
 * can compare the two directly. Namespace names carry the test process's pid, which lets a later
 * run find and remove leftovers.
 */
#include "E2eSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

// The owner's pid must follow this prefix directly, because the sweep parses it from there:
// "zenvar-e2e-4711-0-pc" belongs to process 4711.
constexpr std::string_view kNamespacePrefix = "zenvar-e2e-";
constexpr const char* kNamespaceFolder = "/run/netns";

// For error messages only: arguments are not quoted, so one that holds spaces can't be told from
// several.
std::string joined(const std::vector<std::string>& argv)
{
    std::string text;
    for (const auto& arg : argv)
        text += (text.empty() ? "" : " ") + arg;
    return text;
}

// Runs in the forked child and leaves only by exec or _exit, so the copied exit handlers and
// stream buffers of the test process are not run or flushed twice. Status 126 means the setup
// failed, 127 that the program could not be started.
[[noreturn]] void execChild(const std::vector<std::string>& argv, const ChildOptions& options, pid_t parent)
{
    // The child must not outlive a test process that crashed or was killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal covers only a parent that dies after the prctl call. One that died between
    // fork and prctl shows up here as a changed parent pid.
    if (::getppid() != parent)
        ::_exit(126);

    const int in = ::open("/dev/null", O_RDONLY);
    // Standard output and error share this one descriptor, so their text lands in the file in the
    // order written.
    const int out = options.output.empty()
                        ? ::open("/dev/null", O_WRONLY)
                        : ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        ::_exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Only the standard streams reach the program.
    for (int fd = 3; fd < 1024; ++fd)
        ::close(fd);
    // Entries must read NAME=value. Only the first equals sign splits, so the value may hold more
    // of them, and a variable inherited from the test process is overwritten.
    for (const auto& assignment : options.environment) {
        const auto equals = assignment.find('=');
        ::setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
    }

    // The pointers borrow the strings of argv, which stay alive until exec replaces the process.
    // argv needs at least the program's name.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Reached only when exec failed. Descriptor 2 is already the output file, so the message turns
    // up in the output that the parent reads.
    const std::string message = "cannot start " + argv[0] + ": " + std::strerror(errno) + "\n";
    (void)!::write(2, message.data(), message.size());
    ::_exit(127);
}

// Namespaces left by a test process that was killed before its destructors ran.
void sweepStaleNamespaces()
{
    // With the error_code overload a missing folder gives an empty loop instead of an exception,
    // as on a machine that never had a named namespace.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kNamespaceFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kNamespacePrefix))
            continue;
        // strtol stops at the dash after the pid, and gives 0 for a name without a number, which
        // is then left alone.
        const long owner = std::strtol(name.c_str() + kNamespacePrefix.size(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Just ESRCH proves that the owner is gone;
        // any other answer, and this process's own pid, keeps the namespace, so test processes can
        // run side by side.
        if (owner <= 0 || ::kill(pid_t(owner), 0) == 0 || errno != ESRCH)
            continue;
        // Deleting the name alone would leave the processes in the namespace running, so they are
        // killed first.
        const RunResult pids = run({"ip", "netns", "pids", name}, 10s);
        std::istringstream list(pids.output);
        for (long pid = 0; list >> pid;)
            ::kill(pid_t(pid), SIGKILL);
        // The result is ignored, since another test process may be sweeping the same name.
        run({"ip", "netns", "delete", name}, 10s);
    }
}

// Blocks count from 1, in the shortened form that decodeLogLine produces; the two must stay alike.
// A count of 0 gives an empty list.
std::vector<std::string> dataBlocks(int count)
{
    std::vector<std::string> blocks;
    for (int k = 1; k <= count; ++k)
        blocks.push_back("<data block " + std::to_string(k) + ">");
    return blocks;
}

// One log line of zenvar-sim: "<ms> <length> <bytes, \xNN escaped>", or
// "<ms> <length> <data block k, 1024 chars>".
std::string decodeLogLine(const std::string& line)
{
    // The two leading fields end at the first two spaces; everything after the second is the
    // command, which may hold spaces itself.
    const auto first = line.find(' ');
    const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos)
        throw std::runtime_error("unreadable adapter log line: " + line);
    const std::string rest = line.substr(second + 1);
    // The length is cut off at the comma: "<data block 3, 1024 chars>" becomes "<data block 3>".
    if (rest.starts_with("<data block "))
        return rest.substr(0, rest.find(',')) + ">";
    return unescapedBytes(rest);
}

}  // namespace

// Turns each \xNN back into its byte, so "X\x0D\x0A" becomes X, carriage return, line feed.
std::string unescapedBytes(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash that doesn't begin a full four-character escape is copied as it stands. The
        // bound keeps both digits inside the text.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            bytes += char(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            // Together with the loop's own step this passes over all four characters.
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

Child::Child(const std::vector<std::string>& argv, ChildOptions options)
{
    // Emptied before the child starts, so that whatever the caller reads there next is
    // this child's, not what an earlier one wrote.
    if (!options.output.empty())
        std::ofstream(options.output, std::ios::trunc);
    // Taken before the fork, so that the child can tell whether its parent has died since.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
    // execChild doesn't return, so only the parent leaves this constructor.
    if (pid_ == 0)
        execChild(argv, options, parent);
}

Child::~Child()
{
    // Blocks for up to two seconds before killing, and reaps the child, so neither a process nor a
    // zombie is left behind.
    stop(2s);
}

// A child can be reaped only once, so its status is kept for later calls. It is the raw wait
// status, to be read with WIFEXITED and WEXITSTATUS: exit code 1 is stored as 256 on Linux.
std::optional<int> Child::poll()
{
    if (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
    }
    return status_;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The child is polled before the clock is checked, so even a zero timeout notices one that has
    // already ended.
    while (!poll()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
    return status_;
}

// Returns the raw wait status. A child already reaped gets no signal, because its pid may belong
// to another process by now.
int Child::stop(std::chrono::milliseconds grace)
{
    if (poll())
        return *status_;
    ::kill(pid_, SIGTERM);
    if (wait(grace))
        return *status_;
    ::kill(pid_, SIGKILL);
    // SIGKILL can't be caught or ignored, so this wait needs no deadline.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = status;
    return status;
}

// Collects output and errors together through a temporary file, so a talkative command can't block
// on a full pipe. The exit code is set only if the command exited by itself in time.
RunResult run(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
              const std::vector<std::string>& environment)
{
    char pattern[] = "/tmp/zenvar-e2e-run-XXXXXX";
    // mkstemp reserves a unique name; the child reopens the file by its path, so this descriptor
    // isn't needed.
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        throw std::runtime_error("cannot make a temporary file");
    ::close(fd);
    const std::filesystem::path output = pattern;

    RunResult result;
    {
        // The inner block ends the child's lifetime before its output is read and the file
        // removed.
        Child child(argv, {output, environment});
        const std::optional<int> status = child.wait(deadline);
        if (!status) {
            result.timedOut = true;
            child.stop(0ms);
        } else if (WIFEXITED(*status)) {
            result.exitCode = WEXITSTATUS(*status);
        }
    }
    result.output = readText(output);
    std::filesystem::remove(output);
    return result;
}

std::string runOrThrow(const std::vector<std::string>& argv, std::chrono::milliseconds deadline)
{
    RunResult result = run(argv, deadline);
    if (result.exitCode != 0) {
        // The command's own output goes into the message, as it usually names the cause.
        throw std::runtime_error("'" + joined(argv) + "' " +
                                 (result.timedOut ? "did not end in time" : "failed") + ": " + result.output);
    }
    return result.output;
}

// Ends whatever still runs in the namespaces (a test started it) and deletes them.
void deleteNamespaces(std::vector<std::string>& made)
{
    for (const auto& name : made) {
        const RunResult pids = run({"ip", "netns", "pids", name}, 10s);
        std::istringstream list(pids.output);
        for (long pid = 0; list >> pid;)
            ::kill(pid_t(pid), SIGKILL);
        const RunResult deleted = run({"ip", "netns", "delete", name}, 10s);
        // Reported as a test failure rather than thrown: this runs from destructors, where an
        // exception would end the whole test process.
        if (deleted.exitCode != 0)
            ADD_FAILURE() << "could not delete network namespace " << name << ": " << deleted.output;
    }
    // A second call then finds nothing to do.
    made.clear();
}


PrivateNetwork::PrivateNetwork()
{
    sweepStaleNamespaces();
    // Keeps the names of several networks in one process apart: the first is "zenvar-e2e-4711-0",
    // the next "zenvar-e2e-4711-1".
    static std::atomic<int> made{0};
    const std::string stem = std::string(kNamespacePrefix) + std::to_string(::getpid()) + "-" +
                             std::to_string(made++);
    adapter_ = stem + "-adapter";
    pc_ = stem + "-pc";
    // A constructor that throws gets no destructor call, so the handler has to remove what was
    // made so far.
    try {
        for (const auto& name : {adapter_, pc_}) {
            runOrThrow({"ip", "netns", "add", name});
            // Noted only once it exists, so the cleanup never tries to delete a namespace that
            // could not be added.
            made_.push_back(name);
        }
        // Both ends are made inside their namespaces: the machine's own never sees them.
        runOrThrow({"ip", "link", "add", "name", "adapter", "netns", adapter_, "type", "veth", "peer", "name", "pc",
                    "netns", pc_});
        runOrThrow({"ip", "-n", adapter_, "address", "add", std::string(kAdapterAddress) + "/24", "dev", "adapter"});
        runOrThrow({"ip", "-n", pc_, "address", "add", std::string(kPcAddress) + "/24", "dev", "pc"});
        // Both links must be up before the default route is added, because the kernel refuses a
        // gateway behind an interface that is down.
        for (const auto& [name, device] : {std::pair{adapter_, "adapter"}, std::pair{pc_, "pc"}}) {
            runOrThrow({"ip", "-n", name, "link", "set", "lo", "up"});
            runOrThrow({"ip", "-n", name, "link", "set", device, "up"});
        }
        // The limited broadcast leaves by the default route's interface.
        runOrThrow({"ip", "-n", pc_, "route", "add", "default", "via", kAdapterAddress});
    } catch (const std::runtime_error& error) {
        tearDown();
        throw std::runtime_error(std::string("cannot make the private network; the end-to-end tests need root "
                                             "(CI runs them as root): ") +
                                 error.what());
    }
}

PrivateNetwork::~PrivateNetwork()
{
    tearDown();
}

void PrivateNetwork::tearDown()
{
    deleteNamespaces(made_);
}

// Makes the adapter silent without an error on the PC side. The fixed hardware address spares the
// address lookup, which would otherwise go unanswered and come back to the sender as an
// unreachable host.
void PrivateNetwork::switchOffAdapter()
{
    runOrThrow({"ip", "-n", adapter_, "link", "set", "adapter", "down"});
    runOrThrow({"ip", "-n", pc_, "neigh", "replace", kAdapterAddress, "lladdr", "02:00:00:00:00:01", "dev", "pc",
                "nud", "permanent"});
}

// Builds one PC side with a separate veth pair to each adapter side. With 2 adapters and a spare
// there are three sides: a1 and a2 get the adapter's address, and a3 is linked but never answers.
StationNetwork::StationNetwork(int adapters, bool spare)
{
    sweepStaleNamespaces();
    static std::atomic<int> made{0};
    // The "-st" keeps these names clear of PrivateNetwork's, whose counter also starts at 0.
    const std::string stem =
        std::string(kNamespacePrefix) + std::to_string(::getpid()) + "-st" + std::to_string(made++);
    pc_ = stem + "-pc";
    const int sides = adapters + (spare ? 1 : 0);
    try {
        runOrThrow({"ip", "netns", "add", pc_});
        made_.push_back(pc_);
        // Every interface has the same address, so replies come in on interfaces the
        // route to 192.168.4.0/24 does not prefer: no reverse-path filter may drop them.
        runOrThrow({"ip", "netns", "exec", pc_, "sysctl", "-qw", "net.ipv4.conf.all.rp_filter=0",
                    "net.ipv4.conf.default.rp_filter=0"});
        runOrThrow({"ip", "-n", pc_, "link", "set", "lo", "up"});
        for (int i = 0; i < sides; ++i) {
            const std::string side = stem + "-a" + std::to_string(i + 1);
            runOrThrow({"ip", "netns", "add", side});
            made_.push_back(side);
            adapters_.push_back(side);
            runOrThrow({"ip", "-n", side, "link", "set", "lo", "up"});
            // Must be set before connect, which looks up this entry to decide whether the side
            // gets an address.
            answering_.push_back(i < adapters);
            connect(i, "");
        }
        // Waiting only after all the pairs are switched on lets the links come up at the same
        // time.
        for (int i = 0; i < sides; ++i)
            awaitLink(i);
    } catch (const std::runtime_error& error) {
        deleteNamespaces(made_);
        throw std::runtime_error(std::string("cannot make the station's namespaces (root needed): ") + error.what());
    }
}

StationNetwork::~StationNetwork()
{
    deleteNamespaces(made_);
}

// Makes the pair and everything tied to it. Addresses and the neighbour entry vanish with an
// interface, so they are set anew on each connection. An empty hardwareAddress leaves the choice
// to the kernel.
void StationNetwork::connect(int i, const std::string& hardwareAddress) const
{
    const std::string& side = adapters_.at(std::size_t(i));
    const std::string device = pcInterface(i);
    std::vector<std::string> add{"ip", "link", "add", "name", "adapter"};
    if (!hardwareAddress.empty())
        add.insert(add.end(), {"address", hardwareAddress});
    add.insert(add.end(), {"netns", side, "type", "veth", "peer", "name", device, "netns", pc_});
    runOrThrow(add);
    runOrThrow({"ip", "-n", pc_, "address", "add", std::string(kPcAddress) + "/24", "dev", device});
    runOrThrow({"ip", "-n", side, "link", "set", "adapter", "up"});
    runOrThrow({"ip", "-n", pc_, "link", "set", device, "up"});
    if (answering_.at(std::size_t(i))) {
        runOrThrow({"ip", "-n", side, "address", "add", std::string(kAdapterAddress) + "/24", "dev", "adapter"});
    } else {
        // Nothing behind it answers, not even an address lookup: datagrams leave and vanish.
        runOrThrow({"ip", "-n", pc_, "neigh", "replace", kAdapterAddress, "lladdr", "02:00:00:00:00:01", "dev",
                    device, "nud", "permanent"});
    }
}

// Looks for shown in the one-line output of "ip link show" for up to 10 seconds. An interface that
// doesn't exist makes the command fail, which throws at once.
void StationNetwork::awaitLinkShowing(int i, const std::string& shown, const std::string& otherwise) const
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    const std::vector<std::string> show{"ip", "-n", pc_, "-o", "link", "show", "dev", pcInterface(i)};
    while (runOrThrow(show).find(shown) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(pcInterface(i) + " " + otherwise);
        std::this_thread::sleep_for(10ms);
    }
}

void StationNetwork::awaitLink(int i) const
{
    // A veth end reports its link a moment after both ends are switched on.
    awaitLinkShowing(i, "state UP", "did not come up");
}

// Meant for a PC interface that still exists while its far end is down or gone silent; after
// unplug there is no interface left to ask about.
void StationNetwork::awaitLinkLost(int i) const
{
    awaitLinkShowing(i, "NO-CARRIER", "kept its link");
}

// The namespaces stay, so what runs on the adapter side keeps running and plugIn can make the pair
// again.
void StationNetwork::unplug(int i) const
{
    // Deleting one end of a veth pair deletes the other.
    runOrThrow({"ip", "-n", pc_, "link", "del", pcInterface(i)});
}

// Needs an unplug first, since the interface names would otherwise be taken. The link is up on
// return.
void StationNetwork::plugIn(int i, const std::string& hardwareAddress) const
{
    connect(i, hardwareAddress);
    awaitLink(i);
}

// Gives only the prefix that enters the namespace; the caller appends the command.
std::vector<std::string> StationNetwork::inAdapter(int i) const
{
    return {"ip", "netns", "exec", adapters_.at(std::size_t(i))};
}

std::vector<std::string> StationNetwork::inPc(const std::vector<std::string>& argv) const
{
    return std::vector<std::string>{"ip", "netns", "exec", pc_} + argv;
}

// Entering a namespace needs root, so the privileges are dropped inside it, just before the
// command starts.
std::vector<std::string> StationNetwork::inPcAsUser(const std::vector<std::string>& argv) const
{
    return inPc(std::vector<std::string>{"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"} + argv);
}

std::vector<std::string> PrivateNetwork::inAdapterSide(const std::vector<std::string>& argv) const
{
    return std::vector<std::string>{"ip", "netns", "exec", adapter_} + argv;
}

std::vector<std::string> PrivateNetwork::inPcSide(const std::vector<std::string>& argv) const
{
    return std::vector<std::string>{"ip", "netns", "exec", pc_} + argv;
}

AdapterProcess::AdapterProcess(const PrivateNetwork& network, const std::vector<std::string>& options,
                               const std::filesystem::path& folder)
    : AdapterProcess(network.inAdapterSide({}), options, folder)
{
}

// The child's arguments read log_ and imageOut_, so those members must be declared before child_.
AdapterProcess::AdapterProcess(const std::vector<std::string>& inNamespace, const std::vector<std::string>& options,
                               const std::filesystem::path& folder)
    : log_(folder / "adapter.log"),
      imageOut_(folder / "adapter-image.bin"),
      output_(folder / "adapter.out"),
      child_(inNamespace + std::vector<std::string>{ZENVAR_SIM_PATH, "--address", "0.0.0.0", "--port",
                                                    std::to_string(kAdapterPort), "--log", log_.string(),
                                                    "--image-out", imageOut_.string()} +
                 options,
             {output_, {}})
{
    // Child empties the output file before starting, so a ready line from an earlier adapter in
    // the same folder can't be mistaken for this one's.
    const std::string ready = "listening on 0.0.0.0:" + std::to_string(kAdapterPort);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (readText(output_).find(ready) == std::string::npos) {
        // An adapter that has already ended is noticed at once, without waiting out the 10
        // seconds.
        if (child_.poll() || std::chrono::steady_clock::now() > deadline) {
            child_.stop(0ms);
            throw std::runtime_error("the simulated adapter did not start: " + readText(output_));
        }
        std::this_thread::sleep_for(10ms);
    }
}

// The adapter must answer SIGTERM by exiting with status 0; death by a signal counts as a failure
// too.
void AdapterProcess::stop()
{
    const int status = child_.stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the simulated adapter did not end cleanly: " + readText(output_));
}

// Reads the whole log afresh on each call, so it can be used while the adapter is still running.
std::vector<std::string> AdapterProcess::commands() const
{
    std::vector<std::string> commands;
    std::istringstream lines(readText(log_));
    // The adapter flushes whole lines; a line still being written has no line end yet.
    for (std::string line; std::getline(lines, line);) {
        // getline meets the end of the file only on a line without a line end. That line is left
        // for a later call, when it is complete.
        if (lines.eof())
            break;
        commands.push_back(decodeLogLine(line));
    }
    return commands;
}

// Compares whole decoded commands, and also finds one that was logged before this call.
bool AdapterProcess::waitForCommand(const std::string& command, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto seen = commands();
        if (std::find(seen.begin(), seen.end(), command) != seen.end())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
}

std::vector<std::uint8_t> AdapterProcess::receivedImage() const
{
    const std::string bytes = readText(imageOut_);
    return {bytes.begin(), bytes.end()};
}

std::string AdapterProcess::logText() const
{
    return readText(log_);
}

// The end of the data without its trailing 0xFF bytes, rounded up to a multiple of 1024: data
// ending at 5000 gives 5120. An image of nothing but 0xFF gives 0.
std::int32_t regionEnd(const std::vector<std::uint8_t>& image)
{
    std::int32_t end = std::int32_t(image.size());
    while (end > 0 && image[std::size_t(end - 1)] == 0xFF)
        --end;
    return (end + 1023) / 1024 * 1024;
}

// The first 3072 bytes are not sent. The image must reach as far as regionEnd, and that must be at
// least 3072.
std::vector<std::uint8_t> expectedTransfer(const std::vector<std::uint8_t>& image)
{
    return {image.begin() + 3072, image.begin() + regionEnd(image)};
}

// Each block carries 512 bytes, so a region ending at 5120 takes (5120 - 3072) / 512 = 4 blocks.
int expectedBlocks(const std::vector<std::uint8_t>& image)
{
    return (regionEnd(image) - 3072) / 512;
}

// In the bootloader state the firmware query is not expected.
std::vector<std::string> detectionCommands(bool bootloaderState)
{
    if (bootloaderState)
        return {".", "I1."};
    return {".", "I1.", "AT+MCUFIRMWARE?\r\n"};
}

std::vector<std::string> transferCommands(int blocks)
{
    return std::vector<std::string>{"AT+MCUFIRMWARE=\r\n", "P1."} + dataBlocks(blocks) +
           std::vector<std::string>{"X"};
}

// The failing block itself was sent and is therefore in the list: 3 gives blocks 1 to 3, then Q in
// place of the closing X.
std::vector<std::string> abortedTransferCommands(int failingBlock)
{
    return std::vector<std::string>{"AT+MCUFIRMWARE=\r\n", "P1."} + dataBlocks(failingBlock) +
           std::vector<std::string>{"Q"};
}

// Argument-dependent lookup doesn't search e2e for standard vectors, so callers outside need a
// using declaration or directive.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::filesystem::path artifactDir()
{
    const std::filesystem::path dir = E2E_ARTIFACT_DIR;
    std::filesystem::create_directories(dir);
    return dir;
}

// Parameterised tests have slashes in their names, which would otherwise be read as folders. Works
// only while a test is running, as there is no current test otherwise.
std::string currentTestFileName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so the check below also catches a write that fails only then,
    // such as on a full disk.
    file.close();
    if (!file)
        throw std::runtime_error("cannot write " + path.string());
}

// A missing or unreadable file gives an empty string, which the polling loops take as nothing
// written yet.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Wine maps drive Z: to the root folder, so path must be absolute: /tmp/a.bin becomes
// Z:\tmp\a.bin.
std::string windowsPath(const std::filesystem::path& path)
{
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::optional<pid_t> processIn(const std::string& ns, const std::string& program)
{
    std::istringstream pids(runOrThrow({"ip", "netns", "pids", ns}));
    for (pid_t pid; pids >> pid;) {
        // The kernel ends each argument with a null byte. Matching that byte too demands the whole
        // first argument, not just its beginning. A process that has ended since the listing reads
        // as empty and is passed over.
        const std::string commandLine = readText("/proc/" + std::to_string(pid) + "/cmdline");
        if (commandLine.starts_with(program + '\0'))
            return pid;
    }
    return std::nullopt;
}

}  // namespace e2e
