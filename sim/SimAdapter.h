#pragma once

#include "net/UdpSocket.h"
#include "sim/AdapterModel.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The simulated adapter on a real UDP socket, recording every datagram it receives.
namespace sim {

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
    AdapterModel model_;
    Observer observer_;
    std::vector<ReceivedDatagram> received_;
    std::chrono::nanoseconds replyTime_{0};
    bool stopping_ = false;

    std::thread thread_;
};

}  // namespace sim
