#include "sim/SimCommandLine.h"

#include "net/SocketError.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

namespace sim {
namespace {

[[noreturn]] void reject(const std::string& message)
{
    throw std::invalid_argument(message);
}

// Decimal digits only: no sign, no spaces, no hex, nothing after the number.
std::uint64_t parseNumber(const std::string& option, const std::string& text, std::uint64_t max)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || text[0] < '0' || text[0] > '9' || error != std::errc() || stop != end)
        reject(option + ": '" + text + "' is not a decimal number");
    if (value > max)
        reject(option + ": " + text + " is larger than " + std::to_string(max));
    return value;
}

int parseBlock(const std::string& option, const std::string& text)
{
    return int(parseNumber(option, text, std::numeric_limits<int>::max()));
}

}  // namespace

SimCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    SimCommandLine result;
    SimOptions& options = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> inlineValue;
        if (auto equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            inlineValue = option.substr(equals + 1);
            option.resize(equals);
        }
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                reject(option + " needs a value");
            return arguments[++i];
        };
        auto flag = [&](bool& target) {
            if (inlineValue)
                reject(option + " takes no value");
            target = true;
        };

        if (option == "--help" || option == "-h") {
            flag(result.help);
        } else if (option == "--address") {
            std::string text = value();
            try {
                result.bindTo.address = net::resolveIPv4(text);
            } catch (const net::SocketError&) {
                reject("--address: '" + text + "' is not an IPv4 address or known host");
            }
        } else if (option == "--port") {
            result.bindTo.port = std::uint16_t(parseNumber(option, value(), 65535));
        } else if (option == "--bootloader") {
            flag(options.bootloaderState);
        } else if (option == "--device-type") {
            options.deviceType = std::uint8_t(parseNumber(option, value(), 255));
        } else if (option == "--version") {
            flag(result.showVersion);
        } else if (option == "--firmware-version") {
            options.version = value();
            if (options.version.size() != 4 && options.version.size() != 6)
                reject("--firmware-version: '" + options.version + "' must have 4 or 6 characters");
        } else if (option == "--simple-bus") {
            flag(options.simpleBusMode);
        } else if (option == "--silent") {
            flag(options.silent);
        } else if (option == "--no-update-mode-reply") {
            flag(options.noUpdateModeReply);
        } else if (option == "--no-select-reply") {
            flag(options.noSelectReply);
        } else if (option == "--no-end-reply") {
            flag(options.noEndReply);
        } else if (option == "--no-reply-at-block") {
            options.noReplyAtBlock = parseBlock(option, value());
        } else if (option == "--wrong-checksum-at-block") {
            options.wrongChecksumAtBlock = parseBlock(option, value());
        } else if (option == "--long-reply-at-block") {
            options.longReplyAtBlock = parseBlock(option, value());
        } else if (option == "--missing-dot-at-block") {
            options.missingDotAtBlock = parseBlock(option, value());
        } else if (option == "--delay") {
            // An hour is far beyond any use and keeps the sum with now() safe.
            options.replyDelay = std::chrono::milliseconds(parseNumber(option, value(), 3'600'000));
        } else if (option == "--log") {
            result.logPath = value();
            if (result.logPath.empty())
                reject("--log needs a file name");
        } else if (option == "--image-out") {
            result.imageOutPath = value();
            if (result.imageOutPath.empty())
                reject("--image-out needs a file name");
        } else if (option == "--sample-image") {
            result.sampleImagePath = value();
            if (result.sampleImagePath.empty())
                reject("--sample-image needs a file name");
        } else {
            reject("unknown argument '" + arguments[i] + "'");
        }
    }
    return result;
}

std::string usageText()
{
    return "Usage: zenvar-sim [options]\n"
           "Simulated Zenvar WiFi adapter with a motor controller behind it, over UDP.\n"
           "\n"
           "  --address A                 local address to bind (default 127.0.0.1;\n"
           "                              0.0.0.0 also receives broadcasts)\n"
           "  --port P                    local port (default 11880; 0 lets the system choose)\n"
           "  --bootloader                controller runs its boot loader (default: firmware)\n"
           "  --device-type N             device type 0..255 (default 254)\n"
           "  --firmware-version S        the firmware version the controller reports:\n"
           "                              4 characters (device type appended as hex) or 6\n"
           "                              characters taken as they are (default 1000)\n"
           "  --simple-bus                every reply begins with the echo of its command\n"
           "  --silent                    never reply\n"
           "  --no-update-mode-reply      do not answer AT+MCUFIRMWARE=\n"
           "  --no-select-reply           do not answer P<n>.\n"
           "  --no-end-reply              do not answer X\n"
           "  --no-reply-at-block K       do not answer data block K (1-based)\n"
           "  --wrong-checksum-at-block K answer data block K with a wrong checksum\n"
           "  --long-reply-at-block K     answer data block K with 10 characters\n"
           "  --missing-dot-at-block K    answer data block K without the final dot\n"
           "  --delay MS                  wait MS milliseconds before every reply\n"
           "  --log FILE                  append one line per datagram received\n"
           "  --image-out FILE            write the received image on exit\n"
           "  --sample-image FILE         write a sample firmware image (65,536 bytes,\n"
           "                              device type 254) to FILE and exit\n"
           "  --help                      show this text and exit\n"
           "  --version                   show the program's version and exit\n"
           "\n"
           "Runs until SIGINT or SIGTERM. Prints the bound address on its first line.\n";
}

std::string formatLogLine(const ReceivedDatagram& datagram, int dataBlock,
                          std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(datagram.at - start);
    std::string line = std::to_string(elapsed.count()) + " " + std::to_string(datagram.bytes.size()) + " ";
    if (dataBlock > 0) {
        line += "<data block " + std::to_string(dataBlock) + ", " + std::to_string(datagram.bytes.size()) +
                " chars>";
        return line;
    }
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char c : datagram.bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            line += c;
        } else {
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 0x0F];
        }
    }
    return line;
}

}  // namespace sim
