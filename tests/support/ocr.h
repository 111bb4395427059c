// Text read off a window's picture by OCR (tesseract), as a user's eyes would read it.
#pragma once

#include "files.h"
#include "x_client.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace testing_ocr {

// The lines of text that tesseract reads in the picture, top to bottom. The picture is enlarged
// first: tesseract reads text of 12 pixels poorly.
inline std::vector<std::string> readLines(const testing_x::WindowPicture& picture)
{
    const testing_files::TempFolder folder;
    const auto image = folder / "window.ppm";
    picture.saveAsPpm(image, 3);
    FILE* pipe = popen(("tesseract '" + image.string() + "' - 2>/dev/null").c_str(), "r");
    std::string text;
    std::array<char, 4096> buffer{};
    for (std::size_t count = 0; (count = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
        text.append(buffer.data(), count);
    }
    pclose(pipe);
    // tesseract puts an empty line between paragraphs: only the lines themselves count.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

} // namespace testing_ocr
