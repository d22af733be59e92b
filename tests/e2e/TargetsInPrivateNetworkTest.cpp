// Several targets at once: zenvar-flash, as an unprivileged user, inside a PC namespace
// with one interface per simulated adapter, every adapter 192.168.4.1 and every PC
// interface 192.168.4.2. scan finds each adapter behind its interface; a parallel
// update gives each adapter the exact exchange of an update alone, faults stay with
// their target, Ctrl+C stops every target after a confirmed block, and one interface
// cannot be named twice.

#include "Desktop.h"
#include "PrivateNetworkTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace e2e;
using json = nlohmann::json;

class Targets : public ::testing::Test {
protected:
    // adapters: the options of each simulated adapter, one per PC interface.
    void build(const std::vector<std::vector<std::string>>& adapters, bool spare)
    {
        try {
            network.emplace(int(adapters.size()), spare);
            // The program runs as nobody, and the image is root's, which nobody may
            // read but not write, as an image installed by a package is.
            std::filesystem::permissions(folder.path(), std::filesystem::perms::others_read |
                                                            std::filesystem::perms::others_exec,
                                         std::filesystem::perm_options::add);
            writeBytes(imagePath(), image);
            std::filesystem::permissions(imagePath(), std::filesystem::perms(0644));
            for (std::size_t i = 0; i < adapters.size(); ++i) {
                const auto place = folder.file("adapter" + std::to_string(i + 1));
                std::filesystem::create_directory(place);
                this->adapters.emplace_back(std::make_unique<AdapterProcess>(network->inAdapter(int(i)),
                                                                             adapters[i], place));
            }
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    std::filesystem::path imagePath() const { return folder.file("SAMPLE.ZNVF"); }

    std::vector<std::string> flash(const std::vector<std::string>& arguments) const
    {
        return network->inPcAsUser(std::vector<std::string>{ZENVAR_FLASH_PATH} + arguments);
    }

    std::vector<std::string> everyInterface(std::size_t count) const
    {
        std::vector<std::string> options;
        for (std::size_t i = 0; i < count; ++i)
            options.insert(options.end(), {"--interface", StationNetwork::pcInterface(int(i))});
        return options;
    }

    // The JSON lines of output, by their member interface; the summary under "".
    static std::map<std::string, json> byInterface(const std::string& output)
    {
        std::map<std::string, json> lines;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("{")) {
                const json object = json::parse(line);
                lines[object.value("interface", "")] = object;
            }
        }
        return lines;
    }

    TempDir folder;
    const std::vector<std::uint8_t> image = sim::sampleImage();
    std::optional<StationNetwork> network;
    std::vector<std::unique_ptr<AdapterProcess>> adapters;
};

TEST_F(Targets, ScanFindsEachAdapterBehindItsInterface)
{
    ASSERT_NO_FATAL_FAILURE(build({{}, {"--bootloader"}, {"--simple-bus", "--firmware-version", "2345"}}, true));

    const RunResult listed = run(flash({"--json", "scan"}), 60s);
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    auto found = byInterface(listed.output);
    EXPECT_EQ(found["pc1"]["state"], "firmware") << listed.output;
    EXPECT_EQ(found["pc1"]["simpleBusMode"], false);
    EXPECT_EQ(found["pc2"]["state"], "bootloader");
    EXPECT_EQ(found["pc3"]["state"], "firmware");
    EXPECT_EQ(found["pc3"]["simpleBusMode"], true);
    EXPECT_NE(found["pc3"]["version"].get<std::string>().find("23.45"), std::string::npos) << found["pc3"];
    EXPECT_EQ(found["pc4"]["state"], nullptr);
    EXPECT_EQ(found["pc4"]["probed"], true);
    // Each adapter known by the hardware address of its own side of the cable.
    for (int i = 0; i < 3; ++i) {
        const std::string link = runOrThrow(network->inAdapter(i) + std::vector<std::string>{"ip", "-o", "link", "show", "adapter"});
        const std::string name = StationNetwork::pcInterface(i);
        ASSERT_TRUE(found[name]["hardwareAddress"].is_string()) << found[name];
        EXPECT_NE(link.find("link/ether " + found[name]["hardwareAddress"].get<std::string>()), std::string::npos)
            << link << found[name];
    }
    EXPECT_EQ(found["pc4"]["hardwareAddress"], nullptr);
    for (const char* name : {"pc1", "pc2", "pc3", "pc4"})
        EXPECT_EQ(found[name]["address"], "192.168.4.2/24") << name;
    EXPECT_EQ(found[""]["answered"], 3);

    // Without --json a row per interface, and the warning that the routing table would choose.
    const RunResult shown = run(flash({"scan"}), 60s);
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    for (const char* row : {"pc1  192.168.4.2/24  firmware ", "pc2  192.168.4.2/24  boot loader ready",
                            "pc3  192.168.4.2/24  firmware 23.45", ", simple bus mode",
                            "pc4  192.168.4.2/24  nothing answered", "4 interfaces have an address in the subnet"})
        EXPECT_NE(shown.output.find(row), std::string::npos) << row << "\n" << shown.output;

    // Each adapter heard the detection through its own interface only, once per scan.
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        adapters[i]->stop();
        const auto heard = adapters[i]->commands();
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "I1."), 2) << adapters[i]->logText();
    }
}

