/*
 * Builds the benches the tests run on, and the files and images they feed them. The window and
 * session benches each join a scripted link to the real code and pass it the link's own pause, so
 * that waits move virtual time instead of sleeping. Temporary folders last as long as their
 * object, and images are reproducible from their arguments.
 */
#include "support/TestSupport.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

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

// The link is declared before the window, so it exists when the window takes it and its pause, and
// is destroyed after the window.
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
    // A random name that nobody holds yet, as mkdtemp makes it (which Windows lacks).
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The shift leaves 48 random bits, which is 12 hex digits; with the prefix and the final
        // zero the name takes 25 of the 32 bytes.
        std::snprintf(name, sizeof name, "zenvar-test-%012llx", static_cast<unsigned long long>(random() >> 16));
        // Creating is also the test for a free name: false means the folder already exists, and
        // the next attempt draws another.
        if (std::filesystem::create_directory(base / name)) {
            path_ = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // The overload with an error code is used because an exception leaving a destructor would end
    // the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> makeImage(std::int32_t lastData, std::uint8_t deviceType)
{
    std::vector<std::uint8_t> image(65536, 0xFF);
    // Seeded with lastData, so the same arguments give the same image in every run.
    std::mt19937 random{std::uint32_t(lastData)};
    for (std::int32_t i = 0; i < 3068; ++i)
        image[std::size_t(i)] = std::uint8_t(random());
    // Bytes 3069 to 3071 stay 0xFF. With lastData below 3072 the loop after this writes nothing,
    // and the image ends at this byte.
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

std::vector<std::string> textLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a line end counts too: "a\nb" and "a\nb\n" both give two lines, and an
    // empty text gives none.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
