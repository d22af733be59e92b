/*
 * Plays the adapter's side of the protocol, with faults that can be switched on through
 * SimOptions. AdapterModel::answer first tries a datagram as a data command, storing its bytes and
 * numbering the block, and then lets payloadFor choose the reply. Options are validated before
 * they take effect, while the stored image and block count last until clear.
 */
#include "sim/AdapterModel.h"

#include <stdexcept>
#include <utility>

namespace sim {
namespace {

const std::string kOk = "OK";
const std::string kOkLine = "OK\r\n";

std::string hexByte(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

// A four-character version gets the device type appended as two hex digits: "1234" with type 0x1F
// gives "V12341F" and a line end. A six-character one is sent as it is.
std::string firmwarePayload(const SimOptions& options)
{
    std::string characters = options.version;
    if (characters.size() == 4)
        characters += hexByte(options.deviceType);
    return "V" + characters + "\r\n";
}

bool isSelectCommand(const std::string& command)
{
    return command.size() == 3 && command[0] == 'P' && command[1] >= '0' && command[1] <= '9' &&
           command[2] == '.';
}

// Blocks are numbered from 1, so a fault set to block 0 never happens.
std::optional<std::string> checksumPayload(const SimOptions& options, int block, std::uint32_t checksum)
{
    if (block == options.noReplyAtBlock)
        return std::nullopt;
    // Flipping the lowest bit always yields a different value, for example 0x1234 becomes 0x1235.
    if (block == options.wrongChecksumAtBlock)
        checksum ^= 1;
    std::string reply = encodeChecksumReply(checksum);
    if (block == options.longReplyAtBlock)
        reply += '0';
    if (block == options.missingDotAtBlock)
        reply.back() = '0';
    return reply;
}

// The payload that answers one command, or nothing when the adapter stays quiet.
// dataBlock and checksum matter only for data commands (dataBlock > 0).
std::optional<std::string> payloadFor(const SimOptions& options, const std::string& command,
                                      int dataBlock, std::uint32_t checksum)
{
    if (dataBlock > 0)
        return checksumPayload(options, dataBlock, checksum);
    if (command == ".") {
        // A configured reply takes precedence over the mode's default, here and for the two
        // queries below.
        if (options.probeReply)
            return options.probeReply;
        // In simple bus mode the echo alone answers the probe.
        return options.simpleBusMode ? std::string() : kOk;
    }
    if (command == "I1.") {
        if (options.bootloaderReply)
            return options.bootloaderReply;
        if (options.bootloaderState)
            return std::string{static_cast<char>(options.deviceType), '.'};
        // One byte: identifies nothing, yet answers at once instead of costing a time-out.
        return std::string("?");
    }
    if (command == "AT+MCUFIRMWARE?\r\n") {
        if (options.firmwareReply)
            return options.firmwareReply;
        if (options.bootloaderState)
            return std::nullopt;
        return firmwarePayload(options);
    }
    if (command == "AT+MCUFIRMWARE=\r\n")
        return options.noUpdateModeReply ? std::nullopt : std::optional(kOkLine);
    if (isSelectCommand(command))
        return options.noSelectReply ? std::nullopt : std::optional(kOkLine);
    if (command == "X")
        return options.noEndReply ? std::nullopt : std::optional(kOkLine);
    // "Q" (abort) and anything unknown are only recorded.
    return std::nullopt;
}

}  // namespace

void validate(const SimOptions& options)
{
    if (options.version.size() != 4 && options.version.size() != 6)
        throw std::invalid_argument("the version must have 4 or 6 characters");
    if (options.noReplyAtBlock < 0 || options.wrongChecksumAtBlock < 0 ||
        options.longReplyAtBlock < 0 || options.missingDotAtBlock < 0)
        throw std::invalid_argument("block numbers of faults must not be negative");
    if (options.replyDelay.count() < 0)
        throw std::invalid_argument("the reply delay must not be negative");
}

AdapterModel::AdapterModel(SimOptions options) : options_(std::move(options))
{
    // Checks the member, since the parameter has already been moved from.
    validate(options_);
}

void AdapterModel::setOptions(SimOptions options)
{
    // Checked before the assignment, so rejected options leave the current ones in force.
    validate(options);
    options_ = std::move(options);
}

void AdapterModel::clear()
{
    image_.clear();
    blocks_ = 0;
}

AdapterModel::Answer AdapterModel::answer(const std::string& datagram)
{
    Answer answer;
    const auto block = decodeDataCommand(datagram);
    // Counted on arrival, before any fault applies: a block sent again is stored again and gets
    // the next number.
    if (block) {
        image_.insert(image_.end(), block->begin(), block->end());
        answer.dataBlock = ++blocks_;
    }
    // A silent adapter has still stored the block and reports its number.
    if (options_.silent)
        return answer;
    const auto payload = payloadFor(options_, datagram, answer.dataBlock, block ? checksumOf(*block) : 0);
    // An empty payload differs from none: in simple bus mode the probe "." has an empty payload
    // and is answered by its echo ".", whereas a command without a payload gets no echo either.
    if (payload)
        answer.reply = options_.simpleBusMode ? datagram + *payload : *payload;
    return answer;
}

}  // namespace sim
