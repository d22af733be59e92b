#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace flash {

// One flat JSON object, its members in the order they were added.
class JsonObject {
public:
    void add(const std::string& name, const std::string& text);
    void add(const std::string& name, const char* text) { add(name, std::string(text)); }
    void add(const std::string& name, std::int64_t number);
    void add(const std::string& name, int number) { add(name, std::int64_t(number)); }
    void add(const std::string& name, bool value);
    void addNull(const std::string& name);

    // On one line, without a line end.
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> members_;  // name, value as JSON
};

// text as a JSON string, quotes included. Bytes of UTF-8 pass as they are.
std::string jsonString(const std::string& text);

}  // namespace flash
