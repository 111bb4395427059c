// The built program, copied where a user would keep it and started from another folder.
#include "support/card_image.h"
#include "support/files.h"
#include "support/local_time.h"
#include "support/locales.h"
#include "support/program.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testing_clock::localTimeNow;
using testing_files::fileContent;
using testing_files::runProgram;
using testing_files::TempFolder;

// Fixture for running the installed program: card receives the copy of the program and elsewhere
// serves as the working folder, so a file written relative to the working folder lands in
// elsewhere instead of beside the program. Both folders are fresh per test and removed with their
// contents afterwards.
class Program : public testing::Test {
  protected:
    // Copies the program into folder and returns the copy's path.
    static fs::path installInto(const fs::path& folder)
    {
        // create_directories also makes nested folders such as the two 200-byte levels of the
        // long-name test; copy_file throws if a zorv is already there, so each test installs into
        // a folder once.
        fs::create_directories(folder);
        fs::copy_file(ZORV_EXECUTABLE, folder / "zorv");
        return folder / "zorv";
    }

    TempFolder card;
    TempFolder elsewhere;
};

TEST_F(Program, WritesTheCurrentLocalTimeBesideItselfAndIgnoresArguments)
{
    const fs::path program = installInto(card.path());
    const std::string before = localTimeNow();
    // The arguments name another file and ask for help; the run must still write only beside the
    // program and exit with zero.
    const auto run = runProgram(program, elsewhere.path(), "--help /tmp/elsewhere.txt");
    const std::string after = localTimeNow();

    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const std::string content = fileContent(card / "tag.txt").value_or("");
    ASSERT_EQ(content.size(), 28U) << content;
    EXPECT_EQ(content.substr(0, 7), "[date] ");
    EXPECT_EQ(content.substr(26), "\r\n");
    // Comparing as strings works because the zero-padded "yyyy/mm/dd hh:nn:ss" form sorts like
    // time itself, e.g. "2025/01/07 09:05:03" < "2025/01/07 09:05:04"; this holds only while the
    // program also uses ":" in the current locale.
    EXPECT_LE(before, content.substr(7, 19));
    EXPECT_GE(after, content.substr(7, 19));
    // The report repeats the line's first 26 characters, that is, the tag line without its CR LF.
    EXPECT_EQ(run.standardError, "zorv key cam tag file generator\ntag file created. content:\n" +
                                     content.substr(0, 26) + "\n");
    EXPECT_FALSE(fs::exists(elsewhere / "tag.txt"));
}

TEST_F(Program, TwoRunsASecondApartLeaveOnlyTheSecondLine)
{
    const fs::path program = installInto(card.path());
    ASSERT_EQ(runProgram(program, elsewhere.path()).exitCode, 0);
    // 1100 ms puts the second run in a later second, so a 28-byte file equal to the second line
    // shows it was replaced, not appended to.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto second = runProgram(program, elsewhere.path());

    ASSERT_EQ(second.exitCode, 0);
    // rfind finds the start of the reported line; its first 26 characters are the line that should
    // be in the file.
    const std::string secondLine =
        second.standardError.substr(second.standardError.rfind("[date]"));
    EXPECT_EQ(fileContent(card / "tag.txt"), secondLine.substr(0, 26) + "\r\n");
}

TEST_F(Program, WhatItReportsAsCreatedIsOnTheCardWhenThePowerIsCutRightAfter)
{
    const testing_files::CardImage medium;
    const fs::path program = installInto(medium.path());

    const auto run = runProgram(program, elsewhere.path());
    // A file written without a flush, which the power cut must take away.
    testing_files::writeFileContent(medium / "control.txt", "never flushed\r\n");
    // The copy is taken after the program has exited. With commit=600 only flushed data has
    // reached the image, so finding tag.txt in the copy shows the program flushed it before
    // exiting.
    const auto afterPowerCut = medium.afterPowerCut();

    ASSERT_EQ(run.exitCode, 0);
    const std::string created = "tag file created. content:\n";
    const std::size_t reported = run.standardError.find(created);
    ASSERT_NE(reported, std::string::npos) << run.standardError;
    const std::string line = run.standardError.substr(reported + created.size(), 26);
    // If the unflushed control file survived, the copy would keep unflushed writes too, and the
    // tag file check would prove nothing.
    EXPECT_FALSE(fs::exists(*afterPowerCut / "control.txt")) << "the copy cannot tell";
    EXPECT_EQ(fileContent(*afterPowerCut / "tag.txt"), line + "\r\n");
}

