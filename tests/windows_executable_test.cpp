// The release zorv.exe, read without running it: what Windows needs to start it on its own.
#include "support/files.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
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

// The calls that the import table names, of every library.
std::set<std::string> importedCalls(const std::string& headers)
{
    // "\t<address>\t <hint>  <name>" under each "DLL Name:"
    const std::regex call(R"(^\s+[0-9a-f]+\s+[0-9]+\s+([A-Za-z_][A-Za-z0-9_@]*)$)");
    std::set<std::string> calls;
    std::istringstream lines(headers.substr(headers.find("DLL Name: ")));
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, call)) {
            calls.insert(match[1]);
        }
    }
    return calls;
}

// Windows 7 lacks every call of user32 that tells a window's DPI or its frame at a DPI
// (GetDpiForWindow, AdjustWindowRectExForDpi): imported, one would keep the program from starting
// there. The program looks them up when it runs.
TEST(ReleaseExecutable, ImportsNoCallOfTheDisplaysScale)
{
    const std::set<std::string> calls = importedCalls(headers(ZORV_RELEASE_EXECUTABLE));
    ASSERT_FALSE(calls.empty()) << "the import table was not read";
    for (const std::string& name : calls) {
        EXPECT_EQ(upper(name).find("DPI"), std::string::npos) << name;
    }
}

// The application manifest, resource 1 of type 24, as Windows reads it when it starts the program:
// XML with these elements, each in its namespace, and no more. One that an older Windows cannot
// read would keep the program from starting there at all.
TEST(ReleaseExecutable, CarriesAnApplicationManifestOfTheDisplaysScaleItsWindowsAndItsRights)
{
    const std::string outline = testing_files::commandOutput(
        "wrestool --extract --raw --type=24 --name=1 '" ZORV_RELEASE_EXECUTABLE
        "' | /usr/bin/python3 " ZORV_XML_OUTLINE " 2>&1");
    EXPECT_EQ(outline,
              R"({urn:schemas-microsoft-com:asm.v1}assembly manifestVersion=1.0
  {urn:schemas-microsoft-com:asm.v3}trustInfo
    {urn:schemas-microsoft-com:asm.v3}security
      {urn:schemas-microsoft-com:asm.v3}requestedPrivileges
        {urn:schemas-microsoft-com:asm.v3}requestedExecutionLevel level=asInvoker uiAccess=false
  {urn:schemas-microsoft-com:compatibility.v1}compatibility
    {urn:schemas-microsoft-com:compatibility.v1}application
      {urn:schemas-microsoft-com:compatibility.v1}supportedOS Id={e2011457-1546-43c5-a5fe-008deee3d3f0}
      {urn:schemas-microsoft-com:compatibility.v1}supportedOS Id={35138b9a-5d96-4fbd-8e2d-a2440225f93a}
      {urn:schemas-microsoft-com:compatibility.v1}supportedOS Id={4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}
      {urn:schemas-microsoft-com:compatibility.v1}supportedOS Id={1f676c76-80e1-4239-95bb-83d0f6d0da78}
      {urn:schemas-microsoft-com:compatibility.v1}supportedOS Id={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}
  {urn:schemas-microsoft-com:asm.v3}application
    {urn:schemas-microsoft-com:asm.v3}windowsSettings
      {http://schemas.microsoft.com/SMI/2005/WindowsSettings}dpiAware : true/pm
      {http://schemas.microsoft.com/SMI/2016/WindowsSettings}dpiAwareness : PerMonitorV2, PerMonitor
)");
}

// About 20 KiB of program, 12 KiB of icon, which Explorer shows in four sizes, and the manifest
// and the scaling.
TEST(ReleaseExecutable, FitsIn36KiB)
{
    EXPECT_LE(std::filesystem::file_size(ZORV_RELEASE_EXECUTABLE), 36U * 1024);
}

} // namespace
