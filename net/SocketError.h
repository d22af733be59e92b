#pragma once

#include <stdexcept>
#include <string>

namespace net {

// The one error type of the socket layer. It carries the system's number for the
// failure and the text the user sees: "Socket Error # <n>", CR LF, a description.
class SocketError : public std::runtime_error {
public:
    SocketError(int code, const std::string& message);

    // Builds the standard text for a system error number.
    static SocketError fromCode(int code);

    int code() const { return code_; }

private:
    int code_;
};

// Number used for a host name that name resolution does not know. Resolver
// failures have no errno of their own, so they get a value outside errno's range.
inline constexpr int kHostNotFound = 11001;

// The description of a system error number, or an empty text when it has none.
std::string describeSocketError(int code);

}  // namespace net
