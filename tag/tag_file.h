// The tag file: "tag.txt" beside the executable, holding the tag line and CR LF.
#pragma once

#include "tag/heap_buffer.h"

#include <string_view>

// Bytes that a file name may hold inside a two-byte character: a lead-byte test.
using LeadByteTest = bool (*)(unsigned char);

// The folder part of a file name: up to and including its last delimiter, empty when it has none.
// A delimiter byte that is the second byte of a two-byte character does not count.
std::string_view folderPart(std::string_view fileName, std::string_view delimiters,
                            LeadByteTest isLeadByte);

// The executable's folder followed by "tag.txt", terminated; an empty buffer when the executable's
// whole name cannot be had or the heap has no room.
HeapBuffer tagFilePath();

// Creates or overwrites the file with the line and CR LF, and flushes it to the medium. True only
// when all of it is there.
bool writeTagFile(const char* path, std::string_view tagText);
