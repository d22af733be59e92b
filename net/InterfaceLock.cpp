// The interface lock's words and names, the same on every system; the lock itself
// is per system (InterfaceLockPosix.cpp, InterfaceLockWin32.cpp).

#include "net/InterfaceLock.h"

#include "net/NetworkInterface.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace net {
namespace {

bool keptAsItIs(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

}  // namespace

std::string holderDescription(const InterfaceHolder& holder)
{
    if (holder.program.empty())
        return "another program";
    if (holder.processId == 0)
        return holder.program;
    return holder.program + " (process " + std::to_string(holder.processId) + ")";
}

InterfaceInUse::InterfaceInUse(std::string interfaceName, InterfaceHolder holder)
    : std::runtime_error(interfaceName + " is in use by " + holderDescription(holder)),
      interfaceName_(std::move(interfaceName)),
      holder_(std::move(holder))
{
}

InterfaceLock lockInterfaceNamed(const std::string& text, const std::string& program)
{
    return InterfaceLock(findInterface(text).name, program);
}

std::string lockNameOf(const std::string& interfaceName)
{
    std::string name;
    for (const char c : interfaceName) {
        if (keptAsItIs(static_cast<unsigned char>(c))) {
            name += c;
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(static_cast<unsigned char>(c)));
            name += escaped;
        }
    }
    return name;
}

std::string holderText(const InterfaceHolder& holder)
{
    return holder.program + "\n" + std::to_string(holder.processId) + "\n";
}

InterfaceHolder holderFromText(const std::string& text)
{
    InterfaceHolder holder;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos)
        return holder;
    holder.program = text.substr(0, end);
    const std::size_t numberEnd = text.find('\n', end + 1);
    if (numberEnd == std::string::npos)
        return holder;
    try {
        holder.processId = std::stoull(text.substr(end + 1, numberEnd - end - 1));
    } catch (const std::exception&) {
        holder.processId = 0;
    }
    return holder;
}

InterfaceHolder holderOnceWritten(const std::function<std::string()>& read)
{
    using namespace std::chrono_literals;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const InterfaceHolder holder = holderFromText(read());
        if (!holder.program.empty())
            return holder;
        std::this_thread::sleep_for(10ms);
    }
    return {};
}

}  // namespace net
