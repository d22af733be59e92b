// The lock of a network interface between processes on Windows: a named mutex that
// another process holds refuses this one, naming that process; once it ends, even
// killed without letting go, the interface is free.

#include "net/InterfaceLock.h"
#include "support/InterfaceLockRefusal.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// interface-holder.exe, beside this suite, holding the interface until killed.
class Holder {
public:
    Holder(const std::string& interfaceName, const std::string& program)
    {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE outputWrite = nullptr, inputRead = nullptr;
        if (!CreatePipe(&output_, &outputWrite, &inherited, 0) || !CreatePipe(&inputRead, &input_, &inherited, 0))
            throw std::runtime_error("CreatePipe");
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        std::wstring path(MAX_PATH, L'\0');
        path.resize(GetModuleFileNameW(nullptr, path.data(), DWORD(path.size())));
        const std::wstring holder = std::filesystem::path(path).parent_path() / L"interface-holder.exe";
        std::wstring commandLine = L"\"" + holder + L"\" \"" + std::wstring(interfaceName.begin(), interfaceName.end()) +
                                   L"\" \"" + std::wstring(program.begin(), program.end()) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inputRead;
        startup.hStdOutput = outputWrite;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        const BOOL started = CreateProcessW(holder.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                            nullptr, &startup, &process_);
        CloseHandle(outputWrite);
        CloseHandle(inputRead);
        if (!started)
            throw std::runtime_error("cannot start interface-holder.exe");
        char said[64] = {};
        DWORD got = 0;
        ReadFile(output_, said, sizeof said - 1, &got, nullptr);
        said_ = std::string(said, got);
    }
    ~Holder()
    {
        kill();
        CloseHandle(output_);
        CloseHandle(input_);
    }

    const std::string& said() const { return said_; }
    DWORD processId() const { return process_.dwProcessId; }
    // Ends it at once, as a crash would: nothing of its own runs.
    void kill()
    {
        if (!process_.hProcess)
            return;
        TerminateProcess(process_.hProcess, 9);
        WaitForSingleObject(process_.hProcess, INFINITE);
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        process_ = {};
    }

private:
    HANDLE output_ = nullptr;
    HANDLE input_ = nullptr;
    PROCESS_INFORMATION process_{};
    std::string said_;
};

TEST(InterfaceLockBetweenProcesses, AnotherProcessHoldsItUntilItIsKilled)
{
    TempDir folder;
    const std::string name = "Wi-Fi " + folder.path().filename().string();
    Holder holder(name, "zenvar-flash line");
    ASSERT_EQ(holder.said(), "held\r\n");
    const auto refused = lockRefusal(name);
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::string(refused->what()),
              name + " is in use by zenvar-flash line (process " + std::to_string(holder.processId()) + ")");
    holder.kill();
    EXPECT_FALSE(lockRefusal(name));
}

}  // namespace
