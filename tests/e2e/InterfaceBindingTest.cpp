// Talking through one chosen interface. A PC with two interfaces, pc1 and pc2, both
// 192.168.4.2/24 (as each adapter's DHCP hands out), each joined by its own veth
// pair to an adapter namespace where the simulated adapter is 192.168.4.1: only a
// socket bound to an interface can choose which adapter it reaches. Everything
// runs in namespaces the test makes; nothing leaves them.

#include "E2eSupport.h"

#include "link/ComPort.h"
#include "net/NetworkInterface.h"
#include "net/SocketError.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

class TwoAdapterNetwork {
public:
    TwoAdapterNetwork()
    {
        // The prefix the end-to-end helpers sweep when a test process died early.
        static std::atomic<int> made{0};
        const std::string stem = "zenvar-e2e-" + std::to_string(::getpid()) + "-if" + std::to_string(made++);
        pc_ = stem + "-pc";
        adapters_ = {stem + "-a1", stem + "-a2"};
        try {
            for (const auto& name : {pc_, adapters_[0], adapters_[1]}) {
                runOrThrow({"ip", "netns", "add", name});
                made_.push_back(name);
            }
            // Replies from adapter 2 come in on pc2 while the route to 192.168.4.0/24
            // prefers pc1: no reverse-path filter may drop them.
            runOrThrow({"ip", "netns", "exec", pc_, "sysctl", "-qw", "net.ipv4.conf.all.rp_filter=0",
                        "net.ipv4.conf.default.rp_filter=0"});
            for (int i = 0; i < 2; ++i) {
                const std::string pcDevice = "pc" + std::to_string(i + 1);
                runOrThrow({"ip", "link", "add", "name", "adapter", "netns", adapters_[i], "type", "veth", "peer",
                            "name", pcDevice, "netns", pc_});
                runOrThrow({"ip", "-n", adapters_[i], "address", "add", std::string(kAdapterAddress) + "/24", "dev",
                            "adapter"});
                runOrThrow({"ip", "-n", pc_, "address", "add", std::string(kPcAddress) + "/24", "dev", pcDevice});
                runOrThrow({"ip", "-n", adapters_[i], "link", "set", "lo", "up"});
                runOrThrow({"ip", "-n", adapters_[i], "link", "set", "adapter", "up"});
                runOrThrow({"ip", "-n", pc_, "link", "set", pcDevice, "up"});
            }
            runOrThrow({"ip", "-n", pc_, "link", "set", "lo", "up"});
            // pc1 holds a second address with a label of its own: pc1's still, no interface of its own.
            runOrThrow({"ip", "-n", pc_, "address", "add", "10.7.0.1/24", "dev", "pc1", "label", "pc1:1"});
            // pc3: up without an IPv4 address; pc4: with one, but down. Their peers
            // wait unused in the adapter namespaces.
            for (const auto& [pcDevice, adapter] : {std::pair{"pc3", adapters_[0]}, std::pair{"pc4", adapters_[1]}})
                runOrThrow({"ip", "link", "add", "name", "spare", "netns", adapter, "type", "veth", "peer", "name",
                            pcDevice, "netns", pc_});
            runOrThrow({"ip", "-n", adapters_[0], "link", "set", "spare", "up"});
            runOrThrow({"ip", "-n", pc_, "link", "set", "pc3", "up"});
            runOrThrow({"ip", "-n", pc_, "address", "add", "10.9.0.1/16", "dev", "pc4"});
            waitUntilUp({"pc1", "pc2", "pc3"});
        } catch (const std::runtime_error& error) {
            tearDown();
            throw std::runtime_error(std::string("cannot make the namespaces (root needed): ") + error.what());
        }
    }
    TwoAdapterNetwork(const TwoAdapterNetwork&) = delete;
    TwoAdapterNetwork& operator=(const TwoAdapterNetwork&) = delete;
    ~TwoAdapterNetwork() { tearDown(); }

    std::vector<std::string> inAdapter(int i) const { return {"ip", "netns", "exec", adapters_[std::size_t(i)]}; }

    // Runs job in a child process inside the PC namespace, as root or as the user
    // nobody; what job returned, or what went wrong.
    std::string inPc(bool asNobody, const std::function<std::string()>& job) const
    {
        const std::string path = "/run/netns/" + pc_;
        return runIsolated(0, [&]() -> std::string {
            const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (handle < 0 || ::setns(handle, CLONE_NEWNET) != 0)
                return "<cannot enter " + pc_ + ">";
            ::close(handle);
            if (asNobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                             ::setresuid(65534, 65534, 65534) != 0))
                return "<cannot become nobody>";
            try {
                return job();
            } catch (const std::exception& error) {
                return std::string("<raised: ") + error.what() + ">";
            }
        });
    }

private:
    // A veth end reports its link a moment after both ends are switched on.
    void waitUntilUp(const std::vector<std::string>& devices) const
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (const auto& device : devices) {
            while (runOrThrow({"ip", "-n", pc_, "-o", "link", "show", "dev", device}).find("state UP") ==
                   std::string::npos) {
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error(device + " did not come up");
                std::this_thread::sleep_for(10ms);
            }
        }
    }

    void tearDown() { deleteNamespaces(made_); }

    std::string pc_;
    std::array<std::string, 2> adapters_;
    std::vector<std::string> made_;
};

