#include "stationwindow/PlaceChoices.h"

#include <algorithm>
#include <cctype>

namespace stationwindow {
namespace {

bool isDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool namedBefore(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const std::size_t aEnd = a.find_first_not_of("0123456789", i);
            const std::size_t bEnd = b.find_first_not_of("0123456789", j);
            std::string aRun = a.substr(i, aEnd == std::string::npos ? std::string::npos : aEnd - i);
            std::string bRun = b.substr(j, bEnd == std::string::npos ? std::string::npos : bEnd - j);
            aRun.erase(0, std::min(aRun.find_first_not_of('0'), aRun.size() - 1));
            bRun.erase(0, std::min(bRun.find_first_not_of('0'), bRun.size() - 1));
            if (aRun.size() != bRun.size())
                return aRun.size() < bRun.size();
            if (aRun != bRun)
                return aRun < bRun;
            i = aEnd == std::string::npos ? a.size() : aEnd;
            j = bEnd == std::string::npos ? b.size() : bEnd;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // The shorter first; names equal as numbers ("pc01", "pc1") by their text.
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

std::vector<PlaceChoice> placeChoices(std::vector<PlaceChoice> found, const std::vector<std::string>& ticked)
{
    for (const std::string& name : ticked) {
        const bool listed = std::any_of(found.begin(), found.end(),
                                        [&](const PlaceChoice& choice) { return choice.interfaceName == name; });
        if (!listed)
            found.push_back({name, ""});
    }
    std::stable_sort(found.begin(), found.end(), [](const PlaceChoice& a, const PlaceChoice& b) {
        return namedBefore(a.interfaceName, b.interfaceName);
    });
    return found;
}

}  // namespace stationwindow