TEST_F(Program, ReportsAReadOnlyTagFileAndLeavesItUntouched)
{
    const fs::path program = installInto(card.path());
    testing_files::writeFileContent(card / "tag.txt", "kept\r\n");
    // The existing file is made read-only; the run must fail with exit one and leave "kept" as it
    // was.
    chmod((card / "tag.txt").c_str(), 0444);

    const auto run = runProgram(program, elsewhere.path());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError, "zorv key cam tag file generator\ntag file save error!\n");
    EXPECT_EQ(fileContent(card / "tag.txt"), "kept\r\n");
}

TEST_F(Program, InAFolderWithALongNameWritesBesideItselfAndNowhereElse)
{
    // Over 300 bytes: a name cut at 260 would end inside the second folder's name.
    const fs::path folder = card / std::string(200, 'a') / std::string(200, 'b');
    const fs::path program = installInto(folder);
    ASSERT_GT(program.string().size(), 300U);

    ASSERT_EQ(runProgram(program, elsewhere.path()).exitCode, 0);

    std::vector<fs::path> tagFiles;
    for (const auto& entry : fs::recursive_directory_iterator(card.path())) {
        if (entry.path().filename() == "tag.txt") {
            tagFiles.push_back(entry.path());
        }
    }
    // Exactly one tag file in the whole card tree, and it is beside the deeply nested copy.
    EXPECT_EQ(tagFiles, std::vector<fs::path>{folder / "tag.txt"});
}

TEST_F(Program, InAFolderWhoseNameTheKernelCannotGiveWholeWritesNowhere)
{
    // The kernel lists a line feed in a file name as "\012", which a name may also hold as
    // itself: the folder with the line feed must not be taken for its look-alike.
    const fs::path program = installInto(card / "a\nb");
    // A real folder whose name is the backslash text, made next to the folder whose name holds the
    // line feed.
    fs::create_directory(card / "a\\012b");

    const auto run = runProgram(program, elsewhere.path());

    // The run must fail and write into neither folder.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(fs::exists(card / "a\\012b" / "tag.txt"));
    EXPECT_FALSE(fs::exists(card / "a\nb" / "tag.txt"));
}

// How a user may start the program on a card: directly, or through the dynamic loader when the
// card is mounted without execute permission; by an absolute or a relative name, or through a
// symbolic link in another folder.
struct Start {
    // Shown as the test's name by PrintTo and the suite's name generator.
    const char* name;
    // Run the loader with the program's name as its argument.
    bool throughLoader;
    // Name the program relative to elsewhere, the working folder.
    bool relativeName;
    // Start through a symbolic link in elsewhere that points at the copy on the card.
    bool throughLink;
};

void PrintTo(const Start& start, std::ostream* out)
{
    *out << start.name;
}

class StartedFromElsewhere : public Program, public testing::WithParamInterface<Start> {};

TEST_P(StartedFromElsewhere, WritesBesideTheProgramAndNowhereElse)
{
    constexpr const char* loader = "/lib64/ld-linux-x86-64.so.2";
    // Where a program that took the loader's path for its own would write; canonical resolves any
    // links in the loader's path. It must be absent beforehand so an old file cannot fail this
    // run.
    const fs::path besideLoader = fs::canonical(loader).parent_path() / "tag.txt";
    ASSERT_FALSE(fs::exists(besideLoader));
    const Start& start = GetParam();
    fs::path program = installInto(card.path());
    if (start.throughLink) {
        fs::create_symlink(program, elsewhere / "zorv-link");
        program = elsewhere / "zorv-link";
    }
    // For example "zorv-link" in the link cases, or a "../" path up and over into the card folder
    // otherwise.
    const fs::path name = start.relativeName ? fs::relative(program, elsewhere.path()) : program;

    const auto run = start.throughLoader ? runProgram(loader, elsewhere.path(), name.string())
                                         : runProgram(name, elsewhere.path());

    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    EXPECT_EQ(fileContent(card / "tag.txt").value_or("").size(), 28U);
    EXPECT_FALSE(fs::exists(elsewhere / "tag.txt"));
    EXPECT_FALSE(fs::exists(besideLoader));
    // Removed even after a failed expectation, so the next parameter's precondition holds.
    fs::remove(besideLoader);
}

