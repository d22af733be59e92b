#include "SharedAppendFile.h"

#include "PathText.h"

#include <stdexcept>
#include <system_error>
#include <windows.h>

namespace record {
namespace {

std::string reason(DWORD error)
{
    return std::system_category().message(int(error));
}

bool writeAll(HANDLE file, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, DWORD(text.size() - done), &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

}  // namespace

struct SharedAppendFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

SharedAppendFile::SharedAppendFile(const std::filesystem::path& path) : handle_(new Handle)
{
    handle_->file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_->file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        delete handle_;
        throw std::runtime_error(pathText(path) + ": " + reason(error));
    }
}

SharedAppendFile::~SharedAppendFile()
{
    CloseHandle(handle_->file);
    delete handle_;
}

std::optional<std::string> SharedAppendFile::append(const std::string& text, const std::string& firstText)
{
    const HANDLE file = handle_->file;
    // The whole file's range locked: writers of this file take turns, across processes.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole))
        return reason(GetLastError());
    LARGE_INTEGER size{};
    const bool sized = GetFileSizeEx(file, &size);
    bool written = sized && SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    if (written && size.QuadPart == 0)
        written = writeAll(file, firstText);
    written = written && writeAll(file, text) && FlushFileBuffers(file);
    const DWORD error = GetLastError();
    // A row cut short by a full disk would run into the next writer's, and a header
    // cut short would keep every later row from getting one: take it back.
    if (!written && sized && SetFilePointerEx(file, size, nullptr, FILE_BEGIN))
        SetEndOfFile(file);
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    if (!written)
        return reason(error);
    return std::nullopt;
}

}  // namespace record
