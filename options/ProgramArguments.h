#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zenvar {

// The arguments after the program's name, as UTF-8 text, which is how every path and
// name travels through the programs. Windows hands main() its arguments in the local
// code page, which cannot hold every name a file may have: there they are read again
// from the UTF-16 command line (ProgramArgumentsWin32.cpp), and argc and argv are
// not used.
std::vector<std::string> programArguments(int argc, char** argv);

// The file an argument names. A std::string alone would be taken in the local code
// page on Windows.
inline std::filesystem::path argumentPath(const std::string& argument)
{
    return std::filesystem::path(std::u8string(argument.begin(), argument.end()));
}

}  // namespace zenvar
