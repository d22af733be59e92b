// The interface lock on Windows: a named mutex of the session, owned by the holder,
// and beside it a named section that holds the holder's name and process. A mutex
// is owned by a thread and may be taken again by its owner, so this process's own
// locks are also kept in a list of its own.

#include "net/InterfaceLock.h"

#include "net/WideTextWin32.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace net {
namespace {

constexpr DWORD kHolderBytes = 512;

std::wstring objectName(const std::string& interfaceName, const char* kind)
{
    const std::string name = "Local\\zenvar-loader-interface-" + lockNameOf(interfaceName) + kind;
    return std::wstring(name.begin(), name.end());  // lockNameOf leaves ASCII only
}

// The locks this process holds, by interface, with their holder.
std::mutex heldHereMutex;
std::map<std::string, InterfaceHolder> heldHere;

[[noreturn]] void cannotLock(const std::string& interfaceName)
{
    const DWORD error = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = text ? sys::utf8(text) : "error " + std::to_string(error);
    LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
        reason.pop_back();
    throw std::runtime_error("Cannot lock the interface " + interfaceName + ": " + reason);
}

std::string readHolderText(const std::string& interfaceName)
{
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, objectName(interfaceName, "-holder").c_str());
    if (!section)
        return "";
    std::string text;
    if (const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, kHolderBytes)) {
        const char* bytes = static_cast<const char*>(view);
        text.assign(bytes, strnlen(bytes, kHolderBytes));
        UnmapViewOfFile(view);
    }
    CloseHandle(section);
    return text;
}

}  // namespace

struct InterfaceLock::Held {
    Held(std::string interfaceName, HANDLE mutex) : interfaceName(std::move(interfaceName)), mutex(mutex) {}
    ~Held()
    {
        if (view)
            UnmapViewOfFile(view);
        if (section)
            CloseHandle(section);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        const std::lock_guard lock(heldHereMutex);
        heldHere.erase(interfaceName);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    std::string interfaceName;
    HANDLE mutex;
    HANDLE section = nullptr;
    void* view = nullptr;
};

InterfaceLock::InterfaceLock(const std::string& interfaceName, const std::string& program)
    : interfaceName_(interfaceName)
{
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, objectName(interfaceName, "").c_str());
    if (!mutex)
        cannotLock(interfaceName);
    // Abandoned: its holder ended without letting go, and the mutex is this one's now.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        throw InterfaceInUse(interfaceName, holderOnceWritten([&] { return readHolderText(interfaceName); }));
    }
    const InterfaceHolder me{program, GetCurrentProcessId()};
    {
        // Taken again by the thread that holds it already.
        const std::lock_guard lock(heldHereMutex);
        if (const auto here = heldHere.find(interfaceName); here != heldHere.end()) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
            throw InterfaceInUse(interfaceName, here->second);
        }
        heldHere[interfaceName] = me;
    }
    held_ = std::make_unique<Held>(interfaceName, mutex);
    // A holder that cannot name itself holds the interface all the same.
    held_->section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kHolderBytes,
                                        objectName(interfaceName, "-holder").c_str());
    if (held_->section)
        held_->view = MapViewOfFile(held_->section, FILE_MAP_WRITE, 0, 0, kHolderBytes);
    if (held_->view) {
        const std::string text = holderText(me);
        std::memset(held_->view, 0, kHolderBytes);
        std::memcpy(held_->view, text.data(), std::min<std::size_t>(text.size(), kHolderBytes - 1));
    }
}

InterfaceLock::~InterfaceLock() = default;
InterfaceLock::InterfaceLock(InterfaceLock&& other) noexcept = default;
InterfaceLock& InterfaceLock::operator=(InterfaceLock&& other) noexcept = default;

}  // namespace net
