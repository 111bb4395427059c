// The outcome of the run: the composed line and whether the tag file holds it.
#pragma once

#include <string>

struct RunOutcome {
    std::string tagText; // the tag line, without line terminator; empty until composed
    bool tagSaved = false;
};

// Written only by runTagGeneration, read by the window.
extern RunOutcome runOutcome;

// Reads the clock, composes the line and writes the tag file. A failure to compose the line
// propagates; every failure of the file step is absorbed and leaves tagSaved false.
void runTagGeneration();
