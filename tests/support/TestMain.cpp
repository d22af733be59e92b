// The main of every GoogleTest suite.

#include "support/TemporaryState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    keepEveryTestsStateInATemporaryFolder();
    return RUN_ALL_TESTS();
}
