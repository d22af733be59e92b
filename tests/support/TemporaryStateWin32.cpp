#include "support/TemporaryState.h"

#include <cstdlib>
#include <string>

void pointStateFolderAt(const std::filesystem::path& folder)
{
    // The C runtime's copy of the environment, which the program reads, and the
    // system's, which children inherit: _wputenv sets both.
    _wputenv((L"LOCALAPPDATA=" + folder.wstring()).c_str());
}
