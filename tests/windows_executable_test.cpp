// The release zorv.exe, read without running it: what Windows needs to start it on its own.
#include "support/files.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// What objdump tells of the executable's headers.
std::string headers(const std::string& executable)
{
    return testing_files::commandOutput("i686-w64-mingw32-objdump -p '" + executable + "'");
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

TEST(ReleaseExecutable, IsA32BitWindowsGuiProgramThatNeedsOnlySystemLibraries)
{
    const std::string text = headers(ZORV_RELEASE_EXECUTABLE);
    ASSERT_NE(text.find("file format pei-i386"), std::string::npos) << text;
    EXPECT_NE(text.find("(PE32)"), std::string::npos);
    EXPECT_NE(text.find("(Windows GUI)"), std::string::npos);

    std::set<std::string> imports;
    const std::string marker = "DLL Name: ";
    for (std::size_t at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + 1)) {
        const std::size_t start = at + marker.size();
        imports.insert(upper(text.substr(start, text.find('\n', start) - start)));
    }
    EXPECT_EQ(imports,
              (std::set<std::string>{"GDI32.DLL", "KERNEL32.DLL", "MSVCRT.DLL", "USER32.DLL"}));
}

// About 20 KiB of program and 12 KiB of icon, which Explorer shows in four sizes.
TEST(ReleaseExecutable, FitsIn32KiB)
{
    EXPECT_LE(std::filesystem::file_size(ZORV_RELEASE_EXECUTABLE), 32U * 1024);
}

} // namespace
