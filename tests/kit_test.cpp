// The kit that a camera's owner downloads (build/dist), as that person gets it: the zip unzipped,
// the files read, the checksums checked; and the Linux programs in it, which must start on every
// desktop with glibc 2.31 or newer, x86_64 and arm64.
#include "support/files.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_files::commandOutput;
using testing_files::fileContent;
using testing_files::TempFolder;

// ZORV_VERSION is pasted in as a string literal, so for version v the zip is zorv-v.zip in the kit
// folder.
const fs::path kitFolder = ZORV_KIT_FOLDER;
const fs::path zip = kitFolder / ("zorv-" ZORV_VERSION ".zip");

// Splits text at each newline; a last line without one is kept, and an empty text gives no lines.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class Kit : public testing::Test {
  protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp ends the test before its body runs, so no test goes on to
        // read an empty card.
        ASSERT_TRUE(fs::exists(zip)) << zip << ": build it with cmake --workflow --preset dist";
        ASSERT_EQ(
            std::system(
                ("unzip -q '" + zip.string() + "' -d '" + card.path().string() + "'").c_str()),
            0);
    }

    // Each TEST_F builds a fresh fixture, so every test gets its own folder for SetUp to unzip
    // into.
    TempFolder card; // where the user unzips it
};

TEST_F(Kit, HoldsTheProgramsThePageAndTheUsersFilesAtItsRoot)
{
    // zipinfo -1 prints one entry name per line in the zip's order, so ElementsAre checks that
    // order too, and that nothing else is at the root.
    EXPECT_THAT(linesOf(commandOutput("zipinfo -1 '" + zip.string() + "'")),
                testing::ElementsAre("zorv.exe", "zorv-linux", "zorv-linux-arm64", "zorv.html",
                                     "README.txt", "LICENSE.txt"));
    struct Entry {
        const char* name;
        const char* build; // what it must be, byte for byte
        unsigned mode;     // once unzipped: the Linux programs can be started
    };
    // LICENSE.txt is left out here; its content is checked by the next test.
    for (const Entry entry :
         {Entry{"zorv.exe", ZORV_RELEASE_EXECUTABLE, 0644},
          Entry{"zorv-linux", ZORV_LINUX_RELEASE, 0755},
          Entry{"zorv-linux-arm64", ZORV_LINUX_ARM64_RELEASE, 0755},
          Entry{"zorv.html", ZORV_WEB_PAGE, 0644}, Entry{"README.txt", nullptr, 0644}}) {
        if (entry.build != nullptr) {
            EXPECT_TRUE(fileContent(card / entry.name) == fileContent(entry.build))
                << entry.name << " is not the build in " << entry.build;
        }
        struct stat status {};
        ASSERT_EQ(stat((card / entry.name).c_str(), &status), 0) << entry.name;
        // Only the permission bits are kept, dropping the file type bits of st_mode: 0755 for the
        // programs, 0644 for the rest.
        EXPECT_EQ(status.st_mode & 0777, entry.mode) << entry.name;
    }
}

TEST_F(Kit, ReadmeAndLicenceArePlainTextThatEveryWindowsEditorShows)
{
    // value_or gives an empty text for a missing file, which the ASSERT below then reports by
    // name.
    const std::string readme = fileContent(card / "README.txt").value_or("");
    const std::string licence = fileContent(card / "LICENSE.txt").value_or("");
    for (const auto& [name, text] : {std::pair{"README.txt", readme}, {"LICENSE.txt", licence}}) {
        ASSERT_FALSE(text.empty()) << name;
        EXPECT_TRUE(
            std::all_of(text.begin(), text.end(),
                        [](char c) { return (c >= ' ' && c <= '~') || c == '\r' || c == '\n'; }))
            << name << " is not plain printable ASCII";
        // Matches an LF with no CR before it, a CR with no LF after it, or a CR at the very end.
        EXPECT_FALSE(std::regex_search(text, std::regex("[^\r]\n|\r[^\n]|\r$")))
            << name << " has a line that does not end in CR LF";
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    }
    EXPECT_LE(std::count(readme.begin(), readme.end(), '\n'), 40) << "README.txt is long";
    EXPECT_THAT(readme, testing::StartsWith("zorv " ZORV_VERSION " "));
    EXPECT_THAT(readme, testing::HasSubstr("zorv-" ZORV_VERSION ".zip"));

    // The repository's LICENSE, then jsQR's, which the site's film reader bundles, with CR LF.
    const std::string original = fileContent(fs::path(ZORV_SOURCE_FOLDER) / "LICENSE").value_or("");
    const std::string jsqr =
        fileContent(fs::path(ZORV_SOURCE_FOLDER) / "web/served/jsqr.LICENSE").value_or("");
    // Each LF becomes CR LF, as the kit's texts must end their lines.
    const auto withCrLf = [](const std::string& text) {
        return std::regex_replace(text, std::regex("\n"), "\r\n");
    };
    EXPECT_THAT(licence, testing::StartsWith(withCrLf(original)));
    EXPECT_THAT(licence, testing::EndsWith(withCrLf("Apache License 2.0:\n\n" + jsqr)));
    EXPECT_THAT(original,
                testing::StartsWith("MIT License\n\nCopyright (c) 2026 the zorv authors\n"));
}