// Each socket error in the words a technician reads, with the system's own: pc2's
// adapter is switched off while its address still answers (its system refuses the
// port), and on pc3's way a router refuses to pass the datagrams on (administratively
// prohibited, which the system reports as no route to host). Once no adapter answers
// at all, every probe has failed with a socket error: a system error, status 1.
TEST_F(Targets, ScanSaysWhatEverySocketErrorMeans)
{
    ASSERT_NO_FATAL_FAILURE(build({{}, {}}, true));
    adapters[1]->stop();
    try {
        // Every side answers every datagram, however quickly they come.
        for (int side = 0; side < 3; ++side)
            runOrThrow(network->inAdapter(side) + std::vector<std::string>{"sysctl", "-qw", "net.ipv4.icmp_ratelimit=0"});
        // The spare's side takes the hardware address the PC keeps for 192.168.4.1,
        // and forwards, so that its route refuses.
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"ip", "link", "set", "adapter", "address", "02:00:00:00:00:01"},
                 {"ip", "address", "add", "192.168.4.254/24", "dev", "adapter"},
                 {"sysctl", "-qw", "net.ipv4.ip_forward=1"},
                 {"ip", "route", "add", "prohibit", std::string(kAdapterAddress) + "/32"}})
            runOrThrow(network->inAdapter(2) + command);
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    const std::string refused = "refused: something answers at 192.168.4.1, but not an adapter";
    const std::string unreachable = "unreachable: no way to 192.168.4.1 through this interface";

    const RunResult shown = run(flash({"scan"}), 60s);
    EXPECT_EQ(shown.exitCode, 0) << shown.output;
    for (const std::string& row : {std::string("pc1  192.168.4.2/24  firmware 10.00.FE, MAC address "),
                                   "pc2  192.168.4.2/24  " + refused + " (Socket Error # 111: Connection refused.)\n",
                                   "pc3  192.168.4.2/24  " + unreachable + " (Socket Error # 113: No route to host.)\n"})
        EXPECT_NE(shown.output.find(row), std::string::npos) << row << "\n" << shown.output;

    const RunResult listed = run(flash({"--json", "scan"}), 60s);
    auto found = byInterface(listed.output);
    EXPECT_EQ(found["pc2"]["message"], refused + " (Socket Error # 111: Connection refused.)") << listed.output;
    EXPECT_EQ(found["pc2"]["detail"],
              "The machine at 192.168.4.1 refused UDP port 11880: something answers there, but not an adapter.");
    EXPECT_EQ(found["pc2"]["errorCode"], 111);
    EXPECT_EQ(found["pc3"]["message"], unreachable + " (Socket Error # 113: No route to host.)");
    EXPECT_EQ(found["pc3"]["detail"],
              "This computer has no way to reach 192.168.4.1: it is not joined to the adapter's network.");
    EXPECT_EQ(found["pc3"]["errorCode"], 113);

    // detect through one of them says the same in its JSON.
    const RunResult detected = run(flash({"--interface", "pc2", "--json", "detect"}), 60s);
    EXPECT_EQ(detected.exitCode, 1) << detected.output;
    found = byInterface(detected.output);
    EXPECT_EQ(found["pc2"]["outcome"], "system-error") << detected.output;
    EXPECT_EQ(found["pc2"]["message"], "Socket Error # 111\nConnection refused.");
    EXPECT_EQ(found["pc2"]["detail"],
              "The machine at 192.168.4.1 refused UDP port 11880: something answers there, but not an adapter.");

    adapters[0]->stop();
    const RunResult failed = run(flash({"scan"}), 60s);
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_NE(failed.output.find("pc1  192.168.4.2/24  " + refused), std::string::npos) << failed.output;
    EXPECT_NE(failed.output.find("No adapter answered."), std::string::npos) << failed.output;
}

