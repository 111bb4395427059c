// Two clean clones of the same commit, in folders of different names and depths, give the same
// kit byte for byte: the zip, its checksums, the release zorv.exe, the Linux programs and the page;
// and the same site, every file of it (the compressed ones among them) and what nginx sends with
// it. Whoever has the sources can rebuild what is on a card and compare. (The clones hold what is
// committed: a change that is not is not in them.)
#include "support/files.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_files::fileContent;
using testing_files::TempFolder;

// Runs the command in the folder; what it said when it fails.
std::string run(const fs::path& folder, const std::string& command)
{
    const fs::path log = folder.parent_path() / (folder.filename().string() + ".log");
    const std::string line =
        "cd '" + folder.string() + "' && { " + command + "; } >'" + log.string() + "' 2>&1";
    return std::system(line.c_str()) == 0 ? "" : fileContent(log).value_or("no log");
}

TEST(ReproducibleBuild, TwoCleanClonesInDifferentFoldersGiveTheSameKitAndSite)
{
    const TempFolder first;
    const TempFolder second;
    const fs::path one = first / "zorv";
    const fs::path other = second / "a" / "deeper-folder-of-another-name";
    for (const fs::path& clone : {one, other}) {
        fs::create_directories(clone.parent_path());
        ASSERT_EQ(run(clone.parent_path(),
                      "git clone --quiet '" ZORV_SOURCE_FOLDER "' '" + clone.string() + "'"),
                  "");
        ASSERT_EQ(run(clone, "cmake --workflow --preset site"), "") << "in " << clone;
    }

    const std::string version = ZORV_VERSION;
    std::vector<std::string> files{"dist/zorv-" + version + ".zip",
                                   "dist/SHA256SUMS",
                                   "windows-release/zorv.exe",
                                   "release/zorv",
                                   "release-arm64/zorv",
                                   "web/zorv.html",
                                   "site.nginx.conf",
                                   "site.Caddyfile",
                                   "site.apache.conf"};
    for (const fs::directory_entry& entry : fs::directory_iterator(one / "build" / "site")) {
        files.push_back("site/" + entry.path().filename().string());
    }
    for (const std::string& file : files) {
        const std::optional<std::string> built = fileContent(one / "build" / file);
        ASSERT_TRUE(built) << file;
        EXPECT_TRUE(built == fileContent(other / "build" / file))
            << file << " differs between the two builds";
    }
}

} // namespace
