// The kernel32 calls of the program on POSIX, with the Windows semantics that the program relies
// on.
#include "platform/posix_faults.h"
#include "platform/win32.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <link.h>
#include <optional>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// ---- Regional settings ----

namespace {

// Text of a few bytes, held in place; longer text is marked as too long rather than kept.
struct ShortText {
    std::array<char, 16> characters{};
    std::size_t length = 0;
    bool tooLong = false;

    void append(char character)
    {
        if (length + 1 < characters.size()) {
            characters[length++] = character;
        } else {
            tooLong = true;
        }
    }
};

// The text between the hour and the next conversion of a strftime time format, such as "." in
// "%H.%M.%S". %T and %R put ":" there; %r stands for the locale's 12-hour format, twelveHourFormat,
// which is then read instead. Nothing when the format has no hour followed by another conversion.
std::optional<ShortText> hourSeparator(std::string_view format, std::string_view twelveHourFormat)
{
    ShortText separator;
    bool afterHour = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            if (afterHour) {
                separator.append(format[i]);
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1; // past flags, field width and the E and O modifiers
        while (end < format.size() && std::strchr("_-0^#123456789EO", format[end]) != nullptr) {
            ++end;
        }
        if (end == format.size()) {
            break;
        }
        const char conversion = format[end];
        i = end + 1;
        if (conversion == '%') {
            if (afterHour) {
                separator.append('%');
            }
        } else if (afterHour) {
            return separator;
        } else if (conversion == 'T' || conversion == 'R') {
            separator.append(':');
            return separator;
        } else if (conversion == 'r') {
            format = std::exchange(twelveHourFormat, {});
            i = 0;
        } else {
            afterHour = std::strchr("HIkl", conversion) != nullptr;
        }
    }
    return std::nullopt;
}

// The time separator of the user's LC_TIME locale, as the environment names it. The process's own
// LC_TIME is put back afterwards. (setlocale rather than newlocale: glibc's newlocale leaks when
// LOCPATH is set.)
std::optional<ShortText> userTimeSeparator()
{
    std::array<char, 256> processLocale{};
    const char* current = setlocale(LC_TIME, nullptr);
    std::strncpy(processLocale.data(), current, processLocale.size() - 1);
    if (setlocale(LC_TIME, "") == nullptr) {
        return hourSeparator("%T", {}); // an unknown locale leaves the program in the C locale
    }
    std::optional<ShortText> separator = hourSeparator(nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM));
    setlocale(LC_TIME, processLocale.data());
    return separator;
}

} // namespace

LCID WINAPI GetThreadLocale()
{
    return LOCALE_USER_DEFAULT;
}

int WINAPI GetLocaleInfoA(LCID /*Locale*/, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    if (LCType != LOCALE_STIME || cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        return 0;
    }
    const std::optional<ShortText> separator = userTimeSeparator();
    if (!separator || separator->tooLong) {
        return 0;
    }
    const int needed = static_cast<int>(separator->length) + 1;
    if (cchData == 0) {
        return needed;
    }
    if (cchData < needed) {
        return 0; // too small a buffer fails and writes nothing
    }
    std::memcpy(lpLCData, separator->characters.data(), static_cast<std::size_t>(needed));
    return needed;
}

BOOL WINAPI IsDBCSLeadByte(BYTE /*TestChar*/)
{
    return FALSE; // the code sets of POSIX locales never put "/" inside a character
}

// ---- The executable ----

namespace {

// An address inside the main program's image: its program headers, which its first segment maps.
std::uintptr_t mainProgramAddress()
{
    std::uintptr_t address = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t /*size*/, void* data) {
            *static_cast<std::uintptr_t*>(data) = reinterpret_cast<std::uintptr_t>(info->dlpi_phdr);
            return 1; // the first object is always the main program
        },
        &address);
    return address;
}

// The lines of a file, read through a fixed buffer.
class LineReader {
  public:
    explicit LineReader(const char* path) : descriptor_(open(path, O_RDONLY | O_CLOEXEC)) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader()
    {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }

    // The next line without its line feed; nothing at the end, on an error, or when a line does
    // not fit the buffer.
    std::optional<std::string_view> next()
    {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        for (;;) {
            const auto* feed = static_cast<const char*>(std::memchr(buffer_.data(), '\n', end_));
            if (feed != nullptr) {
                start_ = static_cast<std::size_t>(feed - buffer_.data()) + 1;
                return std::string_view(buffer_.data(), start_ - 1);
            }
            if (descriptor_ < 0 || end_ == buffer_.size()) {
                return std::nullopt;
            }
            const ssize_t count = read(descriptor_, buffer_.data() + end_, buffer_.size() - end_);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return std::nullopt;
            }
            end_ += static_cast<std::size_t>(count);
        }
    }

  private:
    int descriptor_;
    std::array<char, std::size_t{2} * PATH_MAX> buffer_{}; // room for a line with a whole path
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

// The file that the kernel has mapped at the address, as /proc/self/maps names it: an absolute
// name with every symbolic link resolved. Nothing when no file is mapped there, or when its name
// holds a line feed, which the kernel writes as "\012" and a name could hold as itself.
std::optional<std::string_view> mappedFile(LineReader& maps, std::uintptr_t address)
{
    while (const std::optional<std::string_view> line = maps.next()) {
        // "start-end permissions offset device inode   /path"
        char* afterStart = nullptr;
        const std::uintptr_t start = std::strtoull(line->data(), &afterStart, 16);
        const std::uintptr_t end = std::strtoull(afterStart + 1, nullptr, 16);
        if (address < start || address >= end) {
            continue;
        }
        const std::size_t name = line->find('/');
        if (name == std::string_view::npos || line->find("\\012") != std::string_view::npos) {
            return std::nullopt;
        }
        return std::string_view(line->data() + name, line->size() - name);
    }
    return std::nullopt;
}

} // namespace

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize)
{
    if (hModule != nullptr || nSize == 0) {
        return 0;
    }
    // The program's own file, whether the kernel started it or the dynamic loader did, as
    // "ld-linux-x86-64.so.2 zorv" does on a card mounted without execute permission. The file
    // that the kernel started, /proc/self/exe, would then be the loader.
    LineReader maps("/proc/self/maps");
    const std::optional<std::string_view> path = mappedFile(maps, mainProgramAddress());
    if (!path) {
        return 0;
    }
    // A buffer that is too small receives the name cut to fit, terminated, and the call returns
    // nSize: that is how a caller knows.
    const auto length = static_cast<DWORD>(path->size());
    const DWORD copied = std::min(length, nSize - 1);
    std::memcpy(lpFilename, path->data(), copied);
    lpFilename[copied] = '\0';
    return copied == length ? copied : nSize;
}

// ---- Files ----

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

// ---- Memory ----

namespace {
char processHeapToken;
} // namespace

HANDLE WINAPI GetProcessHeap()
{
    return &processHeapToken;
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

// ---- Start-up ----

void WINAPI GetStartupInfoA(LPSTARTUPINFOA lpStartupInfo)
{
    *lpStartupInfo = STARTUPINFOA{};
    lpStartupInfo->cb = sizeof(STARTUPINFOA); // no STARTF_ flags: a POSIX start has no show state
}

// ---- Messages ----

int WINAPI MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT /*uType*/)
{
    std::fprintf(stderr, "%s: %s\n", lpCaption, lpText);
    return IDOK;
}
