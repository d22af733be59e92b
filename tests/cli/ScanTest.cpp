// scan in-process over scripted links: a row for every interface of the plan in its
// order, what a socket error means, in words and with the system's own, and the exit
// status.

#include "DetectionReport.h"
#include "ExitStatus.h"
#include "Scan.h"
#include "net/InterfaceLock.h"
#include "net/SocketError.h"
#include "record/TracingLink.h"
#include "support/ScriptedLink.h"
#include "support/SystemInterfaces.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kAdapter = 0xC0A80401;  // 192.168.4.1

using json = nlohmann::ordered_json;

// The system's words for a number on one line, as a scan row shows them.
std::string systemWords(int code)
{
    return record::oneLine(net::SocketError::fromCode(code).what());
}

class Scan : public ::testing::Test {
public:
    Scan()
    {
        options.command = flash::Command::Scan;
        options.run.operation = station::Operation::Detect;
        options.run.record = false;  // no test touches the user's record folder
    }

    // The plan for interfaces, and a fresh scripted adapter behind each probed one.
    void plan(const std::vector<net::NetworkInterface>& interfaces, std::uint32_t host = kAdapter)
    {
        scanPlan = station::scanPlan(interfaces, options.run.interfaces, options.run.broadcast, host);
        addAdapters();
    }

    void addAdapters()
    {
        links.clear();
        targets.clear();
        for (const station::ScanInterface& row : scanPlan) {
            if (row.probed()) {
                links.push_back(std::make_unique<ScriptedLink>());
                targets.push_back({row.networkInterface.name, *links.back(), links.back()->pause()});
            }
        }
    }

    ScriptedLink& linkOf(const std::string& name)
    {
        for (std::size_t i = 0; i < targets.size(); ++i) {
            if (targets[i].interfaceName == name)
                return *links[i];
        }
        throw std::runtime_error("no target " + name);
    }

    int run()
    {
        out.str("");
        return flash::runScan(options.run, scanPlan, targets, {out, messages, options.output}, nullptr,
                              {[] {}, [] { return false; }});
    }

    // The JSON lines of the output, by interface; the summary under "".
    std::map<std::string, json> byInterface() const
    {
        std::map<std::string, json> objects;
        for (const std::string& line : textLines(out.str())) {
            const json object = json::parse(line);  // raises on a line that is no JSON
            objects[object.value("interface", "")] = object;
        }
        return objects;
    }

    flash::CommandLine options;
    std::vector<station::ScanInterface> scanPlan;
    std::vector<std::unique_ptr<ScriptedLink>> links;
    std::vector<flash::TargetLink> targets;
    std::ostringstream out, messages;
};

// Interfaces that are not probed come before, between and after probed ones: each
// row shows its own interface's detection.
TEST_F(Scan, EachRowShowsItsOwnInterfacesDetection)
{
    plan({interface("eth0", {{0x0A000005, 24}}), interface("wlan1", {{0xC0A80402, 24}}), interface("wlan3", {}),
          interface("wlan4", {{0xC0A80403, 24}}), interface("eth1", {{0x0A010005, 24}})});
    ASSERT_EQ(targets.size(), 2u);
    sim::SimOptions silent;
    silent.silent = true;
    linkOf("wlan4").adapter.setOptions(silent);

    EXPECT_EQ(run(), flash::kSuccess);
    const auto rows = textLines(out.str());
    ASSERT_GE(rows.size(), 5u) << out.str();
    EXPECT_EQ(rows[0], "eth0   10.0.0.5/24     not on the subnet of 192.168.4.1; nothing sent");
    EXPECT_EQ(rows[1], "wlan1  192.168.4.2/24  firmware 10.00.FE");
    EXPECT_EQ(rows[2], "wlan3  -               no IPv4 address; nothing sent");
    EXPECT_EQ(rows[3], "wlan4  192.168.4.3/24  nothing answered");
    EXPECT_EQ(rows[4], "eth1   10.1.0.5/24     not on the subnet of 192.168.4.1; nothing sent");

    options.output.json = true;
    EXPECT_EQ(run(), flash::kSuccess);
    auto objects = byInterface();
    EXPECT_EQ(objects["wlan1"]["state"], "firmware");
    EXPECT_EQ(objects["wlan4"]["state"], nullptr);
    EXPECT_EQ(objects["wlan4"]["exitStatus"], flash::kNoAdapter);
    EXPECT_EQ(objects["eth0"]["probed"], false);
    EXPECT_EQ(objects[""]["probed"], json::array({"wlan1", "wlan4"}));
}

