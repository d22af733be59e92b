#include "SharedTrace.h"

#include <streambuf>
#include <utility>

namespace record {

// Gathers one line and hands it to the trace when it ends.
class TraceLineBuffer : public std::streambuf {
public:
    TraceLineBuffer(SharedTrace& trace, std::string prefix) : trace_(trace), prefix_(std::move(prefix)) {}

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        line_ += traits_type::to_char_type(c);
        if (c == '\n') {
            trace_.writeLine(prefix_ + line_);
            line_.clear();
        }
        return c;
    }

private:
    SharedTrace& trace_;
    const std::string prefix_;
    std::string line_;
};

namespace {

// A stream that owns its buffer.
class TraceLineStream : public std::ostream {
public:
    TraceLineStream(SharedTrace& trace, const std::string& prefix) : std::ostream(nullptr), buffer_(trace, prefix)
    {
        rdbuf(&buffer_);
    }

private:
    TraceLineBuffer buffer_;
};

}  // namespace

std::unique_ptr<std::ostream> SharedTrace::streamFor(const std::string& prefix)
{
    return std::make_unique<TraceLineStream>(*this, prefix);
}

void SharedTrace::writeLine(const std::string& line)
{
    std::lock_guard lock(mutex_);
    trace_ << line << std::flush;
}

}  // namespace record
