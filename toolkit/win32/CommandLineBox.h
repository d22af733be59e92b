#pragma once

#include <string>

namespace tk::win32 {

// A window program has no console: what its command line asked for (status 0, the
// text it wrote out) or what is wrong with it (the text it wrote as an error) is
// told in a message box captioned with the program's name.
void showCommandLineAnswer(int status, const std::string& out, const std::string& err, const std::string& program);

}  // namespace tk::win32
