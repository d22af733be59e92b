/*
 * Splits the process's own command line into UTF-16 words, drops the first, the program's name,
 * and converts the rest to UTF-8. If the split fails, the list comes back empty.
 */
#include "options/ProgramArguments.h"

#include <windows.h>
#include <shellapi.h>

namespace zenvar {
namespace {

std::string utf8(const wchar_t* text)
{
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string narrow(std::size_t(length - 1), '\0');  // the count includes the terminating zero
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

}  // namespace

std::vector<std::string> programArguments(int, char**)
{
    std::vector<std::string> arguments;
    int count = 0;
    if (LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            arguments.push_back(utf8(words[i]));
        // One call frees everything: the array and its words share a single block.
        LocalFree(words);
    }
    return arguments;
}

}  // namespace zenvar
