#include "options/Utf8Console.h"

#include <windows.h>

#include <iostream>
#include <optional>
#include <streambuf>
#include <string>

namespace zenvar {
namespace {

// The UTF-8 text given to a stream, written to the console as UTF-16 at each line
// end and whenever the stream is flushed (std::cerr: after every output).
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            pending_ += traits_type::to_char_type(c);
            if (c == '\n')
                sync();
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending_.append(text, std::size_t(count));
        if (pending_.find('\n') != std::string::npos)
            sync();
        return count;
    }

    int sync() override
    {
        // A character whose bytes have not all come yet waits for the rest.
        const std::size_t complete = pending_.size() - incompleteTail();
        if (complete == 0)
            return 0;
        const int length = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(complete), nullptr, 0);
        std::wstring wide(std::size_t(length), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, pending_.data(), int(complete), wide.data(), length);
        pending_.erase(0, complete);
        DWORD written = 0;
        return WriteConsoleW(console_, wide.data(), DWORD(wide.size()), &written, nullptr) ? 0 : -1;
    }

private:
    // How many bytes at the end begin a character that has more to come.
    std::size_t incompleteTail() const
    {
        for (std::size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const unsigned char byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if ((byte & 0xC0) == 0x80)
                continue;  // a continuation byte: its lead is further back
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
        return 0;
    }

    HANDLE console_;
    std::string pending_;
};

// One stream drawn to the console while the object lives, its own buffer put back after.
class ConsoleStream {
public:
    ConsoleStream(std::ostream& stream, HANDLE console)
        : stream_(stream), buffer_(console), previous_(stream.rdbuf(&buffer_))
    {
    }
    ~ConsoleStream()
    {
        stream_.flush();
        stream_.rdbuf(previous_);
    }
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

private:
    std::ostream& stream_;
    ConsoleBuffer buffer_;
    std::streambuf* previous_;
};

// The handle when it is a console; nothing when it is a file, a pipe or missing.
std::optional<HANDLE> console(DWORD standardHandle)
{
    const HANDLE handle = GetStdHandle(standardHandle);
    DWORD mode = 0;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return std::nullopt;
    return handle;
}

}  // namespace

struct Utf8Console::Streams {
    std::optional<ConsoleStream> out, err;
};

Utf8Console::Utf8Console() : streams_(std::make_unique<Streams>())
{
    if (const auto handle = console(STD_OUTPUT_HANDLE))
        streams_->out.emplace(std::cout, *handle);
    if (const auto handle = console(STD_ERROR_HANDLE))
        streams_->err.emplace(std::cerr, *handle);
}

Utf8Console::~Utf8Console() = default;

}  // namespace zenvar
