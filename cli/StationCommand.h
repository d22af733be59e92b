#pragma once

#include "FlashRun.h"

#include <optional>
#include <string>

namespace flash {

// Whether options want more than one run: scan, or version or update with several
// --interface targets.
bool runsSeveralTargets(const FlashOptions& options);

// The usage error for an --interface that the system does not have, or that has no
// IPv4 address: names it and lists the interfaces there are. Nothing when all are fine.
std::optional<std::string> interfaceProblem(const FlashOptions& options);

// scan, or version or update at the interfaces of options, over real links that each
// talk through their interface alone. Returns the exit status.
int runSeveralTargets(const FlashOptions& options, const Streams& streams);

}  // namespace flash
