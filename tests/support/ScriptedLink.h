#pragma once

#include "link/AdapterLink.h"
#include "net/SocketError.h"
#include "sim/AdapterModel.h"
#include "update/Pause.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

// An adapter link without a network, in virtual time, with the simulated adapter's
// model answering behind it. It writes everything the protocol does with it into one
// list of events; its pause() writes the session's pauses into the same list, so a
// test sees every command, wait, purge and pause in order, and runs in microseconds.
//
// Time passes only in reads that wait and in pauses. A reply arrives the adapter's
// reply delay after its command: a read takes it when that is within the read's
// time-out, and otherwise it waits in the input, as it would in a socket, for a
// later read or purge. Closing the link drops whatever waits.
class ScriptedLink : public zenvar::AdapterLink {
public:
    explicit ScriptedLink(sim::SimOptions options = {});

    // The adapter behind the link; its options may change between operations.
    sim::AdapterModel adapter;

    // In order:  "host H"  "timeout T"  "open"  "open fails"  "close"
    //   "open: no interface"  "write: network down"
//   "purge" (nothing waiting)  "purge drops <bytes>"
    //   "write <bytes>"  or, for a data command, "write <data block k>"
    //   "read T -> <bytes>"  "read T -> nothing"  "pause MS"
    // Bytes outside printable ASCII are shown as \xNN; replies of more than 40 bytes
    // as "<N bytes>". Anything else may add its own lines with note().
    std::vector<std::string> events;
    void note(const std::string& event) { events.push_back(event); }

    // Every datagram written, whole, in order.
    std::vector<std::string> written;
    // The same, with every data command shown as kDataCommand.
    std::vector<std::string> sentCommands() const;

    // A pause for the session that lets the link's time pass and records itself.
    zenvar::Pause pause();

    // What the adapter model cannot play:
    bool openFails = false;  // Open returns false
    // The link's interface is gone (its dongle unplugged): Open raises net::InterfaceError
    // for an unknown interface, and a write on the open link "Network is down".
    bool interfaceGone = false;
    int raiseOnRead = 0;     // the read with this number (from 1) raises the socket error raisedCode
    int raisedCode = net::kConnectionRefused;
    int raiseOnWrite = 0;    // the write with this number (from 1) raises "Network is unreachable"
    // Stray datagrams that arrive right after the open or read with that number
    // (from 1): duplicates or late answers the protocol must not take as replies.
    std::map<int, std::vector<std::string>> strayAfterOpen;
    std::map<int, std::vector<std::string>> strayAfterRead;
    // Replies that answer the next commands, in order, in place of the adapter's own
    // (which the adapter still works out, keeping its image); an empty one means no
    // reply. Once they are used up, the adapter answers again.
    std::deque<std::string> scriptedReplies;
    // Called with every datagram once the adapter has answered it, for a test that
    // changes the adapter's options from some command on.
    std::function<void(const std::string& datagram)> afterWrite;
    // Called with every datagram before the adapter sees it, for a test that plays
    // which unit stands behind the link at the moment.
    std::function<void(const std::string& datagram)> beforeWrite;
    // Called before every Open, for a test that plays the link's troubles of the moment.
    std::function<void()> beforeOpen;
    // Where the adapter's replies come from.
    net::Endpoint sender{net::kLoopbackAddress, 11880};
    // The adapter answers one command at a time, as the simulated adapter and an
    // adapter relaying to its controller do: a reply leaves its delay after its
    // command or after the reply before it, whichever is later. Otherwise each reply
    // leaves its delay after its own command.
    bool answersInTurn = false;

    std::chrono::milliseconds now() const { return now_; }
    std::uint32_t timeout() const { return timeout_; }
    bool isOpen() const { return open_; }
    const std::string& host() const { return host_; }

    void SetHost(const std::string& host) override;
    void SetTimeout(std::uint32_t milliseconds) override;
    bool Open() override;
    void Close() override;
    std::uint32_t Write(const void* Buf, std::int32_t Count) override;
    std::uint32_t Read(void* Buf, std::int32_t Count) override;
    std::span<const std::uint8_t> LastDatagram() const override;
    void PurgeIn() override;
    std::string Peer() const override { return host_ + ":11880"; }
    net::Endpoint LastSender() const override { return sender; }
    std::uint32_t ReadTimeout() const override { return timeout_; }

private:
    struct Arrival {
        std::chrono::milliseconds at;
        std::string bytes;
    };
    void arrive(std::chrono::milliseconds at, std::string bytes);
    void requireOpen(const char* operation);

    std::string host_;
    std::uint32_t timeout_ = 1000;
    bool open_ = false;
    int opens_ = 0;
    int reads_ = 0;
    int writes_ = 0;
    std::chrono::milliseconds now_{0};
    std::chrono::milliseconds busyUntil_{0};  // answersInTurn: when the last reply leaves
    std::deque<Arrival> input_;  // in order of arrival
    std::vector<std::uint8_t> last_;
};

// Stands for any data command (one encoded block) in a list of commands.
inline const std::string kDataCommand = "<data>";

// How ScriptedLink shows bytes in its events.
std::string shownBytes(const std::string& bytes);
