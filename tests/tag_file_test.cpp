// The tag file on real files and file systems, and the faults that only the seam can produce.
#include "platform/posix_faults.h"
#include "platform/win32.h"
#include "support/files.h"
#include "tag/run_outcome.h"
#include "tag/tag_file.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using testing_files::fileContent;
using testing_files::openDescriptorCount;
using testing_files::ReadOnlyMount;
using testing_files::TempFolder;
using testing_files::writeFileContent;

// 26 characters, 28 bytes once written with CR LF.
const std::string tagLine = "[date] 2025/01/07 09:05:03";
// At 100 bytes it outlasts the 28-byte line, so a write that did not cut the file would leave
// trailing 'o's.
const std::string oldContent = std::string(98, 'o') + "\r\n"; // an earlier file of 100 bytes

// What a case leaves in place while the file is written, released after the check.
struct Surroundings {
    // Members are destroyed after the destructor body in reverse order, so the read-only mount
    // goes before the folder is removed.
    TempFolder folder;
    std::optional<ReadOnlyMount> readOnly;
    HANDLE heldOpen = INVALID_HANDLE_VALUE;

    [[nodiscard]] fs::path tagFile() const { return folder / "tag.txt"; }
    ~Surroundings()
    {
        if (heldOpen != INVALID_HANDLE_VALUE) {
            CloseHandle(heldOpen);
        }
        // Reset here so a fault injected by one case's arrange never reaches the next case.
        injectedFaults = {};
    }
};

struct FileCase {
    const char* name;
    std::function<void(Surroundings&)> arrange;
    // What writeTagFile is expected to return.
    bool written;
    std::optional<std::string> contentAfter; // nothing: no regular file by that name
};

void PrintTo(const FileCase& fileCase, std::ostream* out)
{
    *out << fileCase.name;
}

class WriteTagFile : public testing::TestWithParam<FileCase> {};

TEST_P(WriteTagFile, WritesAllOrReportsFailureAndReleasesTheFile)
{
    const FileCase& fileCase = GetParam();
    Surroundings surroundings;
    fileCase.arrange(surroundings);
    // Counted after arrange, so a handle held open by the case is in both counts and only
    // writeTagFile's own leaks show.
    const long descriptorsBefore = openDescriptorCount();

    EXPECT_EQ(writeTagFile(surroundings.tagFile().c_str(), tagLine), fileCase.written);

    EXPECT_EQ(openDescriptorCount(), descriptorsBefore) << "a handle was left open";
    if (fileCase.contentAfter) {
        EXPECT_EQ(fileContent(surroundings.tagFile()), fileCase.contentAfter);
    } else {
        // symlink_status does not follow the link to /dev/full, so a folder, a link or nothing at
        // all all pass.
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(surroundings.tagFile())));
    }
}