// An interface that another program talks through (a line, the station's window) is
// left alone, since detection there would send its commands into that program's
// transfer; its row says who holds it. Meanwhile scan holds those it probes.
TEST_F(Scan, AnInterfaceThatAnotherProgramHoldsIsLeftAloneAndItsRowSaysWho)
{
    TempDir folder;
    const std::string held = "test-" + folder.path().filename().string() + "-1";
    const std::string free = "test-" + folder.path().filename().string() + "-2";
    const net::InterfaceLock line(held, "zenvar-flash line");
    scanPlan = station::scanPlan({interface(held, {{0xC0A80402, 24}}), interface(free, {{0xC0A80403, 24}})},
                                 options.run.interfaces, options.run.broadcast, kAdapter);
    const std::vector<net::InterfaceLock> scanning = station::holdProbedInterfaces(scanPlan, "zenvar-flash scan");
    ASSERT_EQ(scanPlan.size(), 2u);
    EXPECT_FALSE(scanPlan[0].probed());
    ASSERT_TRUE(scanPlan[1].probed());
    try {
        net::InterfaceLock another(free, "zenvar-flash line");
        ADD_FAILURE() << free << " is not held while scan probes it";
    } catch (const net::InterfaceInUse& refused) {
        EXPECT_EQ(refused.holder().program, "zenvar-flash scan");
    }

    addAdapters();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(run(), flash::kSuccess);
    const auto rows = textLines(out.str());
    ASSERT_GE(rows.size(), 2u) << out.str();
    EXPECT_TRUE(rows[0].starts_with(held + "  192.168.4.2/24  in use by zenvar-flash line (process ")) << rows[0];
    EXPECT_TRUE(rows[0].ends_with("); nothing sent")) << rows[0];
    EXPECT_EQ(rows[1], free + "  192.168.4.3/24  firmware 10.00.FE");
}

// Every socket error in words a technician understands, followed by the system's
// own; in the JSON with what it means (detail) and its number. When every probe
// ends so, scan failed with a system error (1), not for want of an adapter (4).
TEST_F(Scan, EverySocketErrorSaysWhatItMeansAndTheSystemsWords)
{
    struct Case {
        const char* name;
        int code;
        std::string words;   // before the system's words in parentheses; empty: "error: " and them alone
        std::string detail;  // the JSON's
    };
    const std::string unreachable = "unreachable: no way to 192.168.4.1 through this interface";
    const std::string noWay =
        "This computer has no way to reach 192.168.4.1: it is not joined to the adapter's network.";
    const std::string notPermitted = "not permitted: a firewall rule on this computer stops the datagrams";
    const std::string firewall =
        "A firewall rule on this computer stops the datagrams to 192.168.4.1: allow UDP port 11880 for this program.";
    const Case cases[] = {
        {"wlan1", net::kConnectionRefused, "refused: something answers at 192.168.4.1, but not an adapter",
         "The machine at 192.168.4.1 refused UDP port 11880: something answers there, but not an adapter."},
        {"wlan2", net::kHostUnreachable, unreachable, noWay},
        {"wlan3", net::kNotPermitted, notPermitted, firewall},
        {"wlan4", 4242, "", flash::usualCauses(options.run).substr(0, flash::usualCauses(options.run).size() - 1)},
        {"wlan5", net::kNetworkUnreachable, unreachable, noWay},
        {"wlan6", net::kNetworkDown, unreachable, noWay},
        {"wlan7", net::kAccessDenied, notPermitted, firewall},
        {"wlan8", net::kHostNotFound, "unknown host: 192.168.4.1",
         "This computer's name resolution does not know the host name 192.168.4.1."},
    };
    std::vector<net::NetworkInterface> interfaces;
    for (const Case& c : cases)
        interfaces.push_back(interface(c.name, {{0xC0A80402, 24}}));
    auto arrange = [&] {
        plan(interfaces);
        for (const Case& c : cases) {
            linkOf(c.name).raiseOnRead = 1;
            linkOf(c.name).raisedCode = c.code;
        }
    };
    arrange();

    auto said = [](const Case& c) {
        return c.words.empty() ? "error: " + systemWords(c.code) : c.words + " (" + systemWords(c.code) + ")";
    };
    EXPECT_EQ(run(), flash::kSystemError) << out.str();
    const auto rows = textLines(out.str());
    ASSERT_GE(rows.size(), std::size(cases)) << out.str();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(rows[i], std::string(cases[i].name) + "  192.168.4.2/24  " + said(cases[i]));
    // A number the loader has no words of its own for still has the system's.
    EXPECT_EQ(systemWords(4242).find("Socket Error # 4242: "), 0u);
    EXPECT_GT(systemWords(4242).size(), std::string("Socket Error # 4242: ").size());

    options.output.json = true;
    arrange();
    EXPECT_EQ(run(), flash::kSystemError);
    auto objects = byInterface();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(objects[c.name]["message"], said(c));
        EXPECT_EQ(objects[c.name]["detail"], c.detail);
        EXPECT_EQ(objects[c.name]["errorCode"], c.code);
        EXPECT_EQ(objects[c.name]["exitStatus"], flash::kSystemError);
        EXPECT_EQ(objects[c.name]["state"], nullptr);
    }
    EXPECT_EQ(objects[""]["exitStatus"], flash::kSystemError);
    EXPECT_EQ(objects[""]["answered"], 0);
}

