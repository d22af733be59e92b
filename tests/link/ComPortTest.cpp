/*
 * Tests a UDP link class, and a little of the socket layer beneath it, with real sockets on the
 * loopback address. The fixture binds a peer socket and points the link's Host and Port at it;
 * once a test has opened the link, datagrams pass between the two through the kernel. Open creates
 * the link's socket, so nothing can be sent to the link before it. Errors are checked by their
 * type and text, and by whether the link is left open or closed.
 */
#include "link/ComPort.h"
#include "net/NetworkInterface.h"
#include "net/SocketError.h"
#include "net/UdpSocket.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using zenvar::TCOMPort;
using net::Endpoint;
using net::UdpSocket;

// A stand-in adapter: a socket on 127.0.0.1 that the link is pointed at.
struct LinkFixture : ::testing::Test {
    // Port 0 lets the system pick a free port, so tests cannot collide on a fixed one. The
    // constructor then reads the chosen port back for the link.
    UdpSocket peer = UdpSocket::bound({net::kLoopbackAddress, 0});
    TCOMPort link;

    LinkFixture()
    {
        link.Host = "127.0.0.1";
        link.Port = peer.localEndpoint().port;
    }

    // Needs an open link, because UDPClient is null before Open and after Close. The port is
    // looked up on every call since opening again changes it.
    Endpoint linkEndpoint() const { return {net::kLoopbackAddress, link.UDPClient->Socket.localEndpoint().port}; }

    void sendToLink(const std::string& bytes) { peer.sendTo(bytes.data(), bytes.size(), linkEndpoint()); }

    // Waits up to two seconds for one datagram. Silence gives "<nothing>", which keeps it apart
    // from an empty datagram, which gives "".
    std::string receiveAtPeer()
    {
        std::array<char, 4096> buffer{};
        if (!peer.waitReadable(2000))
            return "<nothing>";
        return std::string(buffer.data(), peer.receive(buffer.data(), buffer.size()).length);
    }

    // Datagrams on loopback arrive at once, but give the kernel a moment anyway.
    void waitUntilQueued() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }
};

TEST(ComPortStartup, HoldsItsDefaultsAndIsClosed)
{
    TCOMPort link;
    EXPECT_EQ(link.Host, "192.168.4.1");
    EXPECT_EQ(link.Port, 11880);
    EXPECT_EQ(link.Timeout, 1000u);
    EXPECT_FALSE(link.Enabled);
    EXPECT_EQ(link.UDPClient, nullptr);
}

TEST_F(LinkFixture, ClosedLinkIgnoresCloseAndPurgeAndReportsMinusOne)
{
    // On a link that was not opened these calls must do nothing: no exception, and no socket
    // created as a side effect.
    link.Close();
    link.PurgeIn();
    link.PurgeOut();
    EXPECT_FALSE(link.Enabled);
    EXPECT_EQ(link.UDPClient, nullptr);
    EXPECT_EQ(link.InQueCount(), -1);
    EXPECT_EQ(link.OutQueCount(), -1);

    ASSERT_TRUE(link.Open());
    EXPECT_TRUE(link.Enabled);
    EXPECT_EQ(link.InQueCount(), 4096);
    EXPECT_EQ(link.OutQueCount(), 0);

    link.Close();
    EXPECT_FALSE(link.Enabled);
    EXPECT_EQ(link.UDPClient, nullptr);
    EXPECT_EQ(link.InQueCount(), -1);
    EXPECT_EQ(link.OutQueCount(), -1);
}

// InQueCount is the receive buffer size that Open records, not a count of what is
// waiting; PurgeOut has nothing to purge and leaves the input alone.
TEST_F(LinkFixture, InQueCountIsTheBufferSizeWhateverWaitsAndPurgeOutTouchesNothing)
{
    ASSERT_TRUE(link.Open());
    // The two lengths differ, 5 and 7 bytes, so a count of waiting bytes would show up below as 12
    // and then 7 instead of a steady 4096.
    sendToLink("first");
    sendToLink("second!");
    waitUntilQueued();
    EXPECT_EQ(link.InQueCount(), 4096);
    EXPECT_EQ(link.OutQueCount(), 0);

    link.PurgeOut();
    char buffer[16] = {};
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "first");
    EXPECT_EQ(link.InQueCount(), 4096);
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer, 7), "second!");
    EXPECT_EQ(link.InQueCount(), 4096);
}

