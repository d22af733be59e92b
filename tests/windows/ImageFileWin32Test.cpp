// The firmware file on Windows: UTF-8 paths reach the system as wide characters, the
// file is refused where Linux refuses it, and it is opened for reading alone, which
// a read-only file and other programs that share it allow.

#include "support/TestSupport.h"
#include "update/ImageFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zenvar::ImageFile;

std::string utf8(const fs::path& path)
{
    // u8string() gives char8_t units, which std::string does not take directly, so the iterator
    // pair copies them one by one.
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

struct ImageFolder : ::testing::Test {
    // Must stay declared before folder, whose initializer calls temp.path().
    TempDir temp;
    // C:\...\Prüfstand\Firmware\, as a test bench might name it.
    const fs::path folder = temp.path() / u8"Pr\u00fcfstand" / "Firmware";
    const std::vector<std::uint8_t> image = makeImage(40000);

    ImageFolder()
    {
        // Runs anew for each test, so a file one test adds is not there for the next.
        fs::create_directories(folder);
        writeFile(folder / "MOTOR.ZNVF", image);
    }
};

TEST_F(ImageFolder, OpensAndReadsAFileInAFolderWithNonAsciiLetters)
{
    ImageFile file;
    ASSERT_TRUE(file.open(utf8(folder / "MOTOR.ZNVF")));
    EXPECT_EQ(file.size(), 65536);
    std::vector<std::uint8_t> read(image.size());
    file.readFromStart(read.data(), std::int32_t(read.size()));
    EXPECT_EQ(read, image);
}

TEST_F(ImageFolder, RefusesWhatLinuxRefuses)
{
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"missing", utf8(folder / "MISSING.ZNVF")}, Case{"a folder", utf8(folder)},
                          Case{"empty", ""}, Case{"not UTF-8", utf8(folder) + "\\\xFF.ZNVF"},
                          Case{"bad characters", utf8(folder) + "\\<|>.ZNVF"}}) {
        SCOPED_TRACE(c.what);
        ImageFile file;
        EXPECT_FALSE(file.open(c.path));
        EXPECT_EQ(file.size(), -1);
    }
}

HANDLE openShared(const fs::path& path, DWORD access, DWORD share)
{
    return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file is only read: a released image marked read-only opens, so does one that
// another program writes while letting others read it (an editor saving it), and
// while the update holds it another program may still open it to write.
TEST_F(ImageFolder, OpensAFileItMayOnlyReadAndLetsOtherProgramsWriteIt)
{
    const fs::path readOnly = folder / "RELEASED.ZNVF";
    writeFile(readOnly, image);
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    {
        ImageFile file;
        EXPECT_TRUE(file.open(utf8(readOnly))) << file.openFailure();
        EXPECT_EQ(file.size(), 65536);
    }
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    const fs::path shared = folder / "MOTOR.ZNVF";
    const HANDLE writer = openShared(shared, GENERIC_WRITE, FILE_SHARE_READ);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    {
        ImageFile file;
        EXPECT_TRUE(file.open(utf8(shared))) << file.openFailure();
    }
    CloseHandle(writer);

    ImageFile file;
    ASSERT_TRUE(file.open(utf8(shared))) << file.openFailure();
    const HANDLE other = openShared(shared, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
}

TEST_F(ImageFolder, TheWindowUpdatesFromAFolderWithNonAsciiLetters)
{
    ScriptedWindow bench;
    TfUpdate& form = *bench.window.form;
    form.ePGMFileName.setText(utf8(folder / "MOTOR.ZNVF"));
    form.btPGMLoad.click();
    // front() is evaluated only when the check fails, so never on an empty list.
    EXPECT_TRUE(bench.window.platform.boxes.empty()) << bench.window.boxTexts().front();
    EXPECT_EQ(form.lbPrompt.text(), "Update Complete. Turn off power.");
    // Data up to offset 40000 rounds up to the next multiple of 1024, 40960, giving (40960 - 3072)
    // / 512 = 74 blocks.
    EXPECT_EQ(bench.link.adapter.image(), std::vector<std::uint8_t>(image.begin() + 3072, image.begin() + 40960));
}

}  // namespace