void withOldFile(Surroundings& s)
{
    writeFileContent(s.tagFile(), oldContent);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, WriteTagFile,
    testing::Values(
        FileCase{"Created", [](Surroundings&) {}, true, tagLine + "\r\n"},
        FileCase{"OverwritesAndCutsA100ByteFile", withOldFile, true, tagLine + "\r\n"},
        FileCase{"ReadOnlyFileIsLeftUntouchedEvenForRoot",
                 [](Surroundings& s) {
                     withOldFile(s);
                     // Root may open a file whatever its mode, so this expects writeTagFile to
                     // refuse it even then.
                     chmod(s.tagFile().c_str(), 0444);
                 },
                 false, oldContent},
        FileCase{"ReadOnlyMediumKeepsTheOldFile",
                 [](Surroundings& s) {
                     withOldFile(s);
                     s.readOnly.emplace(s.folder.path());
                 },
                 false, oldContent},
        FileCase{"ReadOnlyMediumCreatesNothing",
                 [](Surroundings& s) { s.readOnly.emplace(s.folder.path()); }, false, std::nullopt},
        FileCase{"MissingFolder", [](Surroundings& s) { fs::remove(s.folder.path()); }, false,
                 std::nullopt},
        FileCase{"TagFileIsAFolder", [](Surroundings& s) { fs::create_directory(s.tagFile()); },
                 false, std::nullopt},
        FileCase{"FullMedium",
                 [](Surroundings& s) { fs::create_symlink("/dev/full", s.tagFile()); }, false,
                 std::nullopt},
        FileCase{"HeldOpenByAnotherProgram",
                 [](Surroundings& s) {
                     withOldFile(s);
                     // A share mode of 0 lets no other open succeed while this handle lives; the
                     // destructor closes it.
                     s.heldOpen = CreateFileA(s.tagFile().c_str(), GENERIC_READ, 0, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                     // An ASSERT inside the lambda returns from the lambda only; the test body
                     // still runs.
                     ASSERT_NE(s.heldOpen, INVALID_HANDLE_VALUE);
                 },
                 false, oldContent},
        FileCase{"ShortWriteLeavesThePartWritten",
                 [](Surroundings&) { injectedFaults.shortWriteBy = 1; }, false, tagLine + "\r"},
        FileCase{"FailedFlush", [](Surroundings&) { injectedFaults.failFlush = true; }, false,
                 tagLine + "\r\n"}),
    [](const testing::TestParamInfo<FileCase>& param) { return param.param.name; });

TEST(TagFile, SecondOpenOfAFileThatSharesNothingFailsUntilItIsClosed)
{
    TempFolder folder;
    const std::string path = (folder / "tag.txt").string();
    const HANDLE first = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // While the handle that shares nothing is open, a second open of the file fails; after
    // CloseHandle, writeTagFile succeeds on the same path.
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(writeTagFile(path.c_str(), tagLine));
}

TEST(TagFile, ModuleFileNameIsCutToATooSmallBufferAndSaysSo)
{
    const std::string executable = fs::read_symlink("/proc/self/exe").string();
    // One byte more than the path needs, filled with 'x', so a missing terminator would show in
    // the comparison.
    std::string name(executable.size() + 1, 'x');
    EXPECT_EQ(GetModuleFileNameA(nullptr, name.data(), static_cast<DWORD>(name.size())),
              executable.size());
    EXPECT_STREQ(name.c_str(), executable.c_str());

    const DWORD small = 5;
    // With 5 bytes it returns 5, the buffer size, and holds the path's first 4 characters and a
    // NUL.
    EXPECT_EQ(GetModuleFileNameA(nullptr, name.data(), small), small);
    EXPECT_EQ(std::string(name.c_str()), executable.substr(0, small - 1));
}

TEST(TagFile, PathIsBesideTheRunningExecutable)
{
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    const HeapBuffer path = tagFilePath();
    ASSERT_TRUE(path);
    EXPECT_STREQ(path.data(), (executable.parent_path() / "tag.txt").c_str());
}

TEST(TagFile, NoRoomOnTheHeapForThePathFailsTheFileStepAndTouchesNothing)
{
    // runTagGeneration writes beside the running executable: this test's.
    const fs::path tagFile = fs::read_symlink("/proc/self/exe").parent_path() / "tag.txt";
    writeFileContent(tagFile, oldContent);
    const long descriptorsBefore = openDescriptorCount();

    runOutcome = {};
    // The first heap allocation fails: the run still reports true, and only tagSaved shows the
    // file step failed.
    injectedFaults.heapAllocationsBeforeFailure = 0;
    EXPECT_TRUE(runTagGeneration());
    // Cleared before the checks, so the second run below is a normal one.
    injectedFaults = {};

    EXPECT_FALSE(runOutcome.tagSaved);
    EXPECT_EQ(runOutcome.tagText.text().size(), 26U); // the line is composed all the same
    EXPECT_EQ(fileContent(tagFile), oldContent);
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);

    // A normal run afterwards writes the line with CR LF, so the failed run left nothing that
    // stops the next one.
    EXPECT_TRUE(runTagGeneration());
    EXPECT_TRUE(runOutcome.tagSaved);
    EXPECT_EQ(fileContent(tagFile), std::string(runOutcome.tagText.text()) + "\r\n");
    // Removed so the file beside the executable does not carry over into later runs.
    fs::remove(tagFile);
}

} // namespace
