// What a user can type or pick that is wrong: addresses that lead nowhere, paths
// that name no usable image, and image files that change while an update runs.
// Each must end in a clear message, with the inputs enabled and the link closed.

#include "support/TestSupport.h"

#include "link/ComPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const std::string kHostNotFound = "Socket Error # 11001\r\nHost not found.";
const std::string kTrying = "Trying to connect to a Zenvar WiFi adapter ...";
const std::string kComplete = "Update Complete. Turn off power.";
const std::string kFileOpenError = "File open error.";
const std::string kNotAnImage = "Not a valid motor controller firmware file.";
const std::string kFirmwareQuery = "AT+MCUFIRMWARE?\r\n";
const Texts kDetection{".", "I1.", kFirmwareQuery};
constexpr std::int32_t kLastData = 4095;  // two blocks

// Open descriptors of this process that lead to path, or to what was at path
// before it was removed.
int descriptorsTo(const fs::path& path)
{
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        const std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target == path.string() || target == path.string() + " (deleted)")
            ++count;
    }
    return count;
}

// --- Addresses. -----------------------------------------------------------------
//
// These need the real link, which resolves what is typed.

struct AddressCase {
    std::string name;
    std::string address;
};

void PrintTo(const AddressCase& c, std::ostream* out)
{
    *out << c.name;
}

// The window after one press, as text: a child process hands it back this way.
std::string afterPress(const HeadlessWindow& window, const zenvar::TCOMPort& link, const fs::path& image)
{
    const TfUpdate& form = *window.form;
    std::ostringstream text;
    for (const auto& box : window.platform.boxes)
        text << "box: " << box.text << " [" << box.caption << "]\n";
    text << "status: " << form.lbPrompt.text() << "\n"
         << "link open: " << link.Enabled << "\n"
         << "inputs enabled: "
         << (form.btPGMLoad.enabled() && form.btVersion.enabled() && form.btSelectPGMFile.enabled() &&
             form.ePGMFileName.enabled())
         << "\n"
         << "image file open: " << descriptorsTo(image) << "\n";
    return text.str();
}

class BadAddress : public ::testing::TestWithParam<AddressCase> {
protected:
    // Presses a button with the address typed in, inside a network namespace with no
    // interface: whatever name lookup the address leads to cannot leave the machine.
    std::string press(tk::Button TfUpdate::*button)
    {
        const std::string address = GetParam().address;
        const fs::path image = folder.file("image.ZNVF");
        writeFile(image, makeImage(kLastData));
        return runWithoutNetwork([&] {
            zenvar::TCOMPort link;
            HeadlessWindow window(link);
            TfUpdate& form = *window.form;
            form.ePGMFileName.setText(image.string());
            form.eIPAddress.setText(address);
            (form.*button).click();
            return afterPress(window, link, image) + "host: " + std::to_string(link.Host == address) + "\n";
        });
    }

    TempDir folder;
};

const std::string kRefusedAddress = "box: " + kHostNotFound + " [zenvar-loader]\n" + "status: " + kTrying + "\n" +
                                    "link open: 0\ninputs enabled: 1\nimage file open: 0\nhost: 1\n";

TEST_P(BadAddress, FirmwareVersionSaysHostNotFound)
{
    EXPECT_EQ(press(&TfUpdate::btVersion), kRefusedAddress);
}

TEST_P(BadAddress, UpdateSaysHostNotFoundAndClosesTheFile)
{
    EXPECT_EQ(press(&TfUpdate::btPGMLoad), kRefusedAddress);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, BadAddress,
    ::testing::Values(AddressCase{"Empty", ""}, AddressCase{"OnlySpaces", "     "},
                      AddressCase{"HundredThousandCharacters", std::string(100000, 'a')},
                      AddressCase{"UnknownHostName", "no-such-adapter.invalid"},
                      AddressCase{"OctetOutOfRange", "127.0.0.300"},
                      AddressCase{"AddressWithPort", "127.0.0.1:11880"},
                      // Taken as typed, not trimmed.
                      AddressCase{"LeadingSpace", " 127.0.0.1"}),
    [](const auto& info) { return info.param.name; });

// --- Image paths. ---------------------------------------------------------------

