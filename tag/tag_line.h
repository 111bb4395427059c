// The tag line: "[date] yyyy/mm/dd hh:nn:ss", with the user's regional time separator.
#pragma once

#include "platform/win32.h"

#include <string>
#include <string_view>

// The regional time separator, read once at start-up: one byte, or empty for none.
extern std::string timeSeparator;

// Reads the time separator of the user's regional settings; ":" when it cannot be read or is longer
// than one byte.
std::string regionalTimeSeparator();

// The line for a moment, to the whole second. Throws std::range_error for a year beyond 9999, which
// four digits cannot hold.
std::string composeTagLine(const SYSTEMTIME& moment, std::string_view separator);
