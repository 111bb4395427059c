// The program's module on POSIX: its handle, the calls looked up in modules, and the executable's
// own name (GetModuleFileNameA, whether the kernel or the dynamic loader started it).
#include "platform/win32.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <optional>
#include <string_view>
#include <unistd.h>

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

char programModule; // what the program's module handle points to

} // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName)
{
    // The program's own module is the only one: the layer has no libraries of Windows'.
    return lpModuleName == nullptr ? reinterpret_cast<HMODULE>(&programModule) : nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE /*hModule*/, LPCSTR /*lpProcName*/)
{
    // No call is found by name, as on a Windows older than any that the program looks up: the
    // program then takes the calls that every Windows has.
    return nullptr;
}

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
