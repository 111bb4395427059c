// The built program with its window on a real X server (Xvfb), looked at as a user would.
#include "support/files.h"
#include "support/processes.h"
#include "support/x_client.h"

#include <memory>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::fileContent;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::VirtualDisplay;
using testing_x::Band;
using testing_x::WindowPicture;
using testing_x::XClient;

constexpr unsigned long menuColour = 0xF0F0F0; // RGB(240, 240, 240)

class ProgramWindow : public testing::Test {
  protected:
    void SetUp() override
    {
        fs::copy_file(ZORV_EXECUTABLE, card / "zorv");
        client = std::make_unique<XClient>(server.name());
    }

    ChildProcess start()
    {
        return ChildProcess((card / "zorv").string(), {"ignored-argument"},
                            elsewhere.path().string(), {{"DISPLAY", server.name()}});
    }

    // Waits for the window to be shown, and reads the tag file at that moment.
    std::optional<Window> waitForWindow()
    {
        return client->waitForMappedWindow(
            "zorv", [this] { tagFileWhenShown = fileContent(card / "tag.txt"); });
    }

    VirtualDisplay server;
    TempFolder card;
    TempFolder elsewhere;
    std::unique_ptr<XClient> client;
    std::optional<std::string> tagFileWhenShown;
};

TEST_F(ProgramWindow, ShowsTheWrittenLineOverTheMenuColourAndEndsWithZeroWhenClosed)
{
    ChildProcess program = start();
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window was shown";

    // The file step ends before the window first shows.
    ASSERT_TRUE(tagFileWhenShown);
    EXPECT_EQ(tagFileWhenShown->size(), 28U);

    EXPECT_EQ(client->property(*window, "_NET_WM_NAME"), "zorv");
    XClassHint classHint{};
    ASSERT_TRUE(XGetClassHint(client->display(), *window, &classHint));
    EXPECT_STREQ(classHint.res_class, "zorvAppClass");
    XFree(classHint.res_name);
    XFree(classHint.res_class);

    const WindowPicture picture = client->paintedPicture(*window, menuColour);
    picture.saveAsPpm(fs::read_symlink("/proc/self/exe").parent_path() / "window.ppm");
    EXPECT_EQ(picture.width(), 242); // 250 by 120 with the standard frame
    EXPECT_EQ(picture.height(), 93);
    EXPECT_EQ(picture.at(picture.width() - 5, picture.height() - 5), menuColour);
    for (const Band band : {Band{10, 25}, Band{30, 45}, Band{45, 60}}) {
        EXPECT_TRUE(picture.hasInk(band, menuColour)) << "nothing drawn at y " << band.top;
    }
    // The points are the top left of the text: nothing above the first line or between lines.
    for (const Band band : {Band{0, 10}, Band{25, 30}, Band{60, 93}}) {
        EXPECT_FALSE(picture.hasInk(band, menuColour))
            << "drawn between y " << band.top << " and " << band.bottom;
    }

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

TEST_F(ProgramWindow, ShowsTheErrorLineAfterAReadOnlyTagFileAndEndsWithZeroWhenClosed)
{
    testing_files::writeFileContent(card / "tag.txt", "kept\r\n");
    chmod((card / "tag.txt").c_str(), 0444);
    ChildProcess program = start();
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window was shown";

    const WindowPicture picture = client->paintedPicture(*window, menuColour);
    for (const Band band : {Band{10, 25}, Band{30, 45}}) {
        EXPECT_TRUE(picture.hasInk(band, menuColour)) << "nothing drawn at y " << band.top;
    }
    EXPECT_FALSE(picture.hasInk({45, 93}, menuColour));

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_EQ(fileContent(card / "tag.txt"), "kept\r\n");
}

TEST_F(ProgramWindow, RunsCleanUnderMemcheckUntilClosed)
{
    const fs::path log = elsewhere / "memcheck.log";
    ChildProcess program("/usr/bin/valgrind",
                         {"--error-exitcode=99", "--leak-check=full",
                          "--errors-for-leak-kinds=definite", "--log-file=" + log.string(),
                          (card / "zorv").string()},
                         elsewhere.path().string(), {{"DISPLAY", server.name()}});
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window was shown";
    client->paintedPicture(*window, menuColour);

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(60s), 0) << fileContent(log).value_or("");
}

TEST_F(ProgramWindow, EndsWithZeroWhenTheServerGoesAway)
{
    ChildProcess program = start();
    ASSERT_TRUE(waitForWindow());
    client.reset();

    server.stop();

    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
