#pragma once

#include "FlashCommandLine.h"
#include "record/TracingLink.h"
#include "net/SocketError.h"
#include "update/AdapterSession.h"

#include <string>
#include <vector>

namespace flash {

// What detect found (the adapter, the controller's state and type, the bus mode), or
// what it tried and why it may have found nothing; in both cases every exchange with
// its round trip. error: the socket error that ended detection, if one did.
std::string detectionReport(const zenvar::SessionReport& found, const std::vector<record::TracingLink::Exchange>& exchanges,
                            const FlashOptions& options, const net::SocketError* error = nullptr);

// Why an adapter may not answer at all, in plain words, as detect and scan tell it.
std::string usualCauses(const FlashOptions& options);
// Why nothing may have answered, in plain words: what the socket error means when it
// tells (error may be null), else the usual causes. Line by line, each ended.
std::string likelyCauses(const FlashOptions& options, const net::SocketError* error);

}  // namespace flash
