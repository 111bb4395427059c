// A memory card that can lose power: an ext4 file system in an image file, mounted through a loop
// device with a commit interval of ten minutes, so that nothing but a flush writes out to the image
// what a program wrote. A copy of the image, mounted, is the card as a power cut at the moment of
// copying would leave it: the journal is replayed, and only what was flushed is there.
#pragma once

#include "files.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace testing_files {

inline void runOrThrow(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command + " (run the tests as root)");
    }
}

// A file system image mounted through a loop device on a folder of its own.
class MountedImage {
  public:
    MountedImage(const fs::path& image, const fs::path& folder, const std::string& options = "")
        : folder_(folder)
    {
        fs::create_directories(folder);
        runOrThrow("mount -o loop" + options + " '" + image.string() + "' '" + folder.string() +
                   "'");
    }
    MountedImage(const MountedImage&) = delete;
    MountedImage& operator=(const MountedImage&) = delete;
    ~MountedImage() { std::system(("umount '" + folder_.string() + "'").c_str()); }

    [[nodiscard]] const fs::path& path() const { return folder_; }
    [[nodiscard]] fs::path operator/(const fs::path& name) const { return folder_ / name; }

  private:
    fs::path folder_;
};

class CardImage {
  public:
    CardImage()
    {
        runOrThrow("truncate -s 32M '" + image().string() + "'");
        runOrThrow("mkfs.ext4 -q -F '" + image().string() + "'");
        mounted_.emplace(image(), work_ / "card", ",commit=600");
    }

    [[nodiscard]] const fs::path& path() const { return mounted_->path(); }
    [[nodiscard]] fs::path operator/(const fs::path& name) const { return path() / name; }

    // The card as a power cut now would leave it.
    [[nodiscard]] std::unique_ptr<MountedImage> afterPowerCut() const
    {
        const fs::path copy = work_ / "after-power-cut.img";
        fs::copy_file(image(), copy, fs::copy_options::overwrite_existing);
        return std::make_unique<MountedImage>(copy, work_ / "after-power-cut");
    }

  private:
    [[nodiscard]] fs::path image() const { return work_ / "card.img"; }

    TempFolder work_;
    std::optional<MountedImage> mounted_;
};

} // namespace testing_files
