// Text read off a window's picture by OCR (tesseract), as a user's eyes would read it.
#pragma once

#include "files.h"
#include "x_client.h"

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
    const std::string text =
        testing_files::commandOutput("tesseract '" + image.string() + "' - 2>/dev/null");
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
