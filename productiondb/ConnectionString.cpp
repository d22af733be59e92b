#include "ConnectionString.h"

#include "record/Sha256.h"

#include <algorithm>
#include <cctype>
#include <span>

namespace productiondb {
namespace {

struct Attribute {
    std::string keyword;            // upper case, without surrounding blanks
    std::size_t valueBegin = 0;     // the value's span in the text, braces included
    std::size_t valueEnd = 0;
};

std::string upperTrimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t");
    std::string keyword = text.substr(first, last - first + 1);
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return keyword;
}

std::vector<Attribute> attributes(const std::string& text)
{
    std::vector<Attribute> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t equals = text.find('=', at);
        const std::size_t separator = text.find(';', at);
        if (equals == std::string::npos || (separator != std::string::npos && separator < equals)) {
            // A word without a value: skip it.
            if (separator == std::string::npos)
                break;
            at = separator + 1;
            continue;
        }
        Attribute attribute;
        attribute.keyword = upperTrimmed(text.substr(at, equals - at));
        std::size_t value = equals + 1;
        while (value < text.size() && (text[value] == ' ' || text[value] == '\t'))
            ++value;
        attribute.valueBegin = value;
        std::size_t end = value;
        if (end < text.size() && text[end] == '{') {
            // Up to the closing brace; "}}" is a brace of the value. An unclosed one
            // runs to the end, so that nothing of it is ever shown as a keyword.
            for (++end; end < text.size(); ++end) {
                if (text[end] == '}') {
                    if (end + 1 < text.size() && text[end + 1] == '}') {
                        ++end;
                        continue;
                    }
                    ++end;
                    break;
                }
            }
            attribute.valueEnd = end;
            const std::size_t next = text.find(';', end);
            at = next == std::string::npos ? text.size() : next + 1;
        } else {
            end = text.find(';', value);
            attribute.valueEnd = end == std::string::npos ? text.size() : end;
            at = end == std::string::npos ? text.size() : end + 1;
        }
        found.push_back(attribute);
    }
    return found;
}

bool isSecret(const std::string& keyword)
{
    return keyword == "PWD" || keyword.ends_with("PWD") || keyword.find("PASSWORD") != std::string::npos;
}

// The value as the driver takes it: braces removed, "}}" as "}".
std::string valueOf(const std::string& text, const Attribute& attribute)
{
    std::string value = text.substr(attribute.valueBegin, attribute.valueEnd - attribute.valueBegin);
    if (value.starts_with('{')) {
        value = value.substr(1, value.ends_with('}') ? value.size() - 2 : value.size() - 1);
        for (std::size_t at = value.find("}}"); at != std::string::npos; at = value.find("}}", at + 1))
            value.erase(at, 1);
    } else {
        value.erase(value.find_last_not_of(" \t") + 1);
    }
    return value;
}

}  // namespace

std::string maskedConnectionString(const std::string& connection)
{
    std::string masked = connection;
    const std::vector<Attribute> found = attributes(connection);
    // From the end, so that the spans before stay where they were.
    for (auto attribute = found.rbegin(); attribute != found.rend(); ++attribute) {
        if (isSecret(attribute->keyword))
            masked.replace(attribute->valueBegin, attribute->valueEnd - attribute->valueBegin, "***");
    }
    return masked;
}

std::vector<std::string> connectionSecrets(const std::string& connection)
{
    std::vector<std::string> secrets;
    for (const Attribute& attribute : attributes(connection)) {
        if (isSecret(attribute.keyword)) {
            const std::string value = valueOf(connection, attribute);
            if (!value.empty())
                secrets.push_back(value);
        }
    }
    return secrets;
}

std::string withoutSecrets(std::string text, const std::string& connection)
{
    for (const std::string& secret : connectionSecrets(connection)) {
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

bool namesDataSourceOnly(const std::string& connection)
{
    bool dataSource = false;
    for (const Attribute& attribute : attributes(connection)) {
        if (attribute.keyword == "DRIVER")
            return false;
        dataSource = dataSource || attribute.keyword == "DSN" || attribute.keyword == "FILEDSN";
    }
    return dataSource;
}

std::string databaseKey(const std::string& connection)
{
    const std::string masked = maskedConnectionString(connection);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(masked.data()), masked.size());
    return record::sha256Hex(bytes).substr(0, 16);
}

}  // namespace productiondb
