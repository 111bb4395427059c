// The built program with its window on a real X server (Xvfb), looked at as a user would.
#include "support/files.h"
#include "support/ocr.h"
#include "support/processes.h"
#include "support/window_manager.h"
#include "support/x_client.h"

#include <array>
#include <gmock/gmock.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::fileContent;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::Environment;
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

    ChildProcess start(Environment environment = {})
    {
        environment.emplace_back("DISPLAY", server.name());
        return ChildProcess((card / "zorv").string(), {"ignored-argument"},
                            elsewhere.path().string(), environment);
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
    // Desktops name the window by its class: the program's name, not its Win32 class name.
    XClassHint classHint{};
    ASSERT_TRUE(XGetClassHint(client->display(), *window, &classHint));
    EXPECT_STREQ(classHint.res_name, "zorv");
    EXPECT_STREQ(classHint.res_class, "zorv");
    XFree(classHint.res_name);
    XFree(classHint.res_class);

    const WindowPicture picture = client->paintedPicture(*window, menuColour);
    picture.saveAsPpm(fs::read_symlink("/proc/self/exe").parent_path() / "window.ppm");
    EXPECT_EQ(picture.width(), 242); // 250 by 120 with the standard frame
    EXPECT_EQ(picture.height(), 93);
    EXPECT_EQ(picture.at(picture.width() - 5, picture.height() - 5), menuColour);
    // The points are the top left of the text's cells, 16 pixels high in the default font: ink in
    // each cell, and nothing above the first line or between the cells, whatever the face of the
    // desktop's sans-serif (DejaVu Sans, Noto Sans).
    for (const Band band : {Band{10, 26}, Band{30, 46}, Band{45, 61}}) {
        EXPECT_TRUE(picture.hasInk(band, menuColour)) << "nothing drawn at y " << band.top;
    }
    for (const Band band : {Band{0, 10}, Band{26, 30}, Band{61, 93}}) {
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
    for (const Band band : {Band{10, 26}, Band{30, 46}}) {
        EXPECT_TRUE(picture.hasInk(band, menuColour)) << "nothing drawn at y " << band.top;
    }
    EXPECT_FALSE(picture.hasInk({46, 93}, menuColour));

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

// Under GNOME's window manager in its X11 mode, which most Linux desktops run: the window is
// framed, its client area is what it is on a bare server, and alt+F4 closes it; after a saved and
// after a failed tag file.
class UnderAWindowManager : public ProgramWindow, public testing::WithParamInterface<bool> {
  protected:
    testing_x::WindowManager manager{server.name()};
};

TEST_P(UnderAWindowManager, IsFramedShowsTheSameLinesAndEndsWithZeroOnAltF4)
{
    const bool saved = GetParam();
    if (!saved) {
        testing_files::writeFileContent(card / "tag.txt", "kept\r\n");
        chmod((card / "tag.txt").c_str(), 0444);
    }
    ChildProcess program = start();
    const auto framed = client->waitForFramedWindow("zorv");
    ASSERT_TRUE(framed) << "no window was framed";
    const auto [window, frame] = *framed;
    ASSERT_TRUE(client->waitUntil([&] { return client->viewable(window); }, 10s));

    const WindowPicture picture = client->paintedPicture(window, menuColour);
    EXPECT_EQ(picture.width(), 242);
    EXPECT_EQ(picture.height(), 93);
    const XRectangle inner = client->geometry(window);
    const XRectangle outer = client->geometry(frame);
    EXPECT_GT(outer.height, inner.height) << "no frame around the window";
    EXPECT_THAT(testing_ocr::readLines(picture),
                testing_ocr::statusLines(saved, fileContent(card / "tag.txt").value_or("")));

    manager.pressKeys(server.name(), "alt+F4");
    EXPECT_EQ(program.waitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramWindow, UnderAWindowManager, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "AfterASavedFile"
                                                            : "AfterAFailedFile");
                         });

// The desktop's scale, as GNOME and KDE set it: Xft.dpi in the server's resources, 144 at 150%
// and 192 at 200%. The window shows as Windows shows a program that declares no DPI awareness:
// all that the program asks for in pixels is Xft.dpi / 96 times as large. A value that makes no
// sense changes nothing.
struct DesktopScale {
    const char* name;
    const char* resources;
    int width; // of the client area
    int height;
    std::array<int, 3> lineTops; // where the cells of the three lines start
    int cellHeight;              // of the default font at that size
};

void PrintTo(const DesktopScale& scale, std::ostream* out)
{
    *out << scale.name;
}

class ScaledDesktop : public ProgramWindow, public testing::WithParamInterface<DesktopScale> {};

TEST_P(ScaledDesktop, ShowsTheWholeWindowAtTheDesktopsScale)
{
    const DesktopScale& scale = GetParam();
    client->setResources(scale.resources);
    ASSERT_EQ(client->property(DefaultRootWindow(client->display()), "RESOURCE_MANAGER"),
              scale.resources);
    ChildProcess program = start();
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window was shown";

    const WindowPicture picture = client->paintedPicture(*window, menuColour);
    EXPECT_EQ(picture.width(), scale.width);
    EXPECT_EQ(picture.height(), scale.height);
    const auto [first, second, third] = scale.lineTops;
    for (const int top : scale.lineTops) {
        EXPECT_TRUE(picture.hasInk({top, top + scale.cellHeight}, menuColour))
            << "nothing drawn at y " << top;
    }
    for (const Band band : {Band{0, first}, Band{first + scale.cellHeight, second},
                            Band{third + scale.cellHeight, scale.height}}) {
        EXPECT_FALSE(picture.hasInk(band, menuColour))
            << "drawn between y " << band.top << " and " << band.bottom;
    }
    EXPECT_THAT(testing_ocr::readLines(picture),
                testing_ocr::statusLines(true, tagFileWhenShown.value_or("")));

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

constexpr DesktopScale unscaled(const char* name, const char* resources)
{
    return {name, resources, 242, 93, {10, 30, 45}, 16};
}

INSTANTIATE_TEST_SUITE_P(
    ProgramWindow, ScaledDesktop,
    testing::Values(unscaled("At96", "Xft.dpi:\t96\n"),
                    DesktopScale{"At144", "Xft.dpi:\t144\n", 363, 140, {15, 45, 68}, 24},
                    DesktopScale{"At192", "Xft.dpi:\t192\n", 484, 186, {20, 60, 90}, 32},
                    DesktopScale{"At192AmongOtherResources",
                                 "Xcursor.size:\t48\nXft.antialias:\t1\n*dpi:\t96\n"
                                 "Xft.dpi:\t192\n",
                                 484,
                                 186,
                                 {20, 60, 90},
                                 32},
                    unscaled("NotANumber", "Xft.dpi:\tlarge\n"),
                    unscaled("ANumberWithMore", "Xft.dpi:\t144 dots\n"),
                    unscaled("Zero", "Xft.dpi:\t0\n"), unscaled("Negative", "Xft.dpi:\t-192\n"),
                    unscaled("BelowTheLeast", "Xft.dpi:\t47\n"),
                    unscaled("AboveTheMost", "Xft.dpi:\t481\n"), unscaled("Empty", "Xft.dpi:\n")),
    [](const testing::TestParamInfo<DesktopScale>& param) {
        return std::string(param.param.name);
    });

// A Japanese or Chinese desktop whose only CJK font has no Latin letters (Debian's Droid Sans
// Fallback, which comes with ImageMagick): fontconfig ranks it first for sans-serif in those
// languages. The font is given through a fontconfig file of the test's own, so that nothing else
// on the machine sees it, and the file hides the machine's own CJK fonts (Noto's, Debian's
// fonts-noto-cjk), which would otherwise come first.
struct Desktop {
    const char* name;
    const char* language;
    bool saved;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

class LatinlessFontDesktop : public ProgramWindow, public testing::WithParamInterface<Desktop> {
  protected:
    void SetUp() override
    {
        ProgramWindow::SetUp();
        testing_files::writeFileContent(fontconfig / "fonts.conf",
                                        "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                        "  <include>/etc/fonts/fonts.conf</include>\n"
                                        "  <selectfont><rejectfont><glob>/usr/share/fonts/*CJK*"
                                        "</glob></rejectfont></selectfont>\n"
                                        "  <dir>" ZORV_LATINLESS_FONT_FOLDER "</dir>\n"
                                        "  <cachedir>" +
                                            fontconfig.path().string() +
                                            "</cachedir>\n</fontconfig>\n");
    }

    [[nodiscard]] Environment desktopEnvironment() const
    {
        return {{"LANG", GetParam().language},
                {"LC_ALL", std::nullopt},
                {"FONTCONFIG_FILE", (fontconfig / "fonts.conf").string()}};
    }

    // The family that fontconfig ranks first for sans-serif on this desktop.
    [[nodiscard]] std::string firstSansSerif() const
    {
        const fs::path answer = fontconfig / "fc-match.txt";
        ChildProcess match("/usr/bin/fc-match", {"-f", "%{family}", "sans-serif"},
                           elsewhere.path().string(), desktopEnvironment(), answer.string());
        match.waitForExit(10s);
        return fileContent(answer).value_or("");
    }

    TempFolder fontconfig;
};

TEST_P(LatinlessFontDesktop, ShowsEveryLineInLettersThatCanBeRead)
{
    ASSERT_EQ(firstSansSerif(), "Droid Sans Fallback") << "the desktop is not as it should be";
    if (!GetParam().saved) {
        testing_files::writeFileContent(card / "tag.txt", "kept\r\n");
        chmod((card / "tag.txt").c_str(), 0444);
    }
    ChildProcess program = start(desktopEnvironment());
    const std::optional<Window> window = waitForWindow();
    ASSERT_TRUE(window) << "no window was shown";

    const WindowPicture picture = client->paintedPicture(*window, menuColour);
    // The lines keep their places: nothing above the first, a gap between the first two, and
    // nothing below the last line's cell of the default font (16 pixels here).
    const int bottom = GetParam().saved ? 45 + 16 : 30 + 16;
    for (const Band band : {Band{0, 10}, Band{27, 30}, Band{bottom, 93}}) {
        EXPECT_FALSE(picture.hasInk(band, menuColour))
            << "drawn between y " << band.top << " and " << band.bottom;
    }
    EXPECT_THAT(testing_ocr::readLines(picture),
                testing_ocr::statusLines(GetParam().saved, tagFileWhenShown.value_or("")));

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

INSTANTIATE_TEST_SUITE_P(ProgramWindow, LatinlessFontDesktop,
                         testing::Values(Desktop{"JapaneseSaved", "ja_JP.UTF-8", true},
                                         Desktop{"JapaneseFailed", "ja_JP.UTF-8", false},
                                         Desktop{"ChineseSaved", "zh_CN.UTF-8", true},
                                         Desktop{"ChineseFailed", "zh_CN.UTF-8", false}),
                         [](const testing::TestParamInfo<Desktop>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
