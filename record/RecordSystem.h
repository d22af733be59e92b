#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

// What records need of the system, one source file per platform:
// RecordSystemPosix.cpp, RecordSystemWin32.cpp. defaultRecordFolder (RecordFolder.h)
// is there too.
namespace record {

// "Linux 6.1.0-18-amd64 x86_64", "Windows 10.0.19045".
std::string systemDescription();

// moment in the computer's time zone; false when the system cannot tell it.
bool localCalendarTime(std::time_t moment, std::tm& local);

// Creates path as a new file for writing and returns its descriptor, or -1 (errno
// set) when it exists or cannot be made; a file of the same name is never replaced.
// Until it is closed the file is held as being written (an advisory lock on Linux;
// on Windows a share mode that refuses deletion), so that pruning leaves it alone.
int createRecordFile(const std::filesystem::path& path);
// Writes all of text; false (errno set) when the system does not take all of it.
bool writeAll(int descriptor, std::string_view text);
// Asks the system to put what was written through descriptor on the disk.
void syncToDisk(int descriptor);
void closeFile(int descriptor);

// Deletes a record unless a writer still holds it; false when it stays.
bool removeUnlessBeingWritten(const std::filesystem::path& path);

}  // namespace record
