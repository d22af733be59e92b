#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace flash {

// A flat JSON object on one line, its members in the order they were added and
// spaced as people read it: {"operation": "version", "exitStatus": 0}. Text that is
// not UTF-8 (a system's message in another code page) shows U+FFFD where its bad
// bytes were, rather than making the line unreadable.
inline std::string jsonLine(const nlohmann::ordered_json& object)
{
    constexpr auto replace = nlohmann::ordered_json::error_handler_t::replace;
    std::string line = "{";
    for (const auto& [name, value] : object.items()) {
        if (line.size() > 1)
            line += ", ";
        line += nlohmann::ordered_json(name).dump(-1, ' ', false, replace);
        line += ": ";
        line += value.dump(-1, ' ', false, replace);
    }
    return line + "}";
}

// A text as a JSON value, null where it is empty: an address that is not known, a
// record that was not kept.
inline nlohmann::ordered_json textOrNull(const std::string& text)
{
    return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace flash