// A detection that something cut short (it raised an error of its own, or found
// nothing) still makes its row, with nothing it did not find.
TEST_F(Scan, AResultCutShortStillMakesItsRow)
{
    plan({interface("wlan1", {{0xC0A80402, 24}})});
    station::OperationResult raised;
    raised.status = station::kSystemError;
    raised.outcome = station::Outcome::SystemError;
    raised.errorSource = station::ErrorSource::Run;
    raised.errorText = "bad_alloc";
    station::OperationResult empty;
    empty.status = station::kSystemError;
    const station::OperationResult partial[] = {raised, empty};
    const char* said[] = {"error: bad_alloc", "nothing answered"};
    for (std::size_t i = 0; i < std::size(partial); ++i) {
        SCOPED_TRACE(said[i]);
        for (const bool asJson : {false, true}) {
            options.output.json = asJson;
            out.str("");
            const int status = flash::reportScan(options.run, scanPlan, {partial[i]}, {out, messages, options.output});
            EXPECT_EQ(status, flash::kSystemError);
            const auto rows = textLines(out.str());
            ASSERT_FALSE(rows.empty());
            if (!asJson) {
                EXPECT_EQ(rows[0], std::string("wlan1  192.168.4.2/24  ") + said[i]);
                continue;
            }
            const json row = json::parse(rows[0]);
            EXPECT_EQ(row["message"], said[i]);
            for (const char* member : {"state", "version", "simpleBusMode", "hardwareAddress"})
                EXPECT_EQ(row[member], nullptr) << member;
            EXPECT_FALSE(row.contains("detail"));
        }
    }
}

// Loopback is probed where it leads to the adapter's address (a simulated adapter on
// this computer), and never by broadcast, which says so.
TEST_F(Scan, LoopbackLeadsToAnAdapterOnThisComputer)
{
    options.run.host = "127.0.0.1";
    options.run.interfaces = {"lo"};
    plan({interface("lo", {{0x7F000001, 8}}, true, true), interface("wlan1", {{0xC0A80402, 24}})}, 0x7F000001);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(run(), flash::kSuccess);
    EXPECT_EQ(textLines(out.str()).at(0), "lo  127.0.0.1/8  firmware 10.00.FE");

    options.run.host = "255.255.255.255";
    options.run.broadcast = true;
    out.str("");
    EXPECT_EQ(flash::reportScan(options.run,
                                station::scanPlan({interface("lo", {{0x7F000001, 8}}, true, true)}, options.run.interfaces,
                                                  true, {}),
                                {}, {out, messages, options.output}),
              flash::kNoAdapter);
    EXPECT_EQ(textLines(out.str()).at(0), "lo  127.0.0.1/8  loopback: no adapter hears a broadcast there; nothing sent");
}

}  // namespace
