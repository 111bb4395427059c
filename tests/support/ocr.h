// Text read off a window's picture by OCR (tesseract), as a user's eyes would read it.
#pragma once

#include "files.h"
#include "x_client.h"

#include <array>
#include <cstdio>
#include <string>

namespace testing_ocr {

// The lines that tesseract reads in the picture, each ending in a line feed. The picture is
// enlarged first: tesseract reads text of 12 pixels poorly.
inline std::string readText(const testing_x::WindowPicture& picture)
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
    // tesseract puts an empty line between paragraphs: only the lines themselves count here.
    std::string lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        if (end > start) {
            lines += text.substr(start, end - start + 1);
        }
    }
    return lines;
}

} // namespace testing_ocr
