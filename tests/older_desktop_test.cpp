// The kit's Linux programs on an older desktop: Debian 11's own userland (glibc 2.31, its Xlib,
// Xft, fontconfig and DejaVu fonts), a root made by debootstrap and entered with chroot, with the
// card bound in at /card and the X server's sockets at /tmp/.X11-unix. zorv-linux runs in an
// x86_64 root, zorv-linux-arm64 in an arm64 root through qemu-user, as on an ARM computer.
#include "support/files.h"
#include "support/ocr.h"
#include "support/processes.h"
#include "support/x_client.h"

#include <gmock/gmock.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::fileContent;
using testing_files::ReadOnlyMount;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::Environment;
using testing_processes::VirtualDisplay;
using testing_x::XClient;

constexpr unsigned long menuColour = 0xF0F0F0;

struct Computer {
    const char* architecture;
    const char* program; // in the kit
    const char* root;    // Debian 11's userland for it
    const char* loader;  // its dynamic loader, as that root has it
    const char* qemu;    // what runs its programs here, if this machine cannot
};

void PrintTo(const Computer& computer, std::ostream* out)
{
    *out << computer.architecture;
}

class OnDebian11 : public testing::TestWithParam<Computer> {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(fs::path(GetParam().root) / "etc/debian_version"))
            << "no Debian 11 root in " << GetParam().root << ": scripts/test makes it";
        fs::copy_file(fs::path(ZORV_KIT_FOLDER) / GetParam().program, card / GetParam().program);
    }

    // Runs a command in the Debian 11 root, in its root folder, with the card at /card.
    ChildProcess startInRoot(std::vector<std::string> command, const Environment& environment,
                             const std::optional<std::string>& standardError = std::nullopt)
    {
        command.insert(command.begin(), {GetParam().root, card.path().string()});
        std::string starter = ZORV_IN_DEBIAN_ROOT;
        if (GetParam().qemu != nullptr) {
            command.insert(command.begin(), {GetParam().qemu, starter});
            starter = ZORV_QEMU_NAMESPACE;
        }
        return ChildProcess(starter, command, elsewhere.path().string(), environment, std::nullopt,
                            standardError);
    }

    // Starts the card's program, from the root's root folder.
    ChildProcess start(const Environment& environment,
                       const std::optional<std::string>& standardError = std::nullopt)
    {
        return startInRoot({programOnCard()}, environment, standardError);
    }

    [[nodiscard]] std::string programOnCard() const
    {
        return std::string("/card/") + GetParam().program;
    }

    TempFolder card;
    TempFolder elsewhere;
};

MATCHER(IsATagFile, "")
{
    return arg.size() == 28 &&
           testing::Value(arg, testing::MatchesRegex("\\[date\\] [0-9/]{10} [0-9:]{8}\r\n"));
}

TEST_P(OnDebian11, WritesTheTagFileBesideItselfWithoutADisplayAndEndsWithZero)
{
    ChildProcess program = start({{"DISPLAY", std::nullopt}});
    EXPECT_EQ(program.waitForExit(20s), 0);
    EXPECT_THAT(fileContent(card / "tag.txt").value_or(""), IsATagFile());
}

TEST_P(OnDebian11, OnAReadOnlyCardSaysSoOnStandardErrorAndEndsWithOne)
{
    const TempFolder output;
    const ReadOnlyMount readOnly(card.path());
    ChildProcess program = start({{"DISPLAY", std::nullopt}}, (output / "stderr").string());
    EXPECT_EQ(program.waitForExit(20s), 1);
    EXPECT_EQ(fileContent(output / "stderr"),
              "zorv key cam tag file generator\ntag file save error!\n");
    EXPECT_FALSE(fs::exists(card / "tag.txt"));
}

// Desktops mount a FAT card without execute permission: the program is then started through the
// dynamic loader, and the file must land beside the program, not beside the loader.
TEST_P(OnDebian11, StartedThroughTheDynamicLoaderWritesBesideTheProgramOnly)
{
    ChildProcess program =
        startInRoot({GetParam().loader, programOnCard()}, {{"DISPLAY", std::nullopt}});
    EXPECT_EQ(program.waitForExit(20s), 0);
    EXPECT_THAT(fileContent(card / "tag.txt").value_or(""), IsATagFile());
    std::vector<fs::path> strays;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(GetParam().root)) {
        if (entry.path().filename() == "tag.txt") {
            strays.push_back(entry.path());
        }
    }
    EXPECT_THAT(strays, testing::IsEmpty()) << "written beside the loader";
    for (const fs::path& stray : strays) {
        fs::remove(stray); // the root is shared by every run
    }
}

// The window at the usual scale and at a desktop's 200%, read by OCR, and closed.
TEST_P(OnDebian11, ShowsTheWindowThatReadsRightAtEachScaleAndEndsWithZeroWhenClosed)
{
    const VirtualDisplay server;
    XClient client(server.name());
    struct Scale {
        const char* resources;
        int width;
        int height;
    };
    for (const Scale scale :
         {Scale{"Xft.dpi:\t96\n", 242, 93}, Scale{"Xft.dpi:\t192\n", 484, 186}}) {
        SCOPED_TRACE(scale.resources);
        client.setResources(scale.resources);
        ChildProcess program = start({{"DISPLAY", server.name()}});
        std::optional<std::string> tagFileWhenShown;
        const std::optional<Window> window = client.waitForMappedWindow(
            "zorv", [&] { tagFileWhenShown = fileContent(card / "tag.txt"); });
        ASSERT_TRUE(window) << "no window was shown";

        const testing_x::WindowPicture picture = client.paintedPicture(*window, menuColour);
        EXPECT_EQ(picture.width(), scale.width);
        EXPECT_EQ(picture.height(), scale.height);
        EXPECT_THAT(testing_ocr::readLines(picture),
                    testing_ocr::statusLines(true, tagFileWhenShown.value_or("")));

        client.sendDeleteWindow(*window);
        EXPECT_EQ(program.waitForExit(10s), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, OnDebian11,
                         testing::Values(Computer{"amd64", "zorv-linux", ZORV_DEBIAN11_ROOT,
                                                  "/lib64/ld-linux-x86-64.so.2", nullptr},
                                         Computer{"arm64", "zorv-linux-arm64",
                                                  ZORV_DEBIAN11_ARM64_ROOT,
                                                  "/lib/ld-linux-aarch64.so.1", ZORV_QEMU_AARCH64}),
                         [](const testing::TestParamInfo<Computer>& param) {
                             return std::string(param.param.architecture);
                         });

} // namespace
