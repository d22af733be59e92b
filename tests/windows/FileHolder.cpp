#include "FileHolder.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace {

std::filesystem::path besideThisProgram(const wchar_t* name)
{
    wchar_t program[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    return std::filesystem::path(std::wstring(program, length)).parent_path() / name;
}

}  // namespace

FileHolder::FileHolder(const std::filesystem::path& path, Share share)
{
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&outputRead, &outputWrite, &inherited, 0))
        throw std::runtime_error("FileHolder: no pipe");
    // The child takes the writing end only.
    SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + besideThisProgram(L"hold-file.exe").wstring() + L"\" \"" + path.wstring() + L"\" " +
                           (share == Share::None ? L"none" : L"read");
    PROCESS_INFORMATION started{};
    const bool running =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started);
    const DWORD error = GetLastError();
    CloseHandle(outputWrite);
    if (!running) {
        CloseHandle(outputRead);
        throw std::runtime_error("FileHolder: hold-file.exe does not start: error " + std::to_string(error));
    }
    CloseHandle(started.hThread);
    process_ = started.hProcess;

    // "held", or the end of its output when it could not.
    std::string said;
    char byte = 0;
    DWORD got = 0;
    while (said.find("held") == std::string::npos && ReadFile(outputRead, &byte, 1, &got, nullptr) && got == 1)
        said += byte;
    CloseHandle(outputRead);
    if (said.find("held") == std::string::npos) {
        release();
        throw std::runtime_error("FileHolder: hold-file.exe could not hold " + path.string());
    }
}

FileHolder::~FileHolder()
{
    release();
}

void FileHolder::release()
{
    if (process_ != nullptr) {
        // Ended as a program that is closed ends: the system lets go of its files.
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 30'000);
        CloseHandle(process_);
        process_ = nullptr;
    }
}
