#include "SharedAppendFile.h"

#include <system_error>
#include <utility>
#include <windows.h>

namespace record {
namespace {

std::string systemReason(DWORD error)
{
    return std::system_category().message(int(error));
}

bool writeAll(HANDLE file, std::string_view text)
{
    for (std::size_t done = 0; done < text.size();) {
        DWORD written = 0;
        if (!WriteFile(file, text.data() + done, DWORD(text.size() - done), &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

// Which file a handle holds: its volume and its index there.
using FileIdentity = std::pair<DWORD, std::uint64_t>;

std::optional<FileIdentity> identityOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber,
                        std::uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

// The file the path names now, looked at without being opened for reading or
// writing, which no share mode refuses.
std::optional<FileIdentity> namedIdentity(const std::filesystem::path& path)
{
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const std::optional<FileIdentity> identity = identityOf(file);
    CloseHandle(file);
    return identity;
}

bool moveTo(HANDLE file, std::uint64_t offset)
{
    LARGE_INTEGER position{};
    position.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
}

}  // namespace

struct SharedAppendFile::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

SharedAppendFile::SharedAppendFile(const std::filesystem::path& path, IfMissing ifMissing)
{
    for (;;) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            status_ = Status::NotAFile;
            return;
        }
        // Others may read, write and delete it meanwhile: the lock below keeps
        // writers apart, and a spreadsheet opens it as it likes between two pieces.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        ifMissing == IfMissing::Make ? OPEN_ALWAYS : OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            status_ = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Status::InUse
                      : (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) && ifMissing == IfMissing::Leave
                          ? Status::Missing
                          : Status::Failed;
            reason_ = systemReason(error);
            return;
        }
        if (GetFileType(file) != FILE_TYPE_DISK) {
            status_ = Status::NotAFile;
            CloseHandle(file);
            return;
        }
        // The whole file's range locked: writers of this file take turns, across processes.
        OVERLAPPED whole{};
        const std::optional<FileIdentity> identity =
            LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) ? identityOf(file) : std::nullopt;
        LARGE_INTEGER size{};
        if (!identity || !GetFileSizeEx(file, &size)) {
            status_ = Status::Failed;
            reason_ = systemReason(GetLastError());
            CloseHandle(file);
            return;
        }
        // Deleted or renamed while this waited for the lock: then the lock is on a
        // file that the path no longer names, and the path is opened again.
        if (namedIdentity(path) == identity) {
            handle_ = new Handle{file};
            status_ = Status::Open;
            size_ = std::uint64_t(size.QuadPart);
            return;
        }
        CloseHandle(file);
    }
}

SharedAppendFile::~SharedAppendFile()
{
    if (handle_ != nullptr) {
        // Let go at once: a handle's locks go some time after it is closed.
        OVERLAPPED whole{};
        UnlockFileEx(handle_->file, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(handle_->file);
    }
    delete handle_;
}

std::optional<std::string> SharedAppendFile::read(std::uint64_t offset, std::size_t count)
{
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!moveTo(handle_->file, offset + done) ||
            !ReadFile(handle_->file, bytes.data() + done, DWORD(count - done), &got, nullptr)) {
            reason_ = systemReason(GetLastError());
            return std::nullopt;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

std::optional<std::string> SharedAppendFile::append(std::string_view text)
{
    const HANDLE file = handle_->file;
    if (moveTo(file, size_) && writeAll(file, text) && FlushFileBuffers(file)) {
        size_ += text.size();
        return std::nullopt;
    }
    reason_ = systemReason(GetLastError());
    if (moveTo(file, size_))
        SetEndOfFile(file);
    return reason_;
}

std::optional<std::string> SharedAppendFile::clear()
{
    if (!moveTo(handle_->file, 0) || !SetEndOfFile(handle_->file) || !FlushFileBuffers(handle_->file)) {
        reason_ = systemReason(GetLastError());
        return reason_;
    }
    size_ = 0;
    return std::nullopt;
}

}  // namespace record