TEST(KitChecksums, ListTheZipTheProgramsAndThePageAndCheckOut)
{
    const std::string sums = fileContent(kitFolder / "SHA256SUMS").value_or("");
    std::vector<std::string> names;
    for (const std::string& line : linesOf(sums)) {
        // Each line has the form sha256sum prints: 64 lowercase hex digits, two spaces, then the
        // name, so the name starts at index 66.
        EXPECT_TRUE(std::regex_match(line, std::regex("[0-9a-f]{64}  .+"))) << line;
        names.push_back(line.substr(66));
    }
    EXPECT_THAT(names, testing::ElementsAre(zip.filename().string(), "zorv.exe", "zorv-linux",
                                            "zorv-linux-arm64", "zorv.html"));
    // sha256sum -c recomputes the digest of each listed file in the kit folder. --quiet prints
    // only mismatches, and the exit code is 0 only when every file matches.
    EXPECT_EQ(
        std::system(("cd '" + kitFolder.string() + "' && sha256sum --quiet -c SHA256SUMS").c_str()),
        0);
}

// The glibc versions that a program's symbols ask for, as the dynamic loader checks them.
std::set<std::pair<int, int>> glibcVersions(const fs::path& program)
{
    // objdump -T prints the dynamic symbol table, where each versioned symbol shows the GLIBC_x.y
    // it needs.
    const std::string symbols = commandOutput("objdump -T '" + program.string() + "'");
    // Pairs of ints compare as numbers, so 2.31 sorts after 2.4, which a string comparison would
    // get wrong.
    std::set<std::pair<int, int>> versions;
    const std::regex version("GLIBC_(\\d+)\\.(\\d+)");
    for (auto match = std::sregex_iterator(symbols.begin(), symbols.end(), version);
         match != std::sregex_iterator(); ++match) {
        versions.emplace(std::stoi((*match)[1]), std::stoi((*match)[2]));
    }
    return versions;
}

struct LinuxProgram {
    const char* architecture;
    const char* path;
    const char* loader;
};

// Gives gtest a short name for the parameter in failure messages, instead of its raw bytes.
void PrintTo(const LinuxProgram& program, std::ostream* out)
{
    *out << program.architecture;
}

class LinuxRelease : public testing::TestWithParam<LinuxProgram> {};

TEST_P(LinuxRelease, AsksForNothingNewerThanGlibc231AndLinksOnlyTheCLibrary)
{
    const char* program = GetParam().path;
    const std::set<std::pair<int, int>> versions = glibcVersions(program);
    ASSERT_FALSE(versions.empty());
    // rbegin is the largest version in the set: the one that an older glibc's loader would reject
    // first.
    EXPECT_LE(*versions.rbegin(), std::make_pair(2, 31))
        << "asks for GLIBC_" << versions.rbegin()->first << "." << versions.rbegin()->second;

    // Before glibc 2.34, dlopen was in libdl, a part of the C library.
    const std::string dynamic = commandOutput("readelf -d '" + std::string(program) + "'");
    std::set<std::string> needed;
    const std::regex library("Shared library: \\[([^\\]]+)\\]");
    for (auto match = std::sregex_iterator(dynamic.begin(), dynamic.end(), library);
         match != std::sregex_iterator(); ++match) {
        needed.insert((*match)[1]);
    }
    // Exactly these two, so any other shared library the program needs fails the test.
    EXPECT_EQ(needed, (std::set<std::string>{"libc.so.6", "libdl.so.2"}));

    // The loader that the computer's C library has, where the kernel looks for it.
    EXPECT_THAT(commandOutput("readelf -l '" + std::string(program) + "'"),
                testing::HasSubstr(
                    "[Requesting program interpreter: " + std::string(GetParam().loader) + "]"));
}

INSTANTIATE_TEST_SUITE_P(
    Kit, LinuxRelease,
    testing::Values(LinuxProgram{"amd64", ZORV_LINUX_RELEASE, "/lib64/ld-linux-x86-64.so.2"},
                    LinuxProgram{"arm64", ZORV_LINUX_ARM64_RELEASE, "/lib/ld-linux-aarch64.so.1"}),
    [](const testing::TestParamInfo<LinuxProgram>& param) {
        // The architecture names each instantiated test, as in
        // Kit/LinuxRelease.AsksForNothingNewerThanGlibc231AndLinksOnlyTheCLibrary/amd64.
        return std::string(param.param.architecture);
    });

} // namespace