// An interface is listed once with all its addresses, and the row shows the one on
// the adapter's subnet: pc1 holds it as an extra address with a label of its own
// (pc1:1), after an address of another network. pc2 is up, but its link has no
// carrier (the adapter's side of the cable is down): down for scan, nothing sent.
TEST_F(Targets, ScanSeesEachInterfaceWithAllItsAddressesAndNeedsACarrier)
{
    ASSERT_NO_FATAL_FAILURE(build({{}, {}, {"--firmware-version", "2345"}}, false));
    try {
        runOrThrow(network->inPc({"ip", "address", "del", std::string(kPcAddress) + "/24", "dev", "pc1"}));
        runOrThrow(network->inPc({"ip", "address", "add", "10.7.0.1/24", "dev", "pc1"}));
        runOrThrow(network->inPc({"ip", "address", "add", std::string(kPcAddress) + "/24", "dev", "pc1", "label",
                                  "pc1:1"}));
        runOrThrow(network->inAdapter(1) + std::vector<std::string>{"ip", "link", "set", "adapter", "down"});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (runOrThrow(network->inPc({"ip", "-o", "link", "show", "dev", "pc2"})).find("NO-CARRIER") ==
               std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "pc2 keeps its carrier";
            std::this_thread::sleep_for(10ms);
        }
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }

    const RunResult listed = run(flash({"--json", "scan"}), 60s);
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    auto found = byInterface(listed.output);
    EXPECT_EQ(found.count("pc1:1"), 0u) << listed.output;
    EXPECT_EQ(found["pc1"]["address"], "192.168.4.2/24") << listed.output;
    EXPECT_EQ(found["pc1"]["state"], "firmware");
    EXPECT_EQ(found["pc2"]["probed"], false);
    EXPECT_EQ(found["pc2"]["message"], "down; nothing sent");
    EXPECT_EQ(found["pc3"]["state"], "firmware");
    EXPECT_EQ(found[""]["probed"], json::array({"pc1", "pc3"}));

    adapters[1]->stop();
    EXPECT_TRUE(adapters[1]->commands().empty()) << adapters[1]->logText();
}

// An adapter on this computer (the simulated one on 127.0.0.1) is found through loopback.
TEST_F(Targets, ScanThroughLoopbackFindsAnAdapterOnThisComputer)
{
    ASSERT_NO_FATAL_FAILURE(build({}, false));
    try {
        adapters.emplace_back(std::make_unique<AdapterProcess>(network->inPc({}), std::vector<std::string>{},
                                                               folder.path()));
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--host", "127.0.0.1", "--interface", "lo", "scan"},
          std::vector<std::string>{"--host", "127.0.0.1", "scan"}}) {
        const RunResult shown = run(flash(arguments), 60s);
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        EXPECT_NE(shown.output.find("lo  127.0.0.1/8  firmware 10.00.FE\n"), std::string::npos) << shown.output;
    }
}

TEST_F(Targets, ParallelUpdateGivesEachAdapterItsOwnExchangeAndFaultsStayAlone)
{
    ASSERT_NO_FATAL_FAILURE(build({{}, {"--bootloader", "--simple-bus"}, {"--no-reply-at-block", "5"},
                                   {"--wrong-checksum-at-block", "3"}},
                                  false));

    const RunResult result = run(flash(everyInterface(4) + std::vector<std::string>{"--json", "update",
                                                                                    imagePath().string()}),
                                 120s);
    EXPECT_EQ(result.exitCode, 6) << result.output;
    auto ended = byInterface(result.output);
    EXPECT_EQ(ended["pc1"]["outcome"], "completed") << result.output;
    EXPECT_EQ(ended["pc2"]["outcome"], "completed");
    EXPECT_EQ(ended["pc3"]["outcome"], "transfer-failed");
    EXPECT_EQ(ended["pc4"]["outcome"], "transfer-failed");
    EXPECT_EQ(ended["pc3"]["exitStatus"], 6);
    EXPECT_EQ(ended[""]["failed"], json::array({"pc3", "pc4"}));

    const int blocks = expectedBlocks(image);
    const std::vector<std::vector<std::string>> expected = {
        detectionCommands(false) + transferCommands(blocks),
        detectionCommands(true) + transferCommands(blocks),
        detectionCommands(false) + abortedTransferCommands(5),
        detectionCommands(false) + abortedTransferCommands(3),
    };
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        SCOPED_TRACE("adapter " + std::to_string(i + 1));
        adapters[i]->stop();
        EXPECT_EQ(adapters[i]->commands(), expected[i]) << adapters[i]->logText();
        if (i < 2) {
            EXPECT_TRUE(adapters[i]->receivedImage() == expectedTransfer(image));
        }
    }
}

