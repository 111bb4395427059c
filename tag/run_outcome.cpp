#include "tag/run_outcome.h"

#include "platform/win32.h"
#include "tag/tag_file.h"

RunOutcome runOutcome;

bool runTagGeneration()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::optional<TagLine> line = composeTagLine(now, timeSeparator);
    if (!line) {
        return false;
    }
    runOutcome.tagText = *line;

    // The file step. Whatever fails in it (no room on the heap, no whole name, a file that cannot
    // be created, written or flushed) leaves tagSaved false, and what it took is released.
    const HeapBuffer path = tagFilePath();
    if (path && writeTagFile(path.data(), runOutcome.tagText.text())) {
        runOutcome.tagSaved = true;
    }
    return true;
}
