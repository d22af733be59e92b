#pragma once

#include "FlashCommandLine.h"
#include "net/SocketError.h"
#include "station/OperationResult.h"

#include <string>
#include <vector>

namespace flash {

// What detect found (the adapter, its hardware address, the controller's state and
// type, the bus mode), or what it tried and why it may have found nothing, the
// socket error that ended it included; in both cases every exchange with its round trip.
std::string detectionReport(const station::OperationResult& detected, const RunRequest& run);

// The cause only this computer's interfaces show: none of them is up with an address
// in the subnet of the adapter's address. Empty when one is, or it cannot be told.
std::string notOnTheSubnet(const RunRequest& run);
std::string noInterfaceOnTheSubnet(const std::string& host);

// Why an adapter may not answer at all, in plain words, as detect and scan tell it.
std::string usualCauses(const RunRequest& run);
// Why nothing may have answered, in plain words: what the socket error means when it
// tells (error may be null), else the usual causes. Line by line, each ended.
std::string likelyCauses(const RunRequest& run, const net::SocketError* error);

}  // namespace flash
