// The tag line: "[date] yyyy/mm/dd hh:nn:ss", with the user's regional time separator.
#pragma once

#include "platform/win32.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The regional time separator: one byte, or none.
using TimeSeparator = std::optional<char>;

// Read once at start-up.
extern TimeSeparator timeSeparator;

// Reads the time separator of the user's regional settings; ":" when it cannot be read or is longer
// than one byte.
TimeSeparator regionalTimeSeparator();

// 26 characters with a one-byte time separator, 24 with none.
inline constexpr std::size_t longestTagLine = 26;

// A tag line, held in place.
struct TagLine {
    std::array<char, longestTagLine> characters{};
    std::size_t length = 0;

    [[nodiscard]] std::string_view text() const { return {characters.data(), length}; }
};

// What stops the run when the clock reads a moment that the line cannot hold.
inline constexpr const char* momentBeyondTagLine =
    "The clock reads a year beyond 9999, which the tag line cannot hold.";

// The line for a moment, to the whole second; nothing for a year beyond 9999.
std::optional<TagLine> composeTagLine(const SYSTEMTIME& moment, TimeSeparator separator);
