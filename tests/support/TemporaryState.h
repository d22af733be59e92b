#pragma once

#include <filesystem>

// Points the program's state folder (where records go) at folder, for this process
// and the children it starts: XDG_STATE_HOME on Linux, LOCALAPPDATA on Windows
// (TemporaryStatePosix.cpp, TemporaryStateWin32.cpp).
void pointStateFolderAt(const std::filesystem::path& folder);

// From now on every test of this program keeps its state (the records it makes, and
// those of the programs it starts) in a fresh temporary folder of its own, removed
// when it ends: no test touches the real state folder of whoever runs it. Called by
// every suite's main before it runs the tests.
void keepEveryTestsStateInATemporaryFolder();
