/*
 * Checks folderPart against Windows names, with backslash and colon as delimiters and Shift-JIS
 * lead bytes, and against Linux names, with slash only and no lead bytes. Each case pairs a full
 * name with the folder expected from it. The name is printed when its case fails.
 */
#include "tag/tag_file.h"

#include <gtest/gtest.h>
#include <string>

namespace {

bool noLeadBytes(unsigned char /*byte*/)
{
    return false;
}

// Shift-JIS (code page 932): lead bytes 0x81 to 0x9F and 0xE0 to 0xFC.
bool isShiftJisLeadByte(unsigned char byte)
{
    // A byte in these ranges makes folderPart skip the byte after it, whatever that byte is.
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

struct FolderCase {
    std::string fileName;
    std::string folder;
};

TEST(FolderPart, WindowsNamesEndTheFolderAtTheLastBackslashOrColon)
{
    // A folder of more than 300 characters, so the last delimiter must be found however long the
    // name runs.
    const std::string longFolder = "E:\\" + std::string(300, 'a') + "\\";
    for (const FolderCase& c : {
             FolderCase{"E:\\tools\\gen.exe", "E:\\tools\\"},
             FolderCase{"E:\\gen.exe", "E:\\"},
             FolderCase{"E:gen.exe", "E:"},
             FolderCase{"\\\\server\\share\\gen.exe", "\\\\server\\share\\"},
             FolderCase{"gen.exe", ""},
             FolderCase{"E:/tools/gen.exe", "E:"}, // "/" is not a Windows delimiter here
             FolderCase{longFolder + "gen.exe", longFolder},
         }) {
        EXPECT_EQ(folderPart(c.fileName, "\\:", isShiftJisLeadByte), c.folder) << c.fileName;
    }
}

TEST(FolderPart, ABackslashThatEndsATwoByteCharacterIsNotADelimiter)
{
    // 0x95 0x5C is one Shift-JIS character whose second byte is "\".
    for (const FolderCase& c : {
             FolderCase{"E:\\\x95\x5C\\gen.exe", "E:\\\x95\x5C\\"},
             FolderCase{"E:\\tools\\\x95\x5Cgen.exe", "E:\\tools\\"},
             FolderCase{"\x95\x5Cgen.exe", ""},
             FolderCase{"E:\\a\x95", "E:\\"}, // a lead byte with nothing after it
         }) {
        EXPECT_EQ(folderPart(c.fileName, "\\:", isShiftJisLeadByte), c.folder) << c.fileName;
    }
}

TEST(FolderPart, LinuxNamesEndTheFolderAtTheLastSlash)
{
    const std::string longFolder = "/media/" + std::string(300, 'a') + "/";
    for (const FolderCase& c : {
             FolderCase{"/media/card/zorv", "/media/card/"},
             FolderCase{"/zorv", "/"},
             FolderCase{"zorv", ""},
             FolderCase{"/media/a\\b:c/zorv", "/media/a\\b:c/"},
             FolderCase{"/media/caf\xC3\xA9/zorv", "/media/caf\xC3\xA9/"},
             FolderCase{longFolder + "zorv", longFolder},
         }) {
        EXPECT_EQ(folderPart(c.fileName, "/", noLeadBytes), c.folder) << c.fileName;
    }
}

} // namespace
