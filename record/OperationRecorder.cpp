#include "OperationRecorder.h"

namespace record {

OperationRecorder::OperationRecorder(zenvar::AdapterLink& link, std::string program, std::filesystem::path folder)
    : traced_(link, nullptr), program_(std::move(program)), folder_(std::move(folder))
{
}

void OperationRecorder::start(RecordHeader header)
{
    header.program = program_;
    current_ = std::make_unique<OperationRecord>(folder_, header, nullptr);
    traced_.startOperation(current_.get());
}

void OperationRecorder::finish(const RecordOutcome& outcome)
{
    traced_.startOperation(nullptr);
    if (current_)
        current_->finish(outcome);
    current_.reset();
}

}  // namespace record
