#pragma once

// What the in-process suites of several targets share: targets over scripted links, one
// simulated adapter per target.

#include "TargetsRun.h"
#include "support/CountDown.h"
#include "support/ScriptedLink.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using json = nlohmann::ordered_json;

inline sim::SimOptions adapterWith(void (*change)(sim::SimOptions&))
{
    sim::SimOptions options;
    change(options);
    return options;
}

class Targets : public ::testing::Test {
public:
    // One scripted adapter per interface, each with its options.
    void addTarget(const std::string& interfaceName, sim::SimOptions adapter = {})
    {
        links.push_back(std::make_unique<ScriptedLink>(adapter));
        targets.push_back({interfaceName, *links.back(), links.back()->pause()});
        adapters.push_back(adapter);
    }

    // What a run against that adapter alone sends.
    std::vector<std::string> aloneSends(const flash::CommandLine& options, const sim::SimOptions& adapter)
    {
        ScriptedLink alone(adapter);
        std::ostringstream out, messages;
        flash::runCommand(options.run, alone, {out, messages, options.output}, {},
                          {alone.pause(), {[] {}, [] { return false; }}});
        return alone.events;
    }

    std::string image(std::uint8_t deviceType = 254)
    {
        const auto path = folder.file("IMAGE.ZNVF");
        writeFile(path, makeImage(65535, deviceType));
        return path.string();
    }

    // The command line of operation at every target added, in their order; an update takes image().
    flash::CommandLine optionsFor(station::Operation operation)
    {
        flash::CommandLine options;
        options.run.operation = operation;
        for (const flash::TargetLink& target : targets)
            options.run.interfaces.push_back(target.interfaceName);
        if (operation == station::Operation::Update)
            options.run.imagePath = image();
        return options;
    }

    // The target waits after its first datagram until gate opens.
    void hold(std::size_t target, CountDown& gate)
    {
        links[target]->afterWrite = [&gate](const std::string&) { gate.wait(); };
    }

    int run(const flash::CommandLine& options, flash::Interruption interruption = {[] {}, [] { return false; }})
    {
        return flash::runTargetsCommand(options.run, targets, {out, messages, options.output}, nullptr, interruption);
    }

    TempDir folder;
    std::vector<std::unique_ptr<ScriptedLink>> links;
    std::vector<flash::TargetLink> targets;
    std::vector<sim::SimOptions> adapters;
    std::ostringstream out, messages;
};
