/*
 * Turns the program's arguments into a SimCommandLine and renders the help text and the log lines.
 * parseCommandLine first registers each option with a small reader that checks the value and
 * stores it in the result; the readers then run during the parse. Refusals by a reader and by the
 * parsing library both leave as std::invalid_argument, so the caller has one type to catch.
 * formatLogLine is independent of the parsing and works on one received datagram at a time.
 */
#include "sim/SimCommandLine.h"

#include "net/DatagramText.h"
#include "net/SocketError.h"
#include "options/OptionErrorText.h"
#include "options/ParseArguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <functional>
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
    // The test for empty text comes before text[0] is looked at. For "12x" the conversion succeeds
    // but stops at the x, so stop != end refuses it. A number beyond 64 bits sets error and gets
    // this message, not the one about max.
    if (text.empty() || text[0] < '0' || text[0] > '9' || error != std::errc() || stop != end)
        reject(option + ": '" + text + "' is not a decimal number");
    if (value > max)
        reject(option + ": " + text + " is larger than " + std::to_string(max));
    return value;
}

int parseBlock(const std::string& option, const std::string& text)
{
    // The limit is the largest int, so the cast keeps the value. 0 is accepted and leaves the
    // fault off.
    return int(parseNumber(option, text, std::numeric_limits<int>::max()));
}

}  // namespace

SimCommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    SimCommandLine result;
    SimOptions& options = result.options;
    CLI::App app("zenvar-sim");
    // The library registers -h,--help itself; unless that is removed, adding the same names below
    // raises an error.
    app.set_help_flag();  // usageText() is the help
    // Options copy these defaults when they are added, so this must precede the first of them. Of
    // a repeated option the last value counts: --port 1 --port 2 gives 2.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    auto flag = [&](const std::string& name, bool& target) {
        // With overriding disabled, --silent=false is refused instead of clearing the flag.
        app.add_flag(name, target)->disable_flag_override();
    };
    // Each value is read by its own rule, which raises std::invalid_argument.
    auto option = [&](const std::string& name, std::function<void(const std::string&)> read) {
        app.add_option_function<std::string>(name, std::move(read));
    };
    auto block = [&](const std::string& name, int& target) {
        // name is copied because the reader outlives this call; target can stay a reference
        // because it lives in result, which outlasts the parse.
        option(name, [&target, name](const std::string& text) { target = parseBlock(name, text); });
    };
    auto fileName = [&](const std::string& name, std::string& target) {
        option(name, [&target, name](const std::string& text) {
            // An empty path in the result means the option was not given, so an empty value would
            // otherwise be ignored without a word.
            if (text.empty())
                reject(name + " needs a file name");
            target = text;
        });
    };

    flag("-h,--help", result.help);
    flag("--version", result.showVersion);
    option("--address", [&](const std::string& text) {
        try {
            result.bindTo.address = net::resolveIPv4(text);
        } catch (const net::SocketError&) {
            // Translated because main catches only std::invalid_argument around the parse.
            reject("--address: '" + text + "' is not an IPv4 address or known host");
        }
    });
    // The limit makes the narrowing cast exact: 65536 would otherwise wrap to 0, which asks the
    // system to choose a port.
    option("--port", [&](const std::string& text) { result.bindTo.port = std::uint16_t(parseNumber("--port", text, 65535)); });
    flag("--bootloader", options.bootloaderState);
    option("--device-type", [&](const std::string& text) {
        options.deviceType = std::uint8_t(parseNumber("--device-type", text, 255));
    });
    option("--firmware-version", [&](const std::string& text) {
        if (text.size() != 4 && text.size() != 6)
            reject("--firmware-version: '" + text + "' must have 4 or 6 characters");
        options.version = text;
    });
    flag("--simple-bus", options.simpleBusMode);
    flag("--silent", options.silent);
    flag("--no-update-mode-reply", options.noUpdateModeReply);
    flag("--no-select-reply", options.noSelectReply);
    flag("--no-end-reply", options.noEndReply);
    block("--no-reply-at-block", options.noReplyAtBlock);
    block("--wrong-checksum-at-block", options.wrongChecksumAtBlock);
    block("--long-reply-at-block", options.longReplyAtBlock);
    block("--missing-dot-at-block", options.missingDotAtBlock);
    option("--delay", [&](const std::string& text) {
        // An hour is far beyond any use and keeps the sum with now() safe.
        options.replyDelay = std::chrono::milliseconds(parseNumber("--delay", text, 3'600'000));
    });
    fileName("--log", result.logPath);
    fileName("--image-out", result.imageOutPath);
    fileName("--sample-image", result.sampleImagePath);

    // A std::invalid_argument from a reader matches neither handler and passes through with its
    // message. ExtrasError is a kind of ParseError, so its handler has to stand first.
    try {
        zenvar::parseArguments(app, arguments);
    } catch (const CLI::ExtrasError&) {
        reject("unknown argument '" + app.remaining().front() + "'");
    } catch (const CLI::ParseError& error) {
        reject(zenvar::optionErrorText(error));
    }
    return result;
}

std::string usageText()
{
    // The defaults shown are typed in by hand: 11880, 254 and 1000 have to follow kDefaultPort and
    // SimOptions when those change.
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
    // Counts to the moment the datagram was taken off the socket, not to the writing of the line,
    // and drops fractions: 12.9 ms is logged as 12.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(datagram.at - start);
    std::string line = std::to_string(elapsed.count()) + " " + std::to_string(datagram.bytes.size()) + " ";
    // Block 3 after 12 ms gives "12 1024 <data block 3, 1024 chars>".
    if (dataBlock > 0) {
        line += "<data block " + std::to_string(dataBlock) + ", " + std::to_string(datagram.bytes.size()) +
                " chars>";
        return line;
    }
    return line + net::datagramText(datagram.bytes);
}

}  // namespace sim
