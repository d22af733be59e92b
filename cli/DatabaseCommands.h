#pragma once

#include "FlashCommandLine.h"
#include "productiondb/DatabaseFailure.h"

#include <optional>
#include <ostream>
#include <string>

namespace flash {

// init-database: makes what is missing of the database's table, indexes and view,
// and says what it made and what was there.
int runInitDatabase(const DatabaseRequest& database, const OutputChoice& output, std::ostream& out, std::ostream& err);

// history HARDWARE-ADDRESS: every update of the unit, oldest first, as a table or as
// JSON lines; kUnitUnknown when the database holds none.
int runHistory(const DatabaseRequest& database, const OutputChoice& output, std::ostream& out, std::ostream& err);

// A hardware address as the line writes it ("aa:bb:cc:dd:ee:ff") from one typed with
// ':' or '-', in either case; nothing when the text is not one.
std::optional<std::string> normalHardwareAddress(const std::string& text);

// Why the database did not answer, in the words the command line shows:
// "server unreachable: connection to server at ... failed: Connection refused".
std::string databaseFailureText(const productiondb::DatabaseFailure& failure);

}  // namespace flash