// What one press of "Update" left behind.
struct PressResult {
    Texts boxes;
    Texts commands;  // data commands as kDataCommand
    std::string prompt;
    tk::TColor colour = tk::clBtnFace;
    bool linkOpen = true;
    bool inputsEnabled = false;  // all but Update, which follows the path box
    int descriptorsLeft = -1;    // to the image file
    std::vector<std::uint8_t> assembled;
};

class UpdateWith : public ScriptedWindow {
public:
    PressResult press(const std::string& path)
    {
        form.ePGMFileName.setText(path);
        const int descriptorsBefore = path.empty() ? 0 : descriptorsTo(path);
        form.btPGMLoad.click();
        return collect(path, descriptorsBefore);
    }

    PressResult collect(const std::string& path, int descriptorsBefore) const
    {
        PressResult r;
        r.boxes = window.boxTexts();
        r.commands = link.sentCommands();
        r.prompt = form.lbPrompt.text();
        r.colour = form.lbPrompt.color();
        r.linkOpen = link.isOpen();
        r.inputsEnabled = form.btVersion.enabled() && form.btSelectPGMFile.enabled() && form.ePGMFileName.enabled() &&
                          form.btPGMLoad.enabled() == !form.ePGMFileName.text().empty();
        r.descriptorsLeft = (path.empty() ? 0 : descriptorsTo(path)) - descriptorsBefore;
        r.assembled = link.adapter.image();
        return r;
    }

    TfUpdate& form = *window.form;
    TempDir folder;
};

Texts transferOf(int blocks)
{
    Texts commands = kDetection;
    commands.insert(commands.end(), {"AT+MCUFIRMWARE=\r\n", "P1."});
    commands.insert(commands.end(), std::size_t(blocks), kDataCommand);
    commands.push_back("X");
    return commands;
}

std::vector<std::uint8_t> regionOf(const std::vector<std::uint8_t>& image)
{
    return {image.begin() + 3072, image.begin() + kLastData + 1};
}

enum class Reaches { Nothing, Detection, Completion };

struct PathCase {
    std::string name;
    std::function<std::string(const TempDir&)> path;  // may write the file it names
    Texts boxes;
    Reaches reaches;
};

