// The outcome of the run: the composed line and whether the tag file holds it.
#pragma once

#include "tag/tag_line.h"

struct RunOutcome {
    TagLine tagText; // empty until composed
    bool tagSaved = false;
};

// Written only by runTagGeneration, read by the window.
extern RunOutcome runOutcome;

// Reads the clock, composes the line and writes the tag file. Every failure of the file step is
// absorbed and shows only as tagSaved staying false. False when the clock reads a moment that the
// line cannot hold (momentBeyondTagLine): the run must stop, and no file has been touched.
[[nodiscard]] bool runTagGeneration();
