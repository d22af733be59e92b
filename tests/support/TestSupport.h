#pragma once

#include "app/uMainForm.h"
#include "link/ComPort.h"
#include "sim/SimAdapter.h"
#include "toolkit/headless/HeadlessPlatform.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reaches the window's private protocol steps from tests.
struct TfUpdateAccess {
    static void SendCommand(TfUpdate& form, const std::string& command) { form.SendCommand(command); }
    static std::int32_t StripEcho(TfUpdate& form, std::int32_t echo, std::int32_t received)
    {
        return form.StripEcho(echo, received);
    }
    static std::int32_t ExchangeCommand(TfUpdate& form, const std::string& command)
    {
        return form.ExchangeCommand(command);
    }
    static bool ConnectAdapter(TfUpdate& form) { return form.ConnectAdapter(); }
    static bool ProgramFirmware(TfUpdate& form) { return form.ProgramFirmware(); }
};

// The main window on the headless toolkit binding.
struct HeadlessWindow {
    tk::HeadlessPlatform platform;
    tk::Application application{platform, "zenvar-loader"};
    std::unique_ptr<TfUpdate> form = std::make_unique<TfUpdate>(application);

    std::vector<std::string> boxTexts() const;
};

// The window wired to a simulated adapter on 127.0.0.1. Puts the link's port,
// host and time-out back to their start-up values when done.
struct AdapterBench : HeadlessWindow {
    explicit AdapterBench(sim::SimOptions options = {});
    ~AdapterBench();

    sim::SimAdapter adapter;
};

// A folder of its own under the system's temporary folder, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A 65,536-byte image for device type 254: bytes from the region start up to
// lastData hold a pattern, everything after it is 0xFF.
std::vector<std::uint8_t> makeImage(std::int32_t lastData, std::uint8_t deviceType = 254);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Runs job in a child process after unshare(namespaces), and returns the text that
// job returned, or a description of how the child failed.
std::string runIsolated(int namespaces, const std::function<std::string()>& job);

// Runs job in a child inside a network namespace of its own with no interface up,
// so that neither a name lookup nor a broadcast can leave the machine.
std::string runWithoutNetwork(const std::function<std::string()>& job);

// Makes path's folder read-only for everyone, root included, by a read-only bind
// mount in a mount namespace of the calling process alone. For use in runIsolated
// with CLONE_NEWNS. Returns an empty text, or what went wrong.
std::string makeFolderReadOnly(const std::filesystem::path& folder);
