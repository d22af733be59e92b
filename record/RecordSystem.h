#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// What records need of the system, one source file per platform:
// RecordSystemPosix.cpp, RecordSystemWin32.cpp. defaultRecordFolder (RecordFolder.h)
// is there too.
namespace record {


// "Linux 6.1.0-18-amd64 x86_64", "Windows 10.0.19045".
std::string systemDescription();

// Creates path as a new file for writing; null (with errno set) when it exists or
// cannot be made.
std::FILE* createNewFile(const std::filesystem::path& path);

// The system's descriptor of an open file.
int descriptorOf(std::FILE* file);
// Asks the system to put what was written through descriptor on the disk.
void syncToDisk(int descriptor);

}  // namespace record
