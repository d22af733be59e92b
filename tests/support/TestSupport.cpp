#include "support/TestSupport.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

HeadlessWindow::HeadlessWindow(zenvar::AdapterLink& link, zenvar::Pause pause)
    : form(std::make_unique<TfUpdate>(application, link, std::move(pause)))
{
}

std::vector<std::string> HeadlessWindow::boxTexts() const
{
    std::vector<std::string> texts;
    for (const auto& box : platform.boxes)
        texts.push_back(box.text);
    return texts;
}

ScriptedWindow::ScriptedWindow(sim::SimOptions options) : link(std::move(options)), window(link, link.pause()) {}

ScriptedSession::ScriptedSession(sim::SimOptions options)
    : link(std::move(options)), session(link, *this, link.pause())
{
}

void ScriptedSession::blockConfirmed(const zenvar::TransferProgress& progress)
{
    link.note("block " + std::to_string(progress.percent) + "% of MCU " + std::to_string(progress.controller));
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zenvar-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> makeImage(std::int32_t lastData, std::uint8_t deviceType)
{
    std::vector<std::uint8_t> image(65536, 0xFF);
    std::mt19937 random{std::uint32_t(lastData)};
    for (std::int32_t i = 0; i < 3068; ++i)
        image[std::size_t(i)] = std::uint8_t(random());
    image[3068] = deviceType;
    for (std::int32_t i = 3072; i <= lastData; ++i)
        image[std::size_t(i)] = std::uint8_t(random() % 255);  // never 0xFF, so lastData is the last
    return image;
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string runWithoutNetwork(const std::function<std::string()>& job)
{
    return runIsolated(CLONE_NEWNET, job);
}

std::string makeFolderReadOnly(const std::filesystem::path& folder)
{
    const std::string path = folder.string();
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return std::string("<read-only mount failed: ") + std::strerror(errno) + ">";
    return "";
}

std::string runIsolated(int namespaces, const std::function<std::string()>& job)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "<pipe failed>";
    const pid_t child = ::fork();
    if (child < 0)
        return "<fork failed>";
    if (child == 0) {
        ::close(channel[0]);
        std::string result = ::unshare(namespaces) == 0 ? job() : "<unshare failed: run as root>";
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, std::size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status))
        return "<child crashed>";
    return result;
}