TEST_F(LinkFixture, WriteSendsExactlyTheBytesAsOneDatagram)
{
    ASSERT_TRUE(link.Open());
    const std::string command("AT+MCUFIRMWARE?\r\n");
    link.Write(command.data(), std::int32_t(command.size()));
    EXPECT_EQ(receiveAtPeer(), command);

    // A length of 0 still sends a datagram. Had nothing been sent, the peer would report
    // "<nothing>" after its wait.
    link.Write(command.data(), 0);
    EXPECT_EQ(receiveAtPeer(), "");
}

TEST_F(LinkFixture, ReadTakesOneDatagramAtATimeInArrivalOrder)
{
    ASSERT_TRUE(link.Open());
    sendToLink("first");
    sendToLink("second");
    waitUntilQueued();

    char buffer[128] = {};
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "first");
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "second");
}

TEST_F(LinkFixture, EmptyDatagramReadsAsZero)
{
    ASSERT_TRUE(link.Open());
    sendToLink("");
    waitUntilQueued();
    // The prefilled letters show that an empty datagram writes nothing into the buffer. Its
    // result, 0, is the same as that of a timeout, so the return value alone does not tell the two
    // apart.
    char buffer[8] = {'k', 'e', 'e', 'p'};
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer, 4), "keep");
}

TEST_F(LinkFixture, ReadThatTimesOutReturnsZeroAndLeavesTheBufferAlone)
{
    ASSERT_TRUE(link.Open());
    // Set after Open and still in force for the next Read, which gives up after 50 ms instead of
    // the default 1000.
    link.Timeout = 50;
    char buffer[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
}

TEST_F(LinkFixture, ZeroTimeoutDoesNotWait)
{
    ASSERT_TRUE(link.Open());
    link.Timeout = 0;
    char buffer[4] = {};
    const auto start = Clock::now();
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);
    // Far below the default one-second wait; the margin absorbs a busy machine.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(LinkFixture, EveryReadUsesTheTimeoutOfTheMoment)
{
    ASSERT_TRUE(link.Open());
    // Nothing has been sent yet, so this first Read runs into its 20 ms limit. If the link held on
    // to that value, the second Read would give up long before the reply at 200 ms.
    link.Timeout = 20;
    char buffer[16] = {};
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);

    // The reply comes later than the first wait allowed; the longer wait catches it.
    std::thread lateReply([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sendToLink("late");
    });
    link.Timeout = 5000;
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 4u);
    // The thread uses the fixture's sockets, so it must end before they are destroyed. The check
    // above is an EXPECT for the same reason: an ASSERT would leave the function with the thread
    // still joinable, which ends the program.
    lateReply.join();
    EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(LinkFixture, PurgeInDropsExactlyTheFirstWaitingDatagram)
{
    ASSERT_TRUE(link.Open());
    sendToLink("stale");
    sendToLink("fresh");
    waitUntilQueued();

    link.PurgeIn();
    char buffer[16] = {};
    // With no wait allowed, "fresh" must already be queued, and the Read after it returns 0 at
    // once if nothing else is left.
    link.Timeout = 0;
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), "fresh");
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);

    link.PurgeIn();  // nothing waiting: no error
}

TEST_F(LinkFixture, TiedLinkIgnoresOtherSenders)
{
    ASSERT_TRUE(link.Open());
    UdpSocket stranger = UdpSocket::bound({net::kLoopbackAddress, 0});
    const std::string intruder("intruder");
    // The stranger sends first, so without filtering the first Read would return the 8 bytes of
    // "intruder" instead of the 7 of "adapter". The second Read shows that the foreign datagram
    // was dropped, not just put behind.
    stranger.sendTo(intruder.data(), intruder.size(), linkEndpoint());
    sendToLink("adapter");
    waitUntilQueued();

    char buffer[16] = {};
    link.Timeout = 100;
    ASSERT_EQ(link.Read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer, 7), "adapter");
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);
}