// Opens a link to host through the interface, sends the echo probe and returns
// how many bytes the answer had ("0": none came).
std::string probeThrough(const std::string& interfaceName, const std::string& host)
{
    zenvar::TCOMPort link;
    link.Host = host;
    link.InterfaceName = interfaceName;
    link.Timeout = 2000;
    link.Open();
    link.Write(".", 1);
    char reply[64];
    const std::uint32_t received = link.Read(reply, sizeof reply);
    link.Close();
    return std::to_string(received);
}

class InterfaceBinding : public ::testing::Test {
protected:
    void SetUp() override
    {
        try {
            network.emplace();
            for (int i = 0; i < 2; ++i)
                adapters[std::size_t(i)].emplace(network->inAdapter(i), std::vector<std::string>{},
                                                 folders[std::size_t(i)].path());
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // The datagrams each adapter has received, once the one that must have some has
    // logged them (it answers first and logs then).
    std::vector<std::vector<std::string>> receivedOnceLogged(int expecting = -1) const
    {
        if (expecting >= 0)
            (void)adapters[std::size_t(expecting)]->waitForCommand(".", 2s);
        return {adapters[0]->commands(), adapters[1]->commands()};
    }

    std::optional<TwoAdapterNetwork> network;
    std::array<TempDir, 2> folders;
    std::array<std::optional<AdapterProcess>, 2> adapters;
};

using Received = std::vector<std::vector<std::string>>;

TEST_F(InterfaceBinding, TheListingShowsEachInterfaceOfThePc)
{
    const std::string listing = network->inPc(false, [] {
        std::string text;
        const auto interfaces = net::listInterfaces();
        for (const auto& each : interfaces)
            text += each.toString() + "\n";
        text += "reaching 192.168.4.1:";
        for (const auto& each : net::interfacesReaching(interfaces, 0xC0A80401u))
            text += " " + each.name;
        return text;
    });
    EXPECT_EQ(listing, "lo 127.0.0.1/8 up loopback\n"
                       "pc1 192.168.4.2/24 10.7.0.1/24 up\n"
                       "pc2 192.168.4.2/24 up\n"
                       "pc3 (no IPv4 address) up\n"
                       "pc4 10.9.0.1/16 down\n"
                       "reaching 192.168.4.1: pc1 pc2");
}

TEST_F(InterfaceBinding, EachInterfaceReachesItsOwnAdapterAndNoOther)
{
    EXPECT_EQ(network->inPc(false, [] { return probeThrough("pc2", kAdapterAddress); }), "2");
    EXPECT_EQ(receivedOnceLogged(1), (Received{{}, {"."}}));

    EXPECT_EQ(network->inPc(false, [] { return probeThrough("pc1", kAdapterAddress); }), "2");
    EXPECT_EQ(receivedOnceLogged(0), (Received{{"."}, {"."}}));
}

TEST_F(InterfaceBinding, BroadcastStaysOnTheBoundInterface)
{
    EXPECT_EQ(network->inPc(false, [] { return probeThrough("pc2", zenvar::kBroadcastHost); }), "2");
    EXPECT_EQ(receivedOnceLogged(1), (Received{{}, {"."}}));
}

// Linux lets any user bind a socket to a device since 5.7 (before, CAP_NET_RAW).
TEST_F(InterfaceBinding, WorksForAnUnprivilegedUser)
{
    EXPECT_EQ(network->inPc(true, [] { return std::to_string(::geteuid()) + " " + probeThrough("pc2", kAdapterAddress); }),
              "65534 2");
    EXPECT_EQ(receivedOnceLogged(1), (Received{{}, {"."}}));
}

TEST_F(InterfaceBinding, AnInterfaceThatCannotServeIsRefusedByNameAndTheLinkStaysClosed)
{
    const std::string outcome = network->inPc(false, [] {
        std::string text;
        for (const char* name : {"pc9", "pc3"}) {
            zenvar::TCOMPort link;
            link.Host = kAdapterAddress;
            link.InterfaceName = name;
            try {
                link.Open();
                text += "opened;";
            } catch (const net::InterfaceError& error) {
                const std::string message = error.what();
                const bool lists = message.find("; pc1 192.168.4.2/24 10.7.0.1/24 up;") != std::string::npos &&
                                   message.find("; pc2 192.168.4.2/24 up;") != std::string::npos;
                text += error.name() + (error.reason() == net::InterfaceError::Reason::Unknown ? " unknown" : " no IPv4") +
                        (lists ? " listed" : " unlisted") + (link.Enabled ? " open;" : " closed;");
            }
        }
        return text;
    });
    EXPECT_EQ(outcome, "pc9 unknown listed closed;pc3 no IPv4 listed closed;");
    EXPECT_EQ(receivedOnceLogged(), (Received{{}, {}}));
}

}  // namespace
}  // namespace e2e
