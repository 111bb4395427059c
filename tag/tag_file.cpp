#include "tag/tag_file.h"

#include "platform/win32.h"
#include "tag/tag_line.h"

#include <array>
#include <cstring>

std::string_view folderPart(std::string_view fileName, std::string_view delimiters,
                            LeadByteTest isLeadByte)
{
    std::size_t folderLength = 0;
    for (std::size_t i = 0; i < fileName.size(); ++i) {
        if (isLeadByte(static_cast<unsigned char>(fileName[i]))) {
            ++i; // the trail byte is part of the character, whatever its value
        } else if (delimiters.find(fileName[i]) != std::string_view::npos) {
            folderLength = i + 1;
        }
    }
    return {fileName.data(), folderLength};
}

namespace {

constexpr std::string_view tagFileName = "tag.txt";

bool isSystemLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) != FALSE;
}

// Closes the handle on every path out of the file step.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle()
    {
        if (isOpen()) {
            CloseHandle(handle_);
        }
    }
    [[nodiscard]] bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

} // namespace

HeapBuffer tagFilePath()
{
    // A name cut to fit the buffer would name another folder, so the buffer grows until the whole
    // name fits, up to the longest name the system allows.
    constexpr DWORD longestName = 32767;
    for (DWORD size = 261;; size *= 2) {
        HeapBuffer path(size + static_cast<DWORD>(tagFileName.size()));
        if (!path) {
            return {};
        }
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            const std::size_t folderLength =
                folderPart({path.data(), length}, pathDelimiters, isSystemLeadByte).size();
            std::memcpy(path.data() + folderLength, tagFileName.data(), tagFileName.size());
            path.data()[folderLength + tagFileName.size()] = '\0';
            return path;
        }
        if (size > longestName) {
            return {}; // the name was cut even where the longest name fits
        }
    }
}

bool writeTagFile(const char* path, std::string_view tagText)
{
    std::array<char, longestTagLine + 2> content{};
    if (tagText.size() > longestTagLine) {
        return false;
    }
    std::memcpy(content.data(), tagText.data(), tagText.size());
    std::memcpy(content.data() + tagText.size(), "\r\n", 2);
    const auto size = static_cast<DWORD>(tagText.size() + 2);

    const FileHandle file(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // "created" must mean the bytes are on the medium: the user may pull the card at once.
    return file.isOpen() && WriteFile(file.get(), content.data(), size, &written, nullptr) &&
           written == size && FlushFileBuffers(file.get());
}
