#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tk::qt {

// SIGTERM and SIGHUP (a service manager, a shutdown, a closed terminal) heard on
// the window's thread, while the object lives: the handler writes the signal into a
// pipe of its own, whose end the event loop watches, and heard runs there. Before
// and after, the signals do what they did.
class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(std::function<void()> heard);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal heard last; 0 none.
    int heardSignal() const { return heardSignal_; }

private:
    std::function<void()> heard_;
    int heardSignal_ = 0;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tk::qt
