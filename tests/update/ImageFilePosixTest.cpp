// The image file's refusal of a read-only file, as Linux makes one: root may write to
// any file whatever its mode bits, so the file lies on a read-only bind mount, made in
// a mount namespace of a child process. (Windows has its own in tests/windows.)

#include "support/TestSupport.h"
#include "update/ImageFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace {

using zenvar::UpdateOutcome;

TEST(FileOpen, ReadOnlyFileIsRefusedBeforeTheAdapterIsAsked)
{
    const std::string outcome = runIsolated(CLONE_NEWNS, [] {
        TempDir folder;
        const auto path = folder.file("image.ZNVF");
        writeFile(path, makeImage(65535));
        if (std::string failure = makeFolderReadOnly(folder.path()); !failure.empty())
            return failure;
        if (::access(path.c_str(), R_OK) != 0 || ::open(path.c_str(), O_RDWR) >= 0)
            return std::string("<the file is not read-only>");
        ScriptedSession bench;
        const bool refused = bench.session.Update(path.string(), "127.0.0.1") == UpdateOutcome::FileOpenError;
        ::umount(folder.path().c_str());  // so the folder can be removed
        return std::string(refused ? "refused" : "accepted") + ", link calls " + std::to_string(bench.link.events.size()) +
               ", because: " + bench.session.Report().imageProblem;
    });
    EXPECT_EQ(outcome, "refused, link calls 0, because: Read-only file system");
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
