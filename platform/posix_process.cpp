// The process on POSIX: the local clock, the process heap, the start-up record, the error message
// box, which goes to standard error, and kernel32's arithmetic.
#include "platform/posix_faults.h"
#include "platform/win32.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

InjectedFaults injectedFaults;

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tzset();
    tm local{};
    localtime_r(&now.tv_sec, &local);
    *lpSystemTime = SYSTEMTIME{
        static_cast<WORD>(local.tm_year + 1900), static_cast<WORD>(local.tm_mon + 1),
        static_cast<WORD>(local.tm_wday),        static_cast<WORD>(local.tm_mday),
        static_cast<WORD>(local.tm_hour),        static_cast<WORD>(local.tm_min),
        static_cast<WORD>(local.tm_sec),         static_cast<WORD>(now.tv_nsec / 1000000),
    };
}

HANDLE WINAPI GetProcessHeap()
{
    static char processHeap; // the heap is malloc's: the handle only has to be one
    return &processHeap;
}

LPVOID WINAPI HeapAlloc(HANDLE /*hHeap*/, DWORD /*dwFlags*/, SIZE_T dwBytes)
{
    if (injectedFaults.heapAllocationsBeforeFailure >= 0 &&
        injectedFaults.heapAllocationsBeforeFailure-- == 0) {
        return nullptr;
    }
    return std::malloc(dwBytes == 0 ? 1 : dwBytes);
}

BOOL WINAPI HeapFree(HANDLE /*hHeap*/, DWORD /*dwFlags*/, LPVOID lpMem)
{
    std::free(lpMem);
    return TRUE;
}

void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo)
{
    *lpStartupInfo = STARTUPINFOA{};
    lpStartupInfo->cb = sizeof(STARTUPINFOA); // no STARTF_ flags: a POSIX start has no show state
}

int WINAPI MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT /*uType*/)
{
    std::fprintf(stderr, "%s: %s\n", lpCaption, lpText);
    return IDOK;
}

int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    // The product in 64 bits, divided and rounded to the nearest whole number, halves away from
    // zero; -1 when the divisor is 0 or the result does not fit.
    if (nDenominator == 0) {
        return -1;
    }
    const std::int64_t product = std::int64_t{nNumber} * nNumerator;
    const std::int64_t divisor = nDenominator;
    const std::int64_t magnitude =
        (std::llabs(product) + std::llabs(divisor) / 2) / std::llabs(divisor);
    const std::int64_t result = (product < 0) != (divisor < 0) ? -magnitude : magnitude;
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max()) {
        return -1;
    }
    return static_cast<int>(result);
}
