// Faults that no real system produces on demand, for tests of the file step. The POSIX calls apply
// them; nothing in the program sets them.
#pragma once

#include "platform/win32.h"

struct InjectedFaults {
    DWORD shortWriteBy = 0; // WriteFile writes this many bytes fewer than asked, and succeeds
    bool failFlush = false; // FlushFileBuffers fails
    int heapAllocationsBeforeFailure = -1; // then HeapAlloc fails, once; -1: it never does
};

extern InjectedFaults injectedFaults;
