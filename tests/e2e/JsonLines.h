#pragma once

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// The JSON lines among a program's output, in order; other lines (messages) are left.
inline std::vector<nlohmann::json> jsonLines(const std::string& output)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text);) {
        if (text.starts_with("{"))
            lines.push_back(nlohmann::json::parse(text));
    }
    return lines;
}

}  // namespace e2e
