#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace record {

// One trace written by several operations at once, each on its own thread: each
// gets a stream of its own, whose lines reach the trace whole, each with its name
// in front, in the order they were finished.
class SharedTrace {
public:
    explicit SharedTrace(std::ostream& trace) : trace_(trace) {}

    // A stream whose every line goes to the trace as "prefix line".
    std::unique_ptr<std::ostream> streamFor(const std::string& prefix);

private:
    friend class TraceLineBuffer;
    void writeLine(const std::string& line);

    std::ostream& trace_;
    std::mutex mutex_;
};

}  // namespace record
