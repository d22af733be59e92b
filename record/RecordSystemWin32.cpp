#include "RecordSystem.h"

#include "RecordFolder.h"

#include <cstdlib>
#include <io.h>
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

std::FILE* createNewFile(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"wxb");
}

int descriptorOf(std::FILE* file)
{
    return _fileno(file);
}

void syncToDisk(int descriptor)
{
    _commit(descriptor);
}

}  // namespace record
