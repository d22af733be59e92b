#include "net/HardwareAddress.h"

#include "net/SocketError.h"

#include <charconv>
#include <sstream>

namespace net {
namespace {

// An entry the kernel completed (ATF_COM): one that is being resolved, or whose
// resolution failed, holds zeros instead of an address.
constexpr unsigned kCompleteEntry = 0x2;

// "192.168.4.1" in host byte order; nothing for anything else.
std::optional<std::uint32_t> dottedAddress(std::string_view text)
{
    std::uint32_t address = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int part = 0; part < 4; ++part) {
        // Parts after the first need a dot before them. The test for the end comes first, so
        // nothing is read beyond the view.
        if (part > 0 && (at == end || *at++ != '.'))
            return std::nullopt;
        unsigned value = 256;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error != std::errc() || value > 255 || next == at)
            return std::nullopt;
        address = address << 8 | value;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    return address;
}

}  // namespace

std::optional<std::string> hardwareAddressIn(const std::vector<Neighbour>& table, std::uint32_t address,
                                             unsigned interfaceIndex)
{
    for (const Neighbour& entry : table) {
        // With index 0 the first entry for the address wins, whichever interface it belongs to.
        if (entry.address == address && (interfaceIndex == 0 || entry.interfaceIndex == interfaceIndex))
            return entry.hardwareAddress;
    }
    return std::nullopt;
}

std::optional<std::string> hardwareAddressOn(const std::vector<Neighbour>& table,
                                             const std::vector<NetworkInterface>& interfaces, std::uint32_t address,
                                             const std::string& interfaceName)
{
    if (interfaceName.empty())
        return hardwareAddressIn(table, address, 0);
    const std::optional<NetworkInterface> named = interfaceNamed(interfaces, interfaceName);
    if (!named)
        return std::nullopt;
    return hardwareAddressIn(table, address, named->index);
}

std::optional<std::string> hardwareAddressOf(std::uint32_t address, const std::string& interfaceName)
{
    std::vector<NetworkInterface> interfaces;
    try {
        if (!interfaceName.empty())
            interfaces = listInterfaces();
    } catch (const SocketError&) {
        return std::nullopt;  // no telling which interface the name is now
    }
    return hardwareAddressOn(neighbourTable(), interfaces, address, interfaceName);
}

std::string hardwareAddressText(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (!text.empty())
            text += ':';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

std::vector<Neighbour> parseArpTable(std::string_view text, unsigned (*indexOf)(const std::string& device))
{
    std::vector<Neighbour> table;
    std::istringstream lines{std::string(text)};
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, type, flags, hardware, mask, device;
        if (!(fields >> address >> type >> flags >> hardware >> mask >> device))
            continue;
        const std::optional<std::uint32_t> parsed = dottedAddress(address);
        unsigned flagBits = 0;
        // The hex stream accepts the 0x prefix: "0x6" gives 6, which has bit 0x2 set, and "0x0"
        // fails the test below. Unreadable flags leave 0 and are skipped as well.
        std::istringstream(flags) >> std::hex >> flagBits;
        if (!parsed || !(flagBits & kCompleteEntry))
            continue;
        table.push_back({*parsed, indexOf(device), hardware});
    }
    return table;
}

}  // namespace net
