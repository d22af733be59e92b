#pragma once

#include "net/UdpSocket.h"
#include "sim/BlockCodec.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the WiFi adapter and the motor controller behind it, answering
// over real UDP sockets and recording every datagram it receives.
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

struct ReceivedDatagram {
    std::string bytes;
    net::Endpoint source;
    std::chrono::steady_clock::time_point at;  // when it was taken off the socket
};

class SimAdapter {
public:
    // Told of every datagram after it was answered; dataBlock is its 1-based block
    // number for a data command, 0 otherwise. Runs on the adapter's thread.
    using Observer = std::function<void(const ReceivedDatagram&, int dataBlock)>;

    explicit SimAdapter(SimOptions options, net::Endpoint bindTo = {net::kLoopbackAddress, 0});
    SimAdapter(const SimAdapter&) = delete;
    SimAdapter& operator=(const SimAdapter&) = delete;
    ~SimAdapter();

    std::uint16_t port() const;
    net::Endpoint endpoint() const;

    // Options are read when a datagram is taken off the socket, so a change applies
    // to every datagram the adapter has not yet recorded.
    void setOptions(SimOptions options);
    void setObserver(Observer observer);

    std::vector<ReceivedDatagram> received() const;
    std::vector<std::string> commands() const;
    std::vector<std::uint8_t> image() const;  // decoded data commands, in order
    // Time from taking a datagram to sending its reply, summed over every reply sent
    // (reply delays included). Not reset by clear().
    std::chrono::nanoseconds replyTime() const;
    int blocksReceived() const;
    // Waits until at least count datagrams have been recorded; false on time-out.
    bool waitForDatagrams(std::size_t count, std::chrono::milliseconds timeout) const;

    // Forgets the datagrams and the image and numbers the next data block 1 again.
    void clear();

    // Ends the thread and closes the socket; later datagrams are not taken. Idempotent.
    void stop();

private:
    void run();
    void handle(const std::string& bytes, const net::Endpoint& source);
    bool waitBeforeReply(std::chrono::milliseconds delay);

    net::UdpSocket socket_;
    net::Endpoint endpoint_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    SimOptions options_;
    Observer observer_;
    std::vector<ReceivedDatagram> received_;
    std::vector<std::uint8_t> image_;
    int blocks_ = 0;
    std::chrono::nanoseconds replyTime_{0};
    bool stopping_ = false;

    std::thread thread_;
};

}  // namespace sim
