#include "support/TemporaryState.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TemporaryStateForEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        folder_.emplace();
        pointStateFolderAt(folder_->path());
    }

    // Still pointed at the removed folder, so that nothing after the test reaches the
    // real one either.
    void OnTestEnd(const ::testing::TestInfo&) override { folder_.reset(); }

    std::optional<TempDir> folder_;
};

}  // namespace

void keepEveryTestsStateInATemporaryFolder()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TemporaryStateForEachTest);
}
