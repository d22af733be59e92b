/*
 * Hands SIGTERM and SIGHUP from signal context over to the event loop. The handler only writes a
 * byte to one end of a socket pair; a notifier on the other end drains it and calls the callback.
 * The file-level variables hold the handler's descriptor and the earlier signal actions, which the
 * destructor puts back.
 */
#include "toolkit/qt/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tk::qt {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// The pipe's end the handler writes to; one StopSignals at a time.
int signalled = -1;
struct sigaction before[2];

extern "C" void onStopSignal(int signal)
{
    const char byte = char(signal);
    (void)!::write(signalled, &byte, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> heard) : heard_(std::move(heard))
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;  // the signals keep doing what they did
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    signalled = ends[0];
    notifier_ = new QSocketNotifier(ends[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The end is non-blocking, so read fails once it is empty and the loop stops. Signals that
        // queued up give one call, with the last byte kept.
        for (ssize_t got; (got = ::read(int(notifier_->socket()), bytes, sizeof bytes)) > 0;)
            heardSignal_ = bytes[got - 1];
        heard_();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &before[i]);
}

StopSignals::~StopSignals()
{
    if (!notifier_)
        return;
    // Handlers go first, so none writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &before[i], nullptr);
    const int read = int(notifier_->socket());
    delete notifier_;
    ::close(signalled);
    ::close(read);
    signalled = -1;
}

}  // namespace tk::qt
