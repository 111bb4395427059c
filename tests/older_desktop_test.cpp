// The kit's Linux program on an older desktop: Debian 11's own userland (glibc 2.31, its Xlib,
// Xft, fontconfig and DejaVu fonts), a root made by debootstrap and entered with chroot, with the
// card bound in at /card and the X server's sockets at /tmp/.X11-unix.
#include "support/files.h"
#include "support/ocr.h"
#include "support/processes.h"
#include "support/x_client.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::fileContent;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::Environment;
using testing_processes::VirtualDisplay;
using testing_x::XClient;

constexpr unsigned long menuColour = 0xF0F0F0;

class OnDebian11 : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(fs::path(ZORV_DEBIAN11_ROOT) / "etc/debian_version"))
            << "no Debian 11 root: scripts/test makes it";
        fs::copy_file(ZORV_KIT_FOLDER "/zorv-linux", card / "zorv-linux");
    }

    // Starts the card's program in the Debian 11 root, from its root folder.
    ChildProcess start(const Environment& environment)
    {
        return ChildProcess(ZORV_IN_DEBIAN_ROOT,
                            {ZORV_DEBIAN11_ROOT, card.path().string(), "/card/zorv-linux"},
                            elsewhere.path().string(), environment);
    }

    TempFolder card;
    TempFolder elsewhere;
};

TEST_F(OnDebian11, WritesTheTagFileWithoutADisplayAndEndsWithZero)
{
    ChildProcess program = start({{"DISPLAY", std::nullopt}});
    EXPECT_EQ(program.waitForExit(20s), 0);

    const std::string content = fileContent(card / "tag.txt").value_or("");
    ASSERT_EQ(content.size(), 28U) << content;
    EXPECT_THAT(content, testing::MatchesRegex("\\[date\\] [0-9/]{10} [0-9:]{8}\r\n"));
}

TEST_F(OnDebian11, ShowsTheWindowThatReadsRightAndEndsWithZeroWhenClosed)
{
    const VirtualDisplay server;
    XClient client(server.name());
    ChildProcess program = start({{"DISPLAY", server.name()}});
    std::optional<std::string> tagFileWhenShown;
    const std::optional<Window> window = client.waitForMappedWindow(
        "zorv", [&] { tagFileWhenShown = fileContent(card / "tag.txt"); });
    ASSERT_TRUE(window) << "no window was shown";

    const testing_x::WindowPicture picture = client.paintedPicture(*window, menuColour);
    EXPECT_EQ(picture.width(), 242);
    EXPECT_EQ(picture.height(), 93);
    EXPECT_THAT(testing_ocr::readLines(picture),
                testing_ocr::statusLines(true, tagFileWhenShown.value_or("")));

    client.sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
