#include "tag/run_outcome.h"

#include "platform/win32.h"
#include "tag/tag_file.h"
#include "tag/tag_line.h"

#include <optional>

RunOutcome runOutcome;

void runTagGeneration()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    runOutcome.tagText = composeTagLine(now, timeSeparator);

    try {
        const std::optional<std::string> path = tagFilePath();
        if (path && writeTagFile(*path, runOutcome.tagText)) {
            runOutcome.tagSaved = true;
        }
    } catch (...) {
        // Any failure of the file step, running out of memory included, shows only as tagSaved
        // staying false.
    }
}
