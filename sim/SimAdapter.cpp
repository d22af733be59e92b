#include "sim/SimAdapter.h"

#include "net/SocketError.h"

#include <stdexcept>
#include <utility>

namespace sim {
namespace {

// Short enough that stop() returns promptly, long enough not to spin.
constexpr std::uint32_t kPollMs = 20;
// Larger than any UDP payload, so no datagram is ever cut.
constexpr std::size_t kReceiveCapacity = 65536;

const std::string kOk = "OK";
const std::string kOkLine = "OK\r\n";

std::string hexByte(std::uint8_t value)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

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

std::optional<std::string> checksumPayload(const SimOptions& options, int block, std::uint32_t checksum)
{
    if (block == options.noReplyAtBlock)
        return std::nullopt;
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

SimAdapter::SimAdapter(SimOptions options, net::Endpoint bindTo) : options_(std::move(options))
{
    validate(options_);
    socket_ = net::UdpSocket::bound(bindTo);
    endpoint_ = socket_.localEndpoint();
    thread_ = std::thread(&SimAdapter::run, this);
}

SimAdapter::~SimAdapter()
{
    stop();
}

void SimAdapter::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
    socket_.close();
}

std::uint16_t SimAdapter::port() const
{
    return endpoint_.port;
}

net::Endpoint SimAdapter::endpoint() const
{
    return endpoint_;
}

void SimAdapter::setOptions(SimOptions options)
{
    validate(options);
    std::lock_guard lock(mutex_);
    options_ = std::move(options);
}

void SimAdapter::setObserver(Observer observer)
{
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<ReceivedDatagram> SimAdapter::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> SimAdapter::commands() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(received_.size());
    for (const auto& datagram : received_)
        result.push_back(datagram.bytes);
    return result;
}

std::vector<std::uint8_t> SimAdapter::image() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

std::chrono::nanoseconds SimAdapter::replyTime() const
{
    std::lock_guard lock(mutex_);
    return replyTime_;
}

int SimAdapter::blocksReceived() const
{
    std::lock_guard lock(mutex_);
    return blocks_;
}

bool SimAdapter::waitForDatagrams(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

void SimAdapter::clear()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    image_.clear();
    blocks_ = 0;
}

void SimAdapter::run()
{
    std::vector<char> buffer(kReceiveCapacity);
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        try {
            if (!socket_.waitReadable(kPollMs))
                continue;
            net::Datagram datagram = socket_.receive(buffer.data(), buffer.size());
            handle(std::string(buffer.data(), datagram.length), datagram.source);
        } catch (const net::SocketError&) {
            // A failed receive loses that datagram only; the adapter keeps listening.
        }
    }
}

void SimAdapter::handle(const std::string& bytes, const net::Endpoint& source)
{
    const auto at = std::chrono::steady_clock::now();
    const auto block = decodeDataCommand(bytes);

    SimOptions options;
    ReceivedDatagram record{bytes, source, at};
    int dataBlock = 0;
    {
        // Recorded before the reply, so whoever has the reply also finds the command here.
        std::lock_guard lock(mutex_);
        options = options_;
        received_.push_back(record);
        if (block) {
            image_.insert(image_.end(), block->begin(), block->end());
            dataBlock = ++blocks_;
        }
    }
    changed_.notify_all();

    std::optional<std::string> payload;
    if (!options.silent)
        payload = payloadFor(options, bytes, dataBlock, block ? checksumOf(*block) : 0);
    if (payload && waitBeforeReply(options.replyDelay)) {
        std::string reply = options.simpleBusMode ? bytes + *payload : *payload;
        {
            // Counted before sending, so whoever has the reply also finds its time here.
            const auto spent = std::chrono::steady_clock::now() - at;
            std::lock_guard lock(mutex_);
            replyTime_ += std::chrono::duration_cast<std::chrono::nanoseconds>(spent);
        }
        try {
            socket_.sendTo(reply.data(), reply.size(), source);
        } catch (const net::SocketError&) {
            // A reply that cannot be sent is lost, as it would be on the air.
        }
    }

    Observer observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer)
        observer(record, dataBlock);
}

// False when stop() came during the wait: the reply is then dropped.
bool SimAdapter::waitBeforeReply(std::chrono::milliseconds delay)
{
    std::unique_lock lock(mutex_);
    if (delay.count() > 0)
        changed_.wait_for(lock, delay, [&] { return stopping_; });
    return !stopping_;
}

}  // namespace sim