TEST_F(LinkFixture, SecondOpenStartsAfreshOnANewPort)
{
    ASSERT_TRUE(link.Open());
    // Taken before the second Open, which replaces the socket this address belongs to.
    const Endpoint first = linkEndpoint();
    sendToLink("for the old socket");
    waitUntilQueued();

    ASSERT_TRUE(link.Open());
    const Endpoint second = linkEndpoint();
    EXPECT_NE(first.port, second.port);

    const std::string late("late");
    // One datagram was queued at the old socket and this one is sent to its port afterwards.
    // Neither may turn up in a Read on the new socket.
    peer.sendTo(late.data(), late.size(), first);
    char buffer[32] = {};
    link.Timeout = 100;
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 0u);
}

// Turns the outcome of Open into a string, so that success and failure can be compared in one
// expression. An exception that is not a SocketError passes through to the caller.
std::string openError(TCOMPort& link)
{
    try {
        link.Open();
        return "<no error>";
    } catch (const net::SocketError& error) {
        return error.what();
    }
}

TEST_F(LinkFixture, UnresolvableHostsRaiseHostNotFoundAndLeaveTheLinkClosed)
{
    const std::string hostNotFound = "Socket Error # 11001\r\nHost not found.";
    for (const std::string host : {"", " ", "127.0.0.1 ", " 127.0.0.1", "local host"}) {
        SCOPED_TRACE("host \"" + host + "\"");
        link.Host = host;
        EXPECT_EQ(openError(link), hostNotFound);
        EXPECT_FALSE(link.Enabled);
        EXPECT_EQ(link.UDPClient, nullptr);
    }

    // A real lookup of an unknown name, where no query can leave the machine.
    EXPECT_EQ(runWithoutNetwork([] {
                  // The lambda captures nothing and builds its own link instead of using the
                  // fixture's. If the link were left enabled, "<opened>" would replace the error
                  // text and fail the comparison.
                  TCOMPort isolated;
                  isolated.Host = "no-such-adapter.invalid";
                  std::string error = openError(isolated);
                  return isolated.Enabled ? "<opened>" : error;
              }),
              hostNotFound);

    // The same object that just failed five times must open normally once its host is valid, so a
    // failed Open may leave nothing behind that blocks the next.
    link.Host = "127.0.0.1";
    ASSERT_TRUE(link.Open());
    link.Write("x", 1);
    EXPECT_EQ(receiveAtPeer(), "x");
}

TEST_F(LinkFixture, DatagramsLongerThanTheBufferNeverOverrunIt)
{
    ASSERT_TRUE(link.Open());
    // Three lengths are in play. With 5000 bytes sent and a buffer of 128, Read reports 2048,
    // places 128 in the buffer and keeps 2048 for LastDatagram. The result can therefore exceed
    // the buffer size and must not be used unchecked as the number of valid bytes in it.
    struct Case {
        std::size_t sent;
        std::uint32_t expected;  // the received length Read reports
    };
    for (const Case c : {Case{127, 127}, Case{128, 128}, Case{129, 129}, Case{1033, 1033}, Case{2048, 2048},
                         Case{2049, 2048}, Case{5000, 2048}}) {
        SCOPED_TRACE(c.sent);
        std::string datagram(c.sent, '\0');
        // A repeating alphabet instead of one fill byte, so that data copied from the wrong offset
        // would usually show as a mismatch.
        for (std::size_t i = 0; i < c.sent; ++i)
            datagram[i] = char('A' + i % 26);
        sendToLink(datagram);

        // 128 bytes of buffer followed by a guard area that must stay untouched.
        std::array<char, 128 + 64> memory;
        memory.fill('#');
        ASSERT_EQ(link.Read(memory.data(), 128), c.expected);
        const std::size_t placed = std::min<std::size_t>(c.sent, 128);
        EXPECT_EQ(std::string(memory.data(), placed), datagram.substr(0, placed));
        EXPECT_EQ(std::string(memory.data() + 128, 64), std::string(64, '#'));

        // Holds what did not fit the caller's buffer too, up to the 2048 bytes that Read reports.
        const auto kept = link.LastDatagram();
        ASSERT_EQ(kept.size(), c.expected);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), datagram.substr(0, c.expected));
    }
}

