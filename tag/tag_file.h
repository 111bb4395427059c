// The tag file: "tag.txt" beside the executable, holding the tag line and CR LF.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Bytes that a file name may hold inside a two-byte character: a lead-byte test.
using LeadByteTest = bool (*)(unsigned char);

// The folder part of a file name: up to and including its last delimiter, empty when it has none.
// A delimiter byte that is the second byte of a two-byte character does not count.
std::string_view folderPart(std::string_view fileName, std::string_view delimiters,
                            LeadByteTest isLeadByte);

// The executable's folder followed by "tag.txt"; nothing when the executable's name cannot be had
// whole.
std::optional<std::string> tagFilePath();

// Creates or overwrites the file with the line and CR LF, and flushes it to the medium. True only
// when all of it is there.
bool writeTagFile(const std::string& path, std::string_view tagText);
