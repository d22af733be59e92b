#include "QueueFiles.h"

#include "record/RecordSystem.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <windows.h>

namespace productiondb {

namespace fs = std::filesystem;

struct FolderHold::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

FolderHold::FolderHold(fs::path folder, std::unique_ptr<Handle> handle) : folder_(std::move(folder)), handle_(std::move(handle))
{
}

FolderHold::~FolderHold()
{
    if (handle_->file != INVALID_HANDLE_VALUE)
        CloseHandle(handle_->file);
}

std::unique_ptr<FolderHold> FolderHold::take(const fs::path& folder)
{
    // Shared with nobody: a second open fails with a sharing violation while this one
    // lives, in this process or another, and the system closes it when the process goes.
    const HANDLE file = CreateFileW((folder / L"held").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    auto handle = std::make_unique<Handle>();
    handle->file = file;
    return std::unique_ptr<FolderHold>(new FolderHold(folder, std::move(handle)));
}

void FolderHold::removeFolder()
{
    std::error_code error;
    // Everything but the held file goes while it is held; then the file and the folder.
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        if (entry->path().filename() != L"held")
            fs::remove_all(entry->path(), error);
    }
    CloseHandle(handle_->file);
    handle_->file = INVALID_HANDLE_VALUE;
    fs::remove_all(folder_, error);
}

std::optional<std::string> writeFileDurably(const fs::path& path, const std::string& text)
{
    fs::path beside = path;
    beside += L".new";
    const int descriptor = record::createRecordFile(beside);
    if (descriptor < 0)
        return std::strerror(errno);
    const bool written = record::writeAll(descriptor, text);
    const int writeError = errno;
    record::syncToDisk(descriptor);
    record::closeFile(descriptor);
    if (!written) {
        DeleteFileW(beside.c_str());
        return std::strerror(writeError);
    }
    // Write-through: the move is on the disk when the call returns.
    if (!MoveFileExW(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(beside.c_str());
        return std::system_category().message(int(error));
    }
    return std::nullopt;
}

}  // namespace productiondb
