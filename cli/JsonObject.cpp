/*
 * Builds a flat JSON object as text: each value is turned into JSON as it is added and kept in a
 * list that text() later joins, so members keep their order and a repeated name appears twice.
 */
#include "JsonObject.h"

#include <cstdio>

namespace flash {

std::string jsonString(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
                quoted += escaped;
            } else {
                quoted += c;
            }
        }
    }
    return quoted + "\"";
}

void JsonObject::add(const std::string& name, const std::string& text)
{
    members_.emplace_back(name, jsonString(text));
}

void JsonObject::add(const std::string& name, std::int64_t number)
{
    members_.emplace_back(name, std::to_string(number));
}

void JsonObject::add(const std::string& name, bool value)
{
    members_.emplace_back(name, value ? "true" : "false");
}

void JsonObject::addNull(const std::string& name)
{
    members_.emplace_back(name, "null");
}

std::string JsonObject::text() const
{
    std::string text = "{";
    for (const auto& [name, value] : members_) {
        // Longer than the opening brace means that a member is already there.
        if (text.size() > 1)
            text += ", ";
        text += jsonString(name) + ": " + value;
    }
    return text + "}";
}

}  // namespace flash
