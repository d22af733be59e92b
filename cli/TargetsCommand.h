#pragma once

#include "FlashRun.h"
#include "net/InterfaceLock.h"
#include "net/NetworkInterface.h"

#include <optional>
#include <string>
#include <vector>

namespace flash {

// Whether the command wants more than one run: scan, or version or update with
// several --interface targets.
bool runsSeveralTargets(const CommandLine& commandLine);

// The usage error for an --interface that the system does not have, or that has no
// IPv4 address: names it and lists the interfaces there are; or for two that are the
// same interface however spelt (its name, its index): names both. Nothing when all
// are fine. The first among system, the second among the system's now.
std::optional<std::string> interfaceProblem(const std::vector<std::string>& names,
                                            const std::vector<net::NetworkInterface>& system);
std::optional<std::string> interfaceProblem(const std::vector<std::string>& names);

// For version, update and detect: the locks of the interfaces the command names,
// held while the run talks through them (none without --interface), so that no other
// of our programs runs its transfer into the same controller meanwhile. Raises
// net::InterfaceInUse for one that another program holds. A line's places and scan
// hold their own.
std::vector<net::InterfaceLock> holdInterfaces(const CommandLine& commandLine);

// scan, or version or update at the interfaces the command names, over real links
// that each talk through their interface alone, the datagrams on trace (none when
// null); scan leaves an interface that another program holds alone, and says so.
// Returns the exit status.
int runSeveralTargets(const CommandLine& commandLine, const Output& output, std::ostream* trace);

}  // namespace flash
