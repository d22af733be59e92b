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

}  // namespace

SimAdapter::SimAdapter(SimOptions options, net::Endpoint bindTo) : model_(std::move(options))
{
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
    std::lock_guard lock(mutex_);
    model_.setOptions(std::move(options));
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
    return model_.image();
}

std::chrono::nanoseconds SimAdapter::replyTime() const
{
    std::lock_guard lock(mutex_);
    return replyTime_;
}

int SimAdapter::blocksReceived() const
{
    std::lock_guard lock(mutex_);
    return model_.blocksReceived();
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
    model_.clear();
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
    const ReceivedDatagram record{bytes, source, std::chrono::steady_clock::now()};
    AdapterModel::Answer answer;
    std::chrono::milliseconds delay;
    {
        // Recorded before the reply, so whoever has the reply also finds the command here.
        std::lock_guard lock(mutex_);
        received_.push_back(record);
        answer = model_.answer(bytes);
        delay = model_.options().replyDelay;
    }
    changed_.notify_all();

    if (answer.reply && waitBeforeReply(delay)) {
        {
            // Counted before sending, so whoever has the reply also finds its time here.
            const auto spent = std::chrono::steady_clock::now() - record.at;
            std::lock_guard lock(mutex_);
            replyTime_ += std::chrono::duration_cast<std::chrono::nanoseconds>(spent);
        }
        try {
            socket_.sendTo(answer.reply->data(), answer.reply->size(), source);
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
        observer(record, answer.dataBlock);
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
