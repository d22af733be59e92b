#pragma once

namespace zenvar {

// Where a transfer stands after a confirmed block.
struct TransferProgress {
    int controller = 0;  // the controller being programmed, from 1
    int blocksSent = 0;  // blocks of its region confirmed so far
    int blocks = 0;      // blocks in its region
    int percent = 0;     // of the region sent, as the status line shows it
};

// What a front end hears of a running operation, at the moments the window acts on
// it. Every call comes on the operation's own thread, in the middle of it.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;

    // Detection is about to open the link and ask the adapter.
    virtual void detectionStarted() {}
    // Detection has closed the link again, whatever it found: the moment for a
    // window to clear its status line and let its pending messages through.
    virtual void detectionEnded() {}
    // The update has accepted the device and goes on to test and send the image;
    // nothing that starts another operation may be used from here on.
    virtual void inputsLocked() {}
    // The adapter confirmed a block.
    virtual void blockConfirmed(const TransferProgress& /*progress*/) {}
    // The adapter reported a checksum that differs from the block's; the transfer ends.
    virtual void checksumWrong() {}
    // Asked before the transfer starts and before every block: true ends the update
    // there, with the abort command once the controller has been selected.
    virtual bool stopRequested() { return false; }
};

}  // namespace zenvar
