/*
 * Points one lasting tracing link at a new OperationRecord for each operation, so that the link
 * handed out stays the same.
 */
#include "OperationRecorder.h"

namespace record {

OperationRecorder::OperationRecorder(zenvar::AdapterLink& link, std::string program, std::filesystem::path folder,
                                     std::string interface)
    : traced_(link, nullptr), program_(std::move(program)), folder_(std::move(folder)), interface_(std::move(interface))
{
}

void OperationRecorder::start(RecordHeader header)
{
    header.program = program_;
    header.interface = interface_;
    current_ = std::make_unique<OperationRecord>(folder_, header, nullptr);
    traced_.startOperation(current_.get());
}

void OperationRecorder::finish(const RecordOutcome& outcome)
{
    // Detached before the record is finished and freed, so that the link is not left with a
    // pointer to it.
    traced_.startOperation(nullptr);
    if (current_)
        current_->finish(outcome);
    current_.reset();
}

}  // namespace record
