// Two clean builds of the same sources, in folders of different names and depths, give the same
// bytes: the release zorv.exe and the Linux zorv. Whoever has the sources can rebuild the file
// that is on a card and compare.
#include "support/files.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_files::fileContent;
using testing_files::TempFolder;

// The sources as they stand, without their builds and history.
void copySources(const fs::path& to)
{
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(ZORV_SOURCE_FOLDER)) {
        const fs::path name = entry.path().filename();
        if (name != "build" && name != ".git") {
            fs::copy(entry.path(), to / name, fs::copy_options::recursive);
        }
    }
}

// Configures and builds the preset in a fresh copy of the sources; what the build said when it
// fails.
std::string build(const fs::path& source, const std::string& preset)
{
    const fs::path log = source / "build.log";
    const std::string command = "cd '" + source.string() + "' && { cmake --preset " + preset +
                                " && cmake --build --preset " + preset + "; } >'" + log.string() +
                                "' 2>&1";
    return std::system(command.c_str()) == 0 ? "" : fileContent(log).value_or("no log");
}

TEST(ReproducibleBuild, TwoCleanBuildsInDifferentFoldersGiveTheSameExecutables)
{
    const TempFolder first;
    const TempFolder second;
    const fs::path one = first / "zorv";
    const fs::path other = second / "a" / "deeper-folder-of-another-name";
    for (const fs::path& source : {one, other}) {
        copySources(source);
        for (const char* preset : {"windows-release", "release"}) {
            ASSERT_EQ(build(source, preset), "") << preset << " in " << source;
        }
    }

    for (const char* executable : {"windows-release/zorv.exe", "release/zorv"}) {
        const std::optional<std::string> built = fileContent(one / "build" / executable);
        ASSERT_TRUE(built) << executable;
        EXPECT_TRUE(built == fileContent(other / "build" / executable))
            << executable << " differs between the two builds";
    }
}

} // namespace
