// The calls of the firmware image file that differ on Windows: wide-character paths, so that a folder named
// in any language opens.

#include "update/ImageFile.h"

#include <windows.h>

#include <optional>
#include <string>

namespace zenvar {
namespace {

HANDLE native(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// The UTF-8 path as UTF-16; nothing when it is not valid UTF-8, which no real
// path is.
std::optional<std::wstring> widePath(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), int(path.size()), wide.data(), length);
    return wide;
}

// The system's words for an error, without the line end it puts after them.
std::string describeError(DWORD code)
{
    char* text = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string description = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!description.empty() && (description.back() == '\n' || description.back() == '\r' ||
                                    description.back() == '.' || description.back() == ' '))
        description.pop_back();
    return description;
}

}  // namespace

bool ImageFile::openExisting(const std::string& path)
{
    const std::optional<std::wstring> wide = widePath(path);
    if (!wide) {
        openFailure_ = "the name is not valid UTF-8";
        return false;
    }
    // Reading alone, as on Linux; other programs may read and write it meanwhile. A
    // folder cannot be opened this way at all.
    const HANDLE file = CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        openFailure_ = describeError(GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void ImageFile::closeHandle()
{
    CloseHandle(native(handle_));
}

std::int64_t ImageFile::size() const
{
    LARGE_INTEGER size{};
    if (handle_ == -1 || !GetFileSizeEx(native(handle_), &size))
        return -1;
    return size.QuadPart;
}

std::int32_t ImageFile::readAt(std::int32_t offset, std::uint8_t* buffer, std::int32_t count,
                               std::string& failure) const
{
    // The offset in OVERLAPPED makes this a positioned read, like pread.
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    DWORD got = 0;
    if (!ReadFile(native(handle_), buffer, DWORD(count), &got, &at)) {
        const DWORD error = GetLastError();
        // Reading at the end is no failure: it reads nothing, as on Linux.
        if (error != ERROR_HANDLE_EOF) {
            failure = describeError(error);
            return -1;
        }
    }
    return std::int32_t(got);
}

}  // namespace zenvar
