// The socket layer on Winsock: Winsock's numbers in the error texts, and the cases
// where Winsock differs from Linux but the layer must not.

#include "link/ComPort.h"
#include "net/SocketError.h"
#include "net/UdpSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

namespace {

using net::UdpSocket;

TEST(WinsockErrors, TextsCarryWinsockNumbersWithTheUsualDescriptions)
{
    struct Case {
        int code;
        const char* description;
    };
    for (const Case c : {Case{10050, "Network is down."}, Case{10051, "Network is unreachable."},
                         Case{10065, "No route to host."}, Case{10054, "Connection reset by peer."},
                         Case{10061, "Connection refused."}, Case{11001, "Host not found."},
                         Case{10048, "Address already in use."}, Case{10057, "Socket is not connected."},
                         Case{10040, "Message too long."}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(std::string(net::SocketError::fromCode(c.code).what()),
                  "Socket Error # " + std::to_string(c.code) + "\r\n" + c.description);
    }
    // Any other number has the system's words, on the same one line.
    for (const int code : {10013, 111, 4242}) {
        SCOPED_TRACE(code);
        const std::string text = net::SocketError::fromCode(code).what();
        const std::string head = "Socket Error # " + std::to_string(code) + "\r\n";
        ASSERT_EQ(text.substr(0, head.size()), head);
        EXPECT_GT(text.size(), head.size() + 1);
        EXPECT_EQ(text.back(), '.');
        EXPECT_EQ(text.find('\n', head.size()), std::string::npos);
    }
}

TEST(WinsockErrors, AClosedLinkRaisesNotConnected)
{
    zenvar::TCOMPort link;
    char buffer[4] = {};
    try {
        link.Read(buffer, sizeof buffer);
        FAIL() << "Read did not raise";
    } catch (const net::SocketError& error) {
        EXPECT_EQ(error.code(), 10057);
        EXPECT_EQ(std::string(error.what()), "Socket Error # 10057\r\nSocket is not connected.");
    }
}

TEST(WinsockErrors, BindingAPortInUseSaysSoInPlainWords)
{
    UdpSocket first = UdpSocket::bound({net::kLoopbackAddress, 0});
    try {
        UdpSocket::bound(first.localEndpoint());
        FAIL() << "second bind did not raise";
    } catch (const net::SocketError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
        EXPECT_EQ(error.code(), 10048);
    }
}

// Two sockets on 127.0.0.1, the one tied to the other.
struct SocketPair : ::testing::Test {
    UdpSocket sender = UdpSocket::bound({net::kLoopbackAddress, 0});
    UdpSocket receiver = UdpSocket::bound({net::kLoopbackAddress, 0});

    void send(const std::string& bytes) { sender.sendTo(bytes.data(), bytes.size(), receiver.localEndpoint()); }
};

TEST_F(SocketPair, ALongDatagramArrivesCutToTheBufferWithoutAnError)
{
    // Winsock reports WSAEMSGSIZE here; Linux hands over the cut datagram.
    send(std::string(100, 'L'));
    send("next");
    ASSERT_TRUE(receiver.waitReadable(2000));
    std::array<char, 16 + 8> memory;
    memory.fill('#');
    const net::Datagram cut = receiver.receive(memory.data(), 16);
    EXPECT_EQ(cut.length, 16u);
    EXPECT_EQ(cut.source, sender.localEndpoint());
    EXPECT_EQ(std::string(memory.data(), 16), std::string(16, 'L'));
    EXPECT_EQ(std::string(memory.data() + 16, 8), std::string(8, '#'));

    // The rest of the long one is gone; the next datagram comes whole.
    ASSERT_TRUE(receiver.waitReadable(2000));
    EXPECT_EQ(receiver.receive(memory.data(), 16).length, 4u);
    EXPECT_EQ(std::string(memory.data(), 4), "next");
}

TEST_F(SocketPair, DiscardDropsOneDatagramAndNeverWaitsOnAnEmptySocket)
{
    send("stale");
    send("fresh");
    ASSERT_TRUE(receiver.waitReadable(2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both queued
    receiver.discard();
    std::array<char, 16> buffer{};
    ASSERT_TRUE(receiver.waitReadable(2000));
    EXPECT_EQ(std::string(buffer.data(), receiver.receive(buffer.data(), buffer.size()).length), "fresh");

    // Nothing queued: a blocking receive would hang the test here.
    receiver.discard();
    EXPECT_FALSE(receiver.waitReadable(0));
}

}  // namespace
