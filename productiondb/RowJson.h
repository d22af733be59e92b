#pragma once

#include "record/ProductionLog.h"

namespace productiondb {

// A unit's row as members of a JSON object (of either kind nlohmann's library has),
// under the names the production log's columns have, in their order; the image's
// path as "image", the record's as "record". The time is each object's own to give.
template <typename Json>
void addRowMembers(Json& object, const record::UnitRow& row)
{
    object["interface"] = row.interface;
    object["hardwareAddress"] = row.hardwareAddress;
    object["state"] = row.state;
    object["version"] = row.version;
    object["outcome"] = row.outcome;
    object["exitStatus"] = row.exitStatus;
    object["message"] = row.message;
    object["seconds"] = row.seconds;
    object["image"] = row.imagePath;
    object["imageSha256"] = row.imageSha256;
    object["record"] = row.recordPath;
}

}  // namespace productiondb
