/*
 * Builds the tag line from a SYSTEMTIME into a fixed array, and reads the regional time separator
 * that goes between the hour, minute and second. At start-up, main stores regionalTimeSeparator's
 * result in timeSeparator, and composeTagLine later takes that value as an argument.
 */
#include "tag/tag_line.h"

TimeSeparator timeSeparator = ':';

TimeSeparator regionalTimeSeparator()
{
    char setting[2];
    // Two bytes hold a one-character separator and its terminator. A longer setting does not fit,
    // so the call returns 0 and ':' is used instead.
    if (GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, setting, sizeof setting) == 0) {
        return ':';
    }
    return setting[0] == '\0' ? std::nullopt : TimeSeparator(setting[0]);
}

namespace {

// Appends value as exactly width decimal digits, zero-padded.
void appendDigits(TagLine& line, unsigned value, std::size_t width)
{
    // Digits are written from the right: for 7 at width 2, '7' goes in the last slot, then the
    // loop writes '0' before it.
    for (std::size_t position = line.length + width; position > line.length; value /= 10) {
        line.characters[--position] = static_cast<char>('0' + value % 10);
    }
    line.length += width;
}

void append(TagLine& line, std::string_view text)
{
    for (const char character : text) {
        line.characters[line.length++] = character;
    }
}

void append(TagLine& line, TimeSeparator separator)
{
    if (separator) {
        line.characters[line.length++] = *separator;
    }
}

} // namespace

std::optional<TagLine> composeTagLine(const SYSTEMTIME& moment, TimeSeparator separator)
{
    if (moment.wYear > 9999) {
        return std::nullopt;
    }
    // Built field by field, so the date separator is "/" whatever the regional settings say, and
    // the milliseconds are dropped, never rounded.
    TagLine line;
    append(line, "[date] ");
    appendDigits(line, moment.wYear, 4);
    append(line, "/");
    appendDigits(line, moment.wMonth, 2);
    append(line, "/");
    appendDigits(line, moment.wDay, 2);
    append(line, " ");
    appendDigits(line, moment.wHour, 2);
    append(line, separator);
    appendDigits(line, moment.wMinute, 2);
    append(line, separator);
    appendDigits(line, moment.wSecond, 2);
    return line;
}
