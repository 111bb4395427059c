// Faults that no real file system produces on demand, for tests of the file step. The POSIX file
// calls apply them; nothing in the program sets them.
#pragma once

#include "platform/win32.h"

struct InjectedFileFaults {
    DWORD shortWriteBy = 0; // WriteFile writes this many bytes fewer than asked, and succeeds
    bool failFlush = false; // FlushFileBuffers fails
};

extern InjectedFileFaults injectedFileFaults;
