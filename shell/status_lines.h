// The lines that report the run: the heading, then the outcome of the tag file step.
#pragma once

#include "tag/run_outcome.h"

#include <string_view>

// Calls show(x, y, text) for each line, top to bottom, with its client-area position in pixels.
template <typename Show> void forEachStatusLine(const RunOutcome& outcome, Show show)
{
    show(10, 10, std::string_view("zorv key cam tag file generator"));
    if (outcome.tagSaved) {
        show(10, 30, std::string_view("tag file created. content:"));
        show(10, 45, outcome.tagText.text());
    } else {
        show(10, 30, std::string_view("tag file save error!"));
    }
}
