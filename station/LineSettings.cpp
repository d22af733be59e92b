#include "station/LineSettings.h"

namespace station {

std::vector<std::string> placeInterfaces(const LineSettings& settings)
{
    return settings.interfaces.empty() ? std::vector<std::string>{""} : settings.interfaces;
}

}  // namespace station
