// The image file as Linux shows it: a file that whoever runs the update may read but
// not write is updated from, however it came to be read-only; root may write to any
// file whatever its mode bits, so each case runs in a child process, on a read-only
// bind mount of its own mount namespace or as the user nobody. (Windows has its own
// in tests/windows.)

#include "support/TestSupport.h"
#include "update/ImageFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using zenvar::UpdateOutcome;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct ReadOnlyCase {
    const char* what;
    fs::perms mode;
    bool onReadOnlyMount;
    bool asNobody;
};

TEST(FileOpen, AFileThatCanOnlyBeReadIsUpdatedFrom)
{
    const ReadOnlyCase cases[] = {
        {"a released image on a read-only share", fs::perms(0644), true, false},
        {"a file of mode 0444", fs::perms(0444), false, true},
        {"root's own file of mode 0644", fs::perms(0644), false, true},
    };
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        fs::permissions(folder.path(), fs::perms(0755));
        const fs::path path = folder.file("image.ZNVF");
        writeFile(path, makeImage(40000));
        fs::permissions(path, c.mode);
        const std::string outcome = runIsolated(CLONE_NEWNS, [&] {
            if (c.onReadOnlyMount) {
                if (std::string failure = makeFolderReadOnly(folder.path()); !failure.empty())
                    return failure;
            }
            if (c.asNobody && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                return std::string("<cannot become nobody: run as root>");
            if (::access(path.c_str(), R_OK) != 0 || ::open(path.c_str(), O_RDWR) >= 0)
                return std::string("<the file is not read-only for this process>");
            ScriptedSession bench;
            const UpdateOutcome updated = bench.session.Update(path.string(), "127.0.0.1");
            const std::string problem = bench.session.Report().imageProblem.openFailure;
            return zenvar::outcomeWord(updated) + (problem.empty() ? "" : ": " + problem);
        });
        EXPECT_EQ(outcome, "completed");
    }
}

// A named pipe that nothing writes to is refused by its size, not waited for.
TEST(FileOpen, ANamedPipeOpensAtOnceAndHoldsNoImage)
{
    TempDir folder;
    const fs::path pipe = folder.file("image.ZNVF");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    zenvar::ImageFile file;
    ASSERT_TRUE(file.open(pipe.string())) << file.openFailure();
    EXPECT_EQ(file.size(), 0);
}

// Why a file would not open, in the system's words, for the command line to show.
TEST(FileOpen, TheRefusalSaysWhyInTheSystemsWords)
{
    TempDir folder;
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.file("NONE.ZNVF").string(), "No such file or directory"},
        {folder.path().string(), "Is a directory"},
        {"", "no file was named"},
        {std::string("A\0B", 3), "the name holds a zero byte, which no file name can"},
    };
    for (const auto& c : cases) {
        zenvar::ImageFile file;
        EXPECT_FALSE(file.open(c.path));
        EXPECT_EQ(file.openFailure(), c.reason) << c.path;
    }
}

}  // namespace
