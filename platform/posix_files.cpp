// Files on POSIX: CreateFileA, WriteFile, FlushFileBuffers and CloseHandle, with the Windows
// semantics that the program relies on (read-only files, sharing, creation dispositions).
#include "platform/posix_faults.h"
#include "platform/win32.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

HANDLE handleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(descriptor));
}

int descriptorOf(HANDLE handle)
{
    return static_cast<int>(reinterpret_cast<LONG_PTR>(handle));
}

bool createsIfMissing(DWORD disposition)
{
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

bool truncates(DWORD disposition)
{
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// Opens an existing file, or creates a missing one where the disposition allows; says which.
int openOrCreate(const char* name, int accessFlags, DWORD disposition, bool& created)
{
    created = false;
    if (disposition != CREATE_NEW) {
        const int descriptor = open(name, accessFlags | O_CLOEXEC);
        if (descriptor >= 0 || errno != ENOENT || !createsIfMissing(disposition)) {
            return descriptor;
        }
    }
    created = true;
    return open(name, accessFlags | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
}

} // namespace

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD /*dwFlagsAndAttributes*/,
                          HANDLE /*hTemplateFile*/)
{
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        return INVALID_HANDLE_VALUE;
    }
    const bool reads = (dwDesiredAccess & GENERIC_READ) != 0;
    const bool writes = (dwDesiredAccess & GENERIC_WRITE) != 0 || truncates(dwCreationDisposition);
    const int accessFlags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;

    bool created = false;
    const int descriptor = openOrCreate(lpFileName, accessFlags, dwCreationDisposition, created);
    if (descriptor < 0) {
        return INVALID_HANDLE_VALUE;
    }
    struct stat status {};
    const bool opened =
        fstat(descriptor, &status) == 0
        // A file without write permission is read-only, for root as well.
        && (created || !writes || (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        // Sharing: an open that shares nothing excludes every other open, and the reverse.
        && flock(descriptor, (dwShareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0
        // Devices such as /dev/full are opened as they are, never truncated.
        && (!truncates(dwCreationDisposition) || !S_ISREG(status.st_mode) ||
            ftruncate(descriptor, 0) == 0);
    if (!opened) {
        close(descriptor);
        return INVALID_HANDLE_VALUE;
    }
    return handleOf(descriptor);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED /*lpOverlapped*/)
{
    const DWORD toWrite =
        nNumberOfBytesToWrite - std::min(nNumberOfBytesToWrite, injectedFaults.shortWriteBy);
    const char* bytes = static_cast<const char*>(lpBuffer);
    DWORD written = 0;
    BOOL succeeded = TRUE;
    while (written < toWrite) {
        const ssize_t count = write(descriptorOf(hFile), bytes + written, toWrite - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            succeeded = FALSE;
            break;
        }
        written += static_cast<DWORD>(count);
    }
    *lpNumberOfBytesWritten = written;
    return succeeded;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile)
{
    return !injectedFaults.failFlush && fsync(descriptorOf(hFile)) == 0 ? TRUE : FALSE;
}

BOOL WINAPI CloseHandle(HANDLE hObject)
{
    return hObject != INVALID_HANDLE_VALUE && close(descriptorOf(hObject)) == 0 ? TRUE : FALSE;
}
