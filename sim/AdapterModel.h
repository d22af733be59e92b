#pragma once

#include "sim/AdapterSideCodec.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A stand-in for the WiFi adapter and the motor controller behind it.
namespace sim {

struct SimOptions {
    bool bootloaderState = false;  // false: the controller runs its firmware
    std::uint8_t deviceType = 254;
    // 4 characters: version bytes 1..4, followed by deviceType as two uppercase hex
    // digits. 6 characters: bytes 1..6 exactly as given (so "1000fe" is possible).
    std::string version = "1000";
    bool simpleBusMode = false;  // every reply begins with the echo of its command
    bool silent = false;         // records everything, never replies
    bool noUpdateModeReply = false;
    bool noSelectReply = false;
    bool noEndReply = false;
    // Faults of one data block, numbered from 1; 0 means no such fault.
    int noReplyAtBlock = 0;
    int wrongChecksumAtBlock = 0;
    int longReplyAtBlock = 0;    // 10 characters, the 9th still "."
    int missingDotAtBlock = 0;   // 9 characters, the last one "0"
    std::chrono::milliseconds replyDelay{0};  // waited before every reply
    // Raw payloads that replace the normal answer in either controller state; the
    // echo is still put in front of them in simple bus mode.
    std::optional<std::string> probeReply;       // to "."
    std::optional<std::string> bootloaderReply;  // to "I1."
    std::optional<std::string> firmwareReply;    // to "AT+MCUFIRMWARE?\r\n"
};

// Raises std::invalid_argument for options that describe no adapter.
void validate(const SimOptions& options);

// The adapter without a network: told each datagram the PC sends, in order, it says
// what the adapter answers and keeps the image that the data commands carried.
class AdapterModel {
public:
    explicit AdapterModel(SimOptions options = {});

    struct Answer {
        int dataBlock = 0;                 // 1-based number of a data command, 0 for any other
        std::optional<std::string> reply;  // the whole reply datagram, echo included; nothing: quiet
    };
    Answer answer(const std::string& datagram);

    const SimOptions& options() const { return options_; }
    void setOptions(SimOptions options);

    const std::vector<std::uint8_t>& image() const { return image_; }  // decoded data commands, in order
    int blocksReceived() const { return blocks_; }
    // Forgets the image and numbers the next data block 1 again.
    void clear();

private:
    SimOptions options_;
    std::vector<std::uint8_t> image_;
    int blocks_ = 0;
};

}  // namespace sim