TEST_F(LinkFixture, ErrorsOfTheSocketAreRaisedAndLeaveTheLinkOpen)
{
    // Nothing listens on a port that was just released: loopback answers "refused".
    link.Port = [] { return UdpSocket::bound({net::kLoopbackAddress, 0}).localEndpoint().port; }();
    // Opening succeeds although nobody listens, since UDP makes no contact beforehand. Only the
    // datagram written next draws the refusal, which the following Read raises.
    ASSERT_TRUE(link.Open());
    link.Write(".", 1);
    char buffer[8] = {};
    try {
        link.Read(buffer, sizeof buffer);
        FAIL() << "Read did not raise";
    } catch (const net::SocketError& error) {
        EXPECT_EQ(std::string(error.what()), "Socket Error # " + std::to_string(ECONNREFUSED) + "\r\nConnection refused.");
    }
    EXPECT_TRUE(link.Enabled);
}

TEST_F(LinkFixture, ThroughTheLoopbackInterfaceTheLinkTalksAsWithout)
{
    const std::vector<net::NetworkInterface> interfaces = net::listInterfaces();
    // Found by its flag, not its name, because the name depends on the platform.
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const net::NetworkInterface& each) { return each.loopback; });
    ASSERT_NE(loopback, interfaces.end());
    link.InterfaceName = loopback->name;
    ASSERT_TRUE(link.Open());
    link.Write("I1.", 3);
    EXPECT_EQ(receiveAtPeer(), "I1.");
    sendToLink("ok");
    char buffer[8] = {};
    EXPECT_EQ(link.Read(buffer, sizeof buffer), 2u);
}

TEST_F(LinkFixture, UnknownInterfaceRaisesAndLeavesTheLinkClosed)
{
    // The name is checked when the link opens, not when it is assigned, so the assignment stands
    // outside the try block.
    link.InterfaceName = "no such interface";
    try {
        link.Open();
        ADD_FAILURE() << "opened through an interface that does not exist";
    } catch (const net::InterfaceError& error) {
        EXPECT_EQ(error.name(), "no such interface");
        EXPECT_EQ(error.reason(), net::InterfaceError::Reason::Unknown);
        EXPECT_FALSE(error.available().empty());
    }
    EXPECT_FALSE(link.Enabled);
    EXPECT_EQ(link.UDPClient, nullptr);
}

TEST_F(LinkFixture, WriteAndReadOnAClosedLinkRaise)
{
    // Unlike Close and the purges, which a closed link ignores, transfers raise, so a caller
    // cannot mistake a closed link for a silent adapter.
    char buffer[4] = {};
    EXPECT_THROW(link.Write("x", 1), net::SocketError);
    EXPECT_THROW(link.Read(buffer, sizeof buffer), net::SocketError);
}

TEST(SocketLayer, BindingAPortInUseSaysSoInPlainWords)
{
    UdpSocket first = UdpSocket::bound({net::kLoopbackAddress, 0});
    try {
        // Uses the port the system gave to the first socket, which must stay alive here to keep it
        // occupied.
        UdpSocket::bound(first.localEndpoint());
        FAIL() << "second bind did not raise";
    } catch (const net::SocketError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not bind socket. Address and port are already in use.");
        EXPECT_EQ(error.code(), EADDRINUSE);
    }
}

TEST(SocketLayer, ErrorTextCarriesNumberAndDescription)
{
    // Pairs a code with the words expected after the number. 4242 has no description of its own,
    // so its text falls back to naming the number.
    struct Case {
        int code;
        const char* description;
    };
    for (const Case c : {Case{ENETDOWN, "Network is down."}, Case{ENETUNREACH, "Network is unreachable."},
                         Case{EHOSTUNREACH, "No route to host."}, Case{ECONNRESET, "Connection reset by peer."},
                         Case{ECONNREFUSED, "Connection refused."}, Case{net::kHostNotFound, "Host not found."},
                         Case{EPERM, "Operation not permitted."}, Case{4242, "Unknown error 4242."}}) {
        EXPECT_EQ(std::string(net::SocketError::fromCode(c.code).what()),
                  "Socket Error # " + std::to_string(c.code) + "\r\n" + c.description);
    }
}

}  // namespace
