#include "support/TemporaryState.h"
#include "support/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

// One QApplication for the whole binary: Qt allows only one per process.
int main(int argc, char* argv[])
{
    // Also when run by hand, and when CMake lists the tests without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own settings (the file dialog's last folder) go to a configuration folder
    // of this run's, not to the user's; Qt reads where it is once.
    const TempDir configurationFolder;
    qputenv("XDG_CONFIG_HOME", configurationFolder.path().c_str());
    ::testing::InitGoogleTest(&argc, argv);
    keepEveryTestsStateInATemporaryFolder();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
