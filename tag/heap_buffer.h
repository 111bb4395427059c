// Characters from the process heap, released when the buffer goes.
#pragma once

#include "platform/win32.h"

#include <utility>

// Owns one block from the process heap; copying is deleted, so the block is freed only by the
// buffer that holds it last.
class HeapBuffer {
  public:
    HeapBuffer() = default;
    // An empty buffer when the heap has no room.
    explicit HeapBuffer(DWORD size)
        : characters_(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size))),
          size_(characters_ != nullptr ? size : 0)
    {
    }
    HeapBuffer(HeapBuffer&& other) noexcept
        : characters_(std::exchange(other.characters_, nullptr)),
          size_(std::exchange(other.size_, 0))
    {
    }
    // Swaps rather than frees, so the block this buffer held passes to other and is freed when
    // other is destroyed.
    HeapBuffer& operator=(HeapBuffer&& other) noexcept
    {
        std::swap(characters_, other.characters_);
        std::swap(size_, other.size_);
        return *this;
    }
    HeapBuffer(const HeapBuffer&) = delete;
    HeapBuffer& operator=(const HeapBuffer&) = delete;
    ~HeapBuffer()
    {
        if (characters_ != nullptr) {
            HeapFree(GetProcessHeap(), 0, characters_);
        }
    }

    // False both for a default buffer and for one whose allocation failed; size() is 0 in either
    // case.
    explicit operator bool() const { return characters_ != nullptr; }
    [[nodiscard]] char* data() const { return characters_; }
    [[nodiscard]] DWORD size() const { return size_; }

  private:
    char* characters_ = nullptr;
    DWORD size_ = 0;
};
