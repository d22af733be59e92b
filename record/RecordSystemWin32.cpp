#include "RecordSystem.h"

#include "RecordFolder.h"

#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

namespace record {

std::filesystem::path defaultRecordFolder()
{
    // The wide form: a user name outside the ANSI code page is common.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || local[0] == L'\0')
        return {};
    return std::filesystem::path(local) / L"zenvar-loader";
}

bool localCalendarTime(std::time_t moment, std::tm& local)
{
    return localtime_s(&local, &moment) == 0;
}

std::string systemDescription()
{
    // GetVersionEx answers what the manifest claims; the kernel's own call tells the truth.
    using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    const auto getVersion =
        reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    if (getVersion == nullptr || getVersion(&version) != 0)
        return "Windows";
    return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
           std::to_string(version.dwBuildNumber);
}

int createRecordFile(const std::filesystem::path& path)
{
    // _O_EXCL is CREATE_NEW, which msvcrt.dll has always known (unlike fopen's "x").
    // _SH_DENYWR shares the file for reading alone, never for deletion: pruning
    // cannot delete it while it is open.
    return _wsopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYWR,
                   _S_IREAD | _S_IWRITE);
}

bool writeAll(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const int written = _write(descriptor, text.data(), unsigned(text.size()));
        if (written <= 0)
            return false;
        text.remove_prefix(std::size_t(written));
    }
    return true;
}

void syncToDisk(int descriptor)
{
    _commit(descriptor);
}

void closeFile(int descriptor)
{
    _close(descriptor);
}

bool removeUnlessBeingWritten(const std::filesystem::path& path)
{
    // Refused with a sharing violation while a writer holds the file open.
    return DeleteFileW(path.c_str()) != 0;
}

}  // namespace record