// Ctrl+C, and SIGTERM (a service manager, a shutdown) as it, stop every target after
// a confirmed block, and the run ends with the signal's status.
class TargetsStopped : public Targets, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(TargetsStopped, EveryTargetAfterAConfirmedBlock)
{
    const auto [signal, exitStatus] = GetParam();
    // Slow replies keep the transfers going long enough to be interrupted midway.
    ASSERT_NO_FATAL_FAILURE(build({{"--delay", "40"}, {"--delay", "40"}, {"--delay", "40", "--simple-bus"}}, false));
    Child program(flash(everyInterface(3) + std::vector<std::string>{"update", imagePath().string()}),
                  {folder.file("flash.out"), {}});
    for (const auto& adapter : adapters)
        ASSERT_TRUE(adapter->waitForCommand("<data block 5>", 30s)) << adapter->logText();
    ::kill(program.pid(), signal);
    const std::optional<int> status = program.wait(30s);
    ASSERT_TRUE(status) << "still running after the signal";
    ASSERT_TRUE(WIFEXITED(*status)) << readText(folder.file("flash.out"));
    EXPECT_EQ(WEXITSTATUS(*status), exitStatus) << readText(folder.file("flash.out"));

    for (std::size_t i = 0; i < adapters.size(); ++i) {
        SCOPED_TRACE("adapter " + std::to_string(i + 1));
        adapters[i]->stop();
        const std::vector<std::string> commands = adapters[i]->commands();
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands.back(), "Q") << adapters[i]->logText();
        const int blocks = int(commands.size()) - int(detectionCommands(false).size()) - 3;
        EXPECT_GE(blocks, 5);
        EXPECT_EQ(commands, detectionCommands(false) + abortedTransferCommands(blocks));
    }
}

INSTANTIATE_TEST_SUITE_P(CtrlCAndSigterm, TargetsStopped,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}),
                         [](const auto& info) { return info.param.first == SIGINT ? "CtrlC" : "Sigterm"; });

// One interface named twice, once by its name and once by its index, would run two
// interleaved transfers into one controller: refused before anything is sent.
TEST_F(Targets, TheSameInterfaceByNameAndByIndexIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(build({{}}, false));
    std::string index = runOrThrow(network->inPc({"cat", "/sys/class/net/pc1/ifindex"}));
    index.erase(index.find_last_not_of(" \n") + 1);

    const RunResult refused =
        run(flash({"--interface", "pc1", "--interface", index, "update", imagePath().string()}), 60s);
    EXPECT_EQ(refused.exitCode, 2) << refused.output;
    EXPECT_NE(refused.output.find("--interface pc1 and --interface " + index + " are the same interface, pc1"),
              std::string::npos)
        << refused.output;
    adapters[0]->stop();
    EXPECT_TRUE(adapters[0]->commands().empty()) << adapters[0]->logText();
}

// The program itself, started with --interface as a user would, on a display of its
// own: Firmware Version reaches the adapter behind that interface and no other. Its
// record, kept in the test's folder, tells what the window showed.
TEST_F(Targets, TheWindowWithAnInterfaceReachesTheAdapterBehindIt)
{
    ASSERT_NO_FATAL_FAILURE(build({{}, {"--firmware-version", "2345"}}, false));
    const auto records = folder.file("state") / "zenvar-loader";
    std::string record;
    try {
        Desktop desktop([this](const std::vector<std::string>& argv) { return network->inPc(argv); }, folder.path(),
                        {ZENVAR_LOADER_PATH, "--interface", StationNetwork::pcInterface(1)},
                        {"QT_QPA_PLATFORM=xcb", "XDG_STATE_HOME=" + folder.file("state").string()});
        desktop.keys("alt+v");
        // The record ends with the status line once the query has ended.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (record.find("status line") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(100ms);
            if (std::filesystem::is_directory(records)) {
                for (const auto& entry : std::filesystem::directory_iterator(records))
                    record = readText(entry.path());
            }
        }
        desktop.keepScreenshot();
        ASSERT_NE(record.find("status line"), std::string::npos) << "no finished record\n"
                                                                  << record << desktop.programOutput();
    } catch (const std::exception& error) {
        FAIL() << error.what();
    }
    // The second adapter's version, which the first does not have, through pc2.
    EXPECT_NE(record.find("23.45.FE"), std::string::npos) << record;
    EXPECT_NE(record.find(" via pc2"), std::string::npos) << record;

    adapters[0]->stop();
    adapters[1]->stop();
    EXPECT_TRUE(adapters[0]->commands().empty()) << adapters[0]->logText();
    EXPECT_EQ(adapters[1]->commands(), detectionCommands(false)) << adapters[1]->logText();
}

}  // namespace
