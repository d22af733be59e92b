#pragma once

#include "support/ScriptedLink.h"
#include "app/uMainForm.h"
#include "sim/AdapterModel.h"
#include "toolkit/headless/HeadlessPlatform.h"
#include "update/AdapterSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The main window on the headless toolkit binding, over the link it is given.
struct HeadlessWindow {
    explicit HeadlessWindow(zenvar::AdapterLink& link, zenvar::Pause pause = zenvar::sleepFor);

    tk::HeadlessPlatform platform;
    tk::Application application{platform, "zenvar-loader"};
    std::unique_ptr<TfUpdate> form;

    std::vector<std::string> boxTexts() const;
};

// The window over a scripted link, with the simulated adapter's model behind it.
struct ScriptedWindow {
    explicit ScriptedWindow(sim::SimOptions options = {});

    ScriptedLink link;
    HeadlessWindow window;
};

// The adapter protocol over a scripted link. What its observer hears goes into the
// link's events beside the link's own: "detection starts", "detection ends",
// "inputs locked", "block 10% of MCU 1", "checksum wrong".
struct ScriptedSession : zenvar::SessionObserver {
    explicit ScriptedSession(sim::SimOptions options = {});

    ScriptedLink link;
    zenvar::AdapterSession session;

    void detectionStarted() override { link.note("detection starts"); }
    void detectionEnded() override { link.note("detection ends"); }
    void inputsLocked() override { link.note("inputs locked"); }
    void blockConfirmed(const zenvar::TransferProgress& progress) override;
    void checksumWrong() override { link.note("checksum wrong"); }
    bool stopRequested() override { return stopWhen && stopWhen(); }

    // Whether the front end asks the update to stop, each time the session asks.
    std::function<bool()> stopWhen;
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

// The lines of text, without their line ends.
std::vector<std::string> textLines(const std::string& text);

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
