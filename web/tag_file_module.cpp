// The tag file for the page, compiled to WebAssembly: the line that composeTagLine makes and CR LF,
// for a moment and a time separator that the page reads from the browser. The page only reads the
// clock, calls composeTagFile and writes the bytes it gets: every rule of the line is here.
#include "tag/tag_line.h"

#include <array>

namespace {

std::array<char, longestTagLine + 2> tagFile;

// A browser's regional time format gives the text between the hour and the minute. One printable
// ASCII character is the separator, an empty text gives none, and anything else (longer, or not
// ASCII, as French Canadian's " h ") gives ":", as the programs do with a setting longer than one
// byte.
TimeSeparator separatorOf(int length, int firstCharacter)
{
    if (length == 0) {
        return std::nullopt;
    }
    if (length == 1 && firstCharacter >= ' ' && firstCharacter <= '~') {
        return static_cast<char>(firstCharacter);
    }
    return ':';
}

bool fitsAWord(int value)
{
    return value >= 0 && value <= 0xFFFF;
}

} // namespace

// The tag file's bytes for the moment (the local time's fields: month 1 to 12, hour 0 to 23) and
// the separator's text (its length in UTF-16 code units and its first one); their count, or 0 when
// the moment is one that the line cannot hold.
extern "C" [[clang::export_name("composeTagFile")]] int
composeTagFile(int year, int month, int day, int hour, int minute, int second, int separatorLength,
               int separatorFirstCharacter)
{
    for (const int field : {year, month, day, hour, minute, second}) {
        if (!fitsAWord(field)) {
            return 0;
        }
    }
    SYSTEMTIME moment{};
    moment.wYear = static_cast<WORD>(year);
    moment.wMonth = static_cast<WORD>(month);
    moment.wDay = static_cast<WORD>(day);
    moment.wHour = static_cast<WORD>(hour);
    moment.wMinute = static_cast<WORD>(minute);
    moment.wSecond = static_cast<WORD>(second);
    const std::optional<TagLine> line =
        composeTagLine(moment, separatorOf(separatorLength, separatorFirstCharacter));
    if (!line) {
        return 0;
    }
    std::size_t size = 0;
    for (const char character : line->text()) {
        tagFile[size++] = character;
    }
    tagFile[size++] = '\r';
    tagFile[size++] = '\n';
    return static_cast<int>(size);
}

// Where composeTagFile leaves the bytes, in the module's memory.
extern "C" [[clang::export_name("tagFileContent")]] const char* tagFileContent()
{
    return tagFile.data();
}
