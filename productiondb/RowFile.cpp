/*
 * Turns queue entries into JSON text and back, working on strings alone. rowFileText and
 * rowFromFileText are a pair: a key renamed or retyped on one side, or in addRowMembers, makes
 * rows already written unreadable. setAsideFileText wraps a row's text together with the failure
 * that stopped it.
 */
#include "RowFile.h"

#include "RowJson.h"
#include "record/RecordTime.h"

#include <nlohmann/json.hpp>

namespace productiondb {
namespace {

using json = nlohmann::json;
// Bytes that are not valid UTF-8 are replaced; by default dump would throw on them and the text
// would be lost.
constexpr auto kReplace = json::error_handler_t::replace;

const char* kindWord(FailureKind kind)
{
    switch (kind) {
    case FailureKind::RowRefused:
        return "row refused";
    case FailureKind::RowUnreadable:
        return "row unreadable";
    default:
        return "other";
    }
}

}  // namespace

std::string rowFileText(const UnitEntry& entry)
{
    const record::UnitRow& row = entry.row;
    // Anything finer is lost: 12.3456 seconds after the epoch is kept as 12345.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(row.time.time_since_epoch()).count();
    json object = {
        {"id", entry.id},
        {"station", entry.station},
        {"programVersion", entry.programVersion},
        {"timeMilliseconds", milliseconds},
    };
    addRowMembers(object, row);
    return object.dump(-1, ' ', false, kReplace) + "\n";
}

std::optional<UnitEntry> rowFromFileText(const std::string& text)
{
    // With exceptions off, broken JSON comes back as a discarded value.
    const json object = json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    try {
        UnitEntry entry;
        record::UnitRow& row = entry.row;
        // at throws on a missing key and get on a wrong type. Both are caught below, so a
        // half-filled entry is not returned.
        entry.id = object.at("id").get<std::string>();
        entry.station = object.at("station").get<std::string>();
        entry.programVersion = object.at("programVersion").get<std::string>();
        row.time = std::chrono::system_clock::time_point(
            std::chrono::milliseconds(object.at("timeMilliseconds").get<std::int64_t>()));
        row.interface = object.at("interface").get<std::string>();
        row.hardwareAddress = object.at("hardwareAddress").get<std::string>();
        row.state = object.at("state").get<std::string>();
        row.version = object.at("version").get<std::string>();
        row.outcome = object.at("outcome").get<std::string>();
        row.exitStatus = object.at("exitStatus").get<int>();
        row.message = object.at("message").get<std::string>();
        row.seconds = object.at("seconds").get<double>();
        row.imagePath = object.at("image").get<std::string>();
        row.imageSha256 = object.at("imageSha256").get<std::string>();
        row.recordPath = object.at("record").get<std::string>();
        if (entry.id.empty())
            return std::nullopt;
        return entry;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

std::string setAsideFileText(const std::string& rowText, const DatabaseFailure& failure)
{
    // The row goes in as a plain string, not as parsed JSON, so that text which does not parse can
    // be kept as well.
    const json object = {
        {"row", rowText},
        {"setAside", record::utcText(std::chrono::system_clock::now(), record::UtcStyle::Iso8601)},
        {"why", kindWord(failure.kind)},
        {"sqlState", failure.sqlState},
        {"reason", failure.reason},
    };
    return object.dump(2, ' ', false, kReplace) + "\n";
}

}  // namespace productiondb
