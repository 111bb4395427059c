#include "tag/tag_line.h"

#include <stdexcept>

// One byte at most: the string holds it in place and never allocates.
std::string timeSeparator = ":"; // NOLINT(cert-err58-cpp)

std::string regionalTimeSeparator()
{
    char setting[2];
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, setting, sizeof setting) == 0) {
        return ":";
    }
    return {setting, setting[0] == '\0' ? 0U : 1U};
}

namespace {

// Appends value as exactly width decimal digits, zero-padded.
void appendDigits(std::string& text, unsigned value, std::size_t width)
{
    text.append(width, '0');
    for (auto digit = text.rbegin(); width > 0; ++digit, --width, value /= 10) {
        *digit = static_cast<char>('0' + value % 10);
    }
}

} // namespace

std::string composeTagLine(const SYSTEMTIME& moment, std::string_view separator)
{
    if (moment.wYear > 9999) {
        throw std::range_error(
            "The clock reads a year beyond 9999, which the tag line cannot hold.");
    }
    // Built field by field, so the date separator is "/" whatever the regional settings say, and
    // the milliseconds are dropped, never rounded.
    std::string line = "[date] ";
    appendDigits(line, moment.wYear, 4);
    line += '/';
    appendDigits(line, moment.wMonth, 2);
    line += '/';
    appendDigits(line, moment.wDay, 2);
    line += ' ';
    appendDigits(line, moment.wHour, 2);
    line += separator;
    appendDigits(line, moment.wMinute, 2);
    line += separator;
    appendDigits(line, moment.wSecond, 2);
    return line;
}
