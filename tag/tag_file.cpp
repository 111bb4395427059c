#include "tag/tag_file.h"

#include "platform/win32.h"

#include <string>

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
    return fileName.substr(0, folderLength);
}

namespace {

bool isSystemLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) != FALSE;
}

// The whole file name of the running executable. A name cut to fit a buffer would name another
// folder, so the buffer grows until the name fits, up to the longest name the system allows.
std::optional<std::string> executableName()
{
    constexpr DWORD longestName = 32767;
    for (DWORD size = 261;; size *= 2) {
        std::string name(size, '\0');
        const DWORD length = GetModuleFileNameA(nullptr, name.data(), size);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < size) {
            name.resize(length);
            return name;
        }
        if (size > longestName) {
            return std::nullopt;
        }
    }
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

std::optional<std::string> tagFilePath()
{
    const std::optional<std::string> name = executableName();
    if (!name) {
        return std::nullopt;
    }
    return std::string(folderPart(*name, pathDelimiters, isSystemLeadByte)) + "tag.txt";
}

bool writeTagFile(const std::string& path, std::string_view tagText)
{
    const std::string content = std::string(tagText) + "\r\n";
    const auto size = static_cast<DWORD>(content.size());
    const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // "created" must mean the bytes are on the medium: the user may pull the card at once.
    return file.isOpen() && WriteFile(file.get(), content.data(), size, &written, nullptr) &&
           written == size && FlushFileBuffers(file.get());
}