INSTANTIATE_TEST_SUITE_P(
    Program, StartedFromElsewhere,
    testing::Values(Start{"ThroughTheLoaderByAbsoluteName", true, false, false},
                    Start{"ThroughTheLoaderByRelativeName", true, true, false},
                    Start{"ThroughTheLoaderByALinkInAnotherFolder", true, true, true},
                    Start{"DirectlyByALinkInAnotherFolder", false, true, true}),
    [](const testing::TestParamInfo<Start>& param) { return std::string(param.param.name); });

TEST_F(Program, TakesTheTimeSeparatorFromTheUsersLocale)
{
    TempFolder locales;
    // The Finnish locale is compiled into the temporary folder; LOCPATH makes glibc look there,
    // and its time separator is ".".
    testing_locales::buildLocales(locales.path(), {{"fi_FI", "fi_FI.UTF-8"}});
    ASSERT_TRUE(fs::exists(locales / "fi_FI.UTF-8" / "LC_TIME"));
    const fs::path program = installInto(card.path());

    const auto run = runProgram(program, elsewhere.path(), "",
                                "LOCPATH='" + locales.path().string() + "' LC_ALL=fi_FI.UTF-8");

    ASSERT_EQ(run.exitCode, 0);
    const std::string content = fileContent(card / "tag.txt").value_or("");
    // Offsets: "[date] " takes 0–6, the date 7–16, a space 17, the hour 18–19, so separators fall
    // at 20 and 23.
    EXPECT_EQ(content.substr(20, 1), "."); // "[date] 2025/01/07 09.05.03"
    EXPECT_EQ(content.substr(23, 1), ".");
}

TEST_F(Program, StopsBeforeTouchingAnyFileWhenTheClockIsBeyondTheYear9999)
{
    const fs::path program = installInto(card.path());
    testing_files::writeFileContent(card / "tag.txt", "kept\r\n");

    // faketime sets the clock to year 10000; the preset file must keep "kept", and the only output
    // is the one message, without the banner line.
    const auto run = runProgram("/usr/bin/faketime", elsewhere.path(),
                                "'10000-01-02 03:04:05' '" + program.string() + "'");

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.standardError,
              "zorv: The clock reads a year beyond 9999, which the tag line cannot hold.\n");
    EXPECT_EQ(fileContent(card / "tag.txt"), "kept\r\n");
}

TEST_F(Program, NeedsNoWindowSystemLibraryToRunWithoutADisplay)
{
    const fs::path program = installInto(card.path());
    const fs::path listing = elsewhere / "ldd.txt";
    ASSERT_EQ(std::system(("ldd '" + program.string() + "' >'" + listing.string() + "'").c_str()),
              0);
    const std::string linked = fileContent(listing).value_or("");
    EXPECT_EQ(linked.find("libX11"), std::string::npos) << linked;
    EXPECT_EQ(linked.find("libXft"), std::string::npos) << linked;

    // In a mount namespace of its own, Xlib and Xft are made unloadable: a run without a display
    // goes on as ever, and so does one whose display it cannot use.
    const fs::path hideX11 = elsewhere / "hide-x11.sh";
    // ldconfig -p lists each cached library, and awk takes its path, the last field. /dev/null is
    // bound over each one, with exit 90 if a mount fails, and then the command runs with its
    // standard error discarded.
    testing_files::writeFileContent(
        hideX11, "for library in $(ldconfig -p | awk '/(libX11|libXft)[.]so[.]/ { print $NF }')\n"
                 "do mount --bind /dev/null \"$library\" || exit 90; done\n"
                 "exec \"$@\" 2>/dev/null\n");
    for (const char* display : {"-u DISPLAY", "DISPLAY=:0"}) {
        // Removed first so the 28-byte check below can only pass on this run's file.
        fs::remove(card / "tag.txt");
        const std::string command = "unshare --mount sh '" + hideX11.string() + "' env " + display +
                                    " '" + program.string() + "'";
        // WEXITSTATUS takes the exit code out of system's wait status; 90 here means the hiding
        // failed, not the program.
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << command;
        EXPECT_EQ(fileContent(card / "tag.txt").value_or("").size(), 28U) << command;
    }
}

TEST_F(Program, RunsCleanUnderMemcheck)
{
    const fs::path program = installInto(card.path());
    // With these options memcheck exits with 99 on any error or definite leak, so zero means no
    // error was found and the program itself ended with zero.
    const auto run = runProgram("/usr/bin/valgrind", elsewhere.path(),
                                "--error-exitcode=99 --leak-check=full "
                                "--errors-for-leak-kinds=definite '" +
                                    program.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
}

} // namespace