void PrintTo(const PathCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(BadPath, EndsWithAClearMessage)
{
    const PathCase& c = GetParam();
    UpdateWith bench;
    const std::string path = c.path(bench.folder);
    const PressResult r = bench.press(path);

    EXPECT_EQ(r.boxes, c.boxes);
    switch (c.reaches) {
    case Reaches::Nothing:
        EXPECT_TRUE(r.commands.empty());
        break;
    case Reaches::Detection:
        EXPECT_EQ(r.commands, kDetection);
        break;
    case Reaches::Completion:
        EXPECT_EQ(r.commands, transferOf(2));
        EXPECT_TRUE(r.assembled == regionOf(makeImage(kLastData)));
        break;
    }
    EXPECT_EQ(r.prompt, c.reaches == Reaches::Completion ? kComplete : "");
    EXPECT_FALSE(r.linkOpen);
    EXPECT_TRUE(r.inputsEnabled);
    EXPECT_EQ(r.descriptorsLeft, 0);
}

std::string imageAt(const TempDir& folder, const std::string& name)
{
    writeFile(folder.file(name), makeImage(kLastData));
    return folder.file(name).string();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BadPath,
    ::testing::Values(
        PathCase{"Folder", [](const TempDir& d) { return d.path().string(); }, {kFileOpenError}, Reaches::Nothing},
        PathCase{"DevNull", [](const TempDir&) { return std::string("/dev/null"); }, {kNotAnImage},
                 Reaches::Detection},
        PathCase{"DevZero", [](const TempDir&) { return std::string("/dev/zero"); }, {kNotAnImage},
                 Reaches::Detection},
        PathCase{"TenThousandCharacters",
                 [](const TempDir& d) { return (d.path() / std::string(10000, 'x')).string(); }, {kFileOpenError},
                 Reaches::Nothing},
        PathCase{"OnlySpaces", [](const TempDir&) { return std::string("   "); }, {kFileOpenError},
                 Reaches::Nothing},
        // The path is taken as typed: a trailing space names another file.
        PathCase{"TrailingSpace", [](const TempDir& d) { return imageAt(d, "image.ZNVF") + " "; }, {kFileOpenError},
                 Reaches::Nothing},
        PathCase{"NonAsciiNameThatExists",
                 [](const TempDir& d) { return imageAt(d, "Prüfung-固件-ñ.ZNVF"); }, {}, Reaches::Completion},
        PathCase{"NonAsciiNameThatIsMissing",
                 [](const TempDir& d) { return d.file("Prüfung-固件-fehlt.ZNVF").string(); }, {kFileOpenError},
                 Reaches::Nothing}),
    [](const auto& info) { return info.param.name; });

TEST(EmptyPath, UpdateIsDisabledSoAClickDoesNothing)
{
    UpdateWith bench;
    TfUpdate& form = bench.form;
    form.ePGMFileName.setText(imageAt(bench.folder, "image.ZNVF"));
    form.ePGMFileName.setText("");
    form.lbPrompt.setText(kComplete);  // as an earlier update left it
    form.lbPrompt.setColor(tk::clLime);
    ASSERT_FALSE(form.btPGMLoad.enabled());

    const PressResult r = bench.press("");

    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(r.prompt, kComplete);
    EXPECT_EQ(r.colour, tk::clLime);
    EXPECT_TRUE(r.inputsEnabled);
    EXPECT_FALSE(form.btPGMLoad.enabled());
}

TEST(EmptyPath, TheHandlerItselfSaysFileOpenError)
{
    UpdateWith bench;
    TfUpdate& form = bench.form;
    form.lbPrompt.setText(kComplete);
    form.lbPrompt.setColor(tk::clLime);

    bench.window.application.dispatch([&] { form.btPGMLoadClick(&form.btPGMLoad); });
    const PressResult r = bench.collect("", 0);

    EXPECT_EQ(r.boxes, Texts{kFileOpenError});
    EXPECT_EQ(bench.window.platform.boxes[0].caption, "Error");
    EXPECT_TRUE(r.commands.empty());
    EXPECT_EQ(r.prompt, "");
    EXPECT_EQ(r.colour, tk::clBtnFace);
    EXPECT_FALSE(r.linkOpen);
    EXPECT_TRUE(r.inputsEnabled);
    EXPECT_FALSE(form.btPGMLoad.enabled());
}

// --- Files that change while the update runs. -------------------------------------
//
// The file is opened first and keeps its descriptor to the end; its size is checked
// once detection has returned, and it is read right after that. Each change is made
// as detection's last query goes out: the file is open by then, its size unchecked.

struct ChangeCase {
    std::string name;
    std::function<void(const fs::path&)> change;
    bool completes;  // else refused for its size
};

void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileChangedDuringDetection : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FileChangedDuringDetection, OpenFileDecides)
{
    const ChangeCase& c = GetParam();
    UpdateWith bench;
    const auto original = makeImage(kLastData);
    const fs::path path = bench.folder.file("image.ZNVF");
    writeFile(path, original);

    bool changed = false;
    bench.link.afterWrite = [&](const std::string& datagram) {
        if (datagram == kFirmwareQuery) {
            c.change(path);
            changed = true;
        }
    };
    const PressResult r = bench.press(path.string());
    ASSERT_TRUE(changed);

    if (c.completes) {
        // An unlinked or replaced file stays readable through the descriptor the
        // update holds, so the adapter receives the file as it was opened.
        EXPECT_TRUE(r.boxes.empty()) << r.boxes.front();
        EXPECT_EQ(r.prompt, kComplete);
        EXPECT_EQ(r.commands, transferOf(2));
        EXPECT_TRUE(r.assembled == regionOf(original));
    } else {
        EXPECT_EQ(r.boxes, Texts{kNotAnImage});
        EXPECT_EQ(r.prompt, "");
        EXPECT_EQ(r.commands, kDetection);
    }
    EXPECT_FALSE(r.linkOpen);
    EXPECT_TRUE(r.inputsEnabled);
    EXPECT_EQ(r.descriptorsLeft, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FileChangedDuringDetection,
    ::testing::Values(
        ChangeCase{"Removed", [](const fs::path& p) { fs::remove(p); }, true},
        ChangeCase{"ReplacedByAnotherImage",
                   [](const fs::path& p) {
                       fs::remove(p);
                       writeFile(p, makeImage(8191));
                   },
                   true},
        ChangeCase{"ShrunkByOneByte", [](const fs::path& p) { fs::resize_file(p, 65535); }, false},
        ChangeCase{"Emptied", [](const fs::path& p) { fs::resize_file(p, 0); }, false},
        ChangeCase{"GrownByOneByte", [](const fs::path& p) { fs::resize_file(p, 65537); }, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
