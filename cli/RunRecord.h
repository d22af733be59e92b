#pragma once

#include "FlashCommandLine.h"
#include "record/OperationRecord.h"

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace flash {

// The record of run's operation against one target (reached through interface, when
// one is named) in the user's record folder; null with --no-record. warning hears
// once that no record can be kept.
std::unique_ptr<record::OperationRecord> startRecord(const RunRequest& run, const std::string& interface,
                                                     record::RecordWarning warning);

// The line that names a failed run's record: "The record of this operation, for support: PATH".
std::string recordNamedLine(const std::string& path);

// A warning to messages that says, once for the whole run whichever thread hears it
// first, that records cannot be kept.
record::RecordWarning warnOnce(std::ostream& messages);

// A run's messages stream: writes to the screen's and keeps every line it shows, for
// the record, as it stands there at the end (a line redrawn in place as last drawn).
class ShownMessages : private std::streambuf, public std::ostream {
public:
    explicit ShownMessages(std::ostream& screen);
    const std::string& text() const { return shown_; }

private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

    std::ostream& screen_;
    std::string shown_;
};

// The records command: the recent records, oldest first, as a table or as JSON lines.
void listRecords(const OutputChoice& output, std::ostream& out);

}  // namespace flash
