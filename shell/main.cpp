// The program's entry point: the whole run, in order.
#include "platform/win32.h"
#include "shell/status_lines.h"
#include "tag/run_outcome.h"
#include "tag/tag_line.h"

#include <cstdio>
#include <exception>

namespace {

// Without a window the outcome goes to standard error, and the exit code tells whether the tag
// file was written.
int reportWithoutWindow()
{
    forEachStatusLine(runOutcome, [](int, int, std::string_view text) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    });
    return runOutcome.tagSaved ? 0 : 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPSTR /*lpCmdLine*/,
                   int /*nShowCmd*/)
try {
    timeSeparator = regionalTimeSeparator();
    runTagGeneration();
    return reportWithoutWindow();
} catch (const std::exception& failure) {
    MessageBoxA(nullptr, failure.what(), "zorv", MB_OK | MB_ICONERROR);
    return 1;
}
