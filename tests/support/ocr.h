// Text read off a window's picture by OCR (tesseract), as a user's eyes would read it.
#pragma once

#include "files.h"
#include "x_client.h"

#include <gmock/gmock.h>
#include <sstream>
#include <string>
#include <vector>

namespace testing_ocr {

// The lines of text that tesseract reads in the picture, top to bottom. The picture is enlarged
// first, by default three times: tesseract reads text of 12 pixels poorly.
inline std::vector<std::string> readLines(const testing_x::WindowPicture& picture,
                                          int enlargement = 3)
{
    const testing_files::TempFolder folder;
    const auto image = folder / "window.ppm";
    picture.saveAsPpm(image, enlargement);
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

// The lines that the window shows, as tesseract reads them: the heading, whose made-up word "zorv"
// it reads as it likes, then the outcome, read exactly: after a saved run, "created" and the tag
// line (the tag file's first 26 bytes); after a failed one, the error line.
inline testing::Matcher<const std::vector<std::string>&> statusLines(bool saved,
                                                                     const std::string& tagFile)
{
    using testing::ElementsAre;
    using testing::EndsWith;
    if (saved) {
        return ElementsAre(EndsWith(" key cam tag file generator"),
                           "tag file created. content:", tagFile.substr(0, 26));
    }
    return ElementsAre(EndsWith(" key cam tag file generator"), "tag file save error!");
}

} // namespace testing_ocr
