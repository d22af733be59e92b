#pragma once

// What the production log's suites share: a unit's row, the header as a CSV reader
// reads it, and what became of an append in words a test compares.

#include "record/ProductionLog.h"
#include "support/CsvReader.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

inline record::UnitRow unitRow(const std::string& interface, const std::string& message)
{
    record::UnitRow row;
    row.time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + std::chrono::hours{9} +
               std::chrono::milliseconds{4005};
    row.interface = interface;
    row.hardwareAddress = "02:00:00:00:01:0a";
    row.state = "firmware";
    row.version = "10.00.FE";
    row.outcome = "failed";
    row.exitStatus = 6;
    row.message = message;
    row.seconds = 12.3456;
    row.imagePath = "/srv/fw/Prüfung, final.ZNVF";
    row.imageSha256 = std::string(64, 'a');
    row.recordPath = "/home/x/.local/state/zenvar-loader/r.txt";
    return row;
}

inline const std::vector<std::string> kLogHeader{"time",       "interface", "hardwareAddress", "state",
                                                 "version",    "outcome",   "exitStatus",      "message",
                                                 "seconds",    "image",     "imageSha256",     "record"};

// "logged", "logged, made again", "waiting 3", "not logged: REASON" (with ", 2 waiting" when rows wait).
inline std::string said(const record::LogAppend& append)
{
    using Outcome = record::LogAppend::Outcome;
    std::string text = append.outcome == Outcome::Logged    ? "logged"
                       : append.outcome == Outcome::Waiting ? "waiting " + std::to_string(append.rowsWaiting)
                                                            : "not logged: " + append.reason;
    if (append.madeAgain)
        text += ", made again";
    if (append.outcome != Outcome::Waiting && append.rowsWaiting > 0)
        text += ", " + std::to_string(append.rowsWaiting) + " waiting";
    if (append.outcome != Outcome::NotLogged && !append.reason.empty())
        text += " (" + append.reason + ")";
    return text;
}
