// The release zorv.exe, the very file that goes on the card, under 32-bit Wine on an X server of
// the test's own. This kernel cannot run 32-bit code: Wine's 32-bit side runs through qemu-user,
// in a namespace of its own (scripts/run-with-qemu).
#include "support/card_image.h"
#include "support/files.h"
#include "support/local_time.h"
#include "support/locales.h"
#include "support/ocr.h"
#include "support/processes.h"
#include "support/window_manager.h"
#include "support/x_client.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_clock::localTimeNow;
using testing_files::CardImage;
using testing_files::fileContent;
using testing_files::ReadOnlyMount;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::Environment;
using testing_processes::VirtualDisplay;
using testing_x::XClient;

constexpr const char* wineLoader = "/usr/lib/wine/wine"; // the 32-bit one
constexpr unsigned long wineMenuColour = 0xFFFFFF;       // Wine's menu colour is white

// Runs a command in a namespace of its own in which 32-bit programs run through qemu-user.
ChildProcess runI386(const std::vector<std::string>& command, const std::string& workingFolder,
                     const Environment& environment,
                     const std::optional<std::string>& standardOutput = std::nullopt,
                     const std::optional<std::string>& standardError = std::nullopt)
{
    std::vector<std::string> arguments{ZORV_QEMU_I386};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return ChildProcess(ZORV_QEMU_NAMESPACE, arguments, workingFolder, environment, standardOutput,
                        standardError);
}

// Runs a command of the 32-bit Wine loader.
ChildProcess wine(const std::vector<std::string>& arguments, const std::string& workingFolder,
                  const Environment& environment,
                  const std::optional<std::string>& standardOutput = std::nullopt,
                  const std::optional<std::string>& standardError = std::nullopt)
{
    std::vector<std::string> command{wineLoader};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runI386(command, workingFolder, environment, standardOutput, standardError);
}

// Wine's Z: drive is the root of the file system.
std::string windowsPath(const fs::path& path)
{
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// A throw-away 32-bit Wine prefix, with its Wine server, for programs of one locale: a prefix holds
// one locale's regional settings, and each Wine process of another locale that starts in it (a
// service that Wine starts on demand, say) writes its own over them.
class WinePrefix {
  public:
    WinePrefix(std::string language, const fs::path& locales)
        : language_(std::move(language)), locales_(locales)
    {
    }
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;
    ~WinePrefix() { stopServer(); }

    // Starts the Wine server and makes the prefix: a new prefix takes a while.
    void boot(const std::string& display)
    {
        display_ = display;
        startServer();
        ChildProcess boot = wine({"wineboot", "--init"}, "/", environment());
        ASSERT_EQ(boot.waitForExit(300s), 0) << "wineboot failed";
        // Wine's own fonts, in the folder where Windows keeps its fonts. Through qemu-user this
        // Wine forms the path of its own fonts folder without its root and finds none of them;
        // every face would be drawn in a fontconfig stand-in instead, the System font and Tahoma
        // among them.
        const fs::path fonts = folder_ / "drive_c" / "windows" / "Fonts";
        for (const fs::directory_entry& font : fs::directory_iterator("/usr/share/wine/fonts")) {
            fs::copy_file(font.path(), fonts / font.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }

    // Sets the display's DPI in the prefix's registry, as the display settings do, and starts a
    // new Wine session: each Wine process reads it once, and the Wine server keeps it.
    void setDpi(unsigned dpi)
    {
        std::ostringstream registry;
        registry << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"
                 << "\"LogPixels\"=dword:" << std::hex << std::setw(8) << std::setfill('0') << dpi
                 << "\r\n";
        const fs::path file = folder_ / "dpi.reg";
        testing_files::writeFileContent(file, registry.str());
        ChildProcess regedit = wine({"regedit", "/S", windowsPath(file)}, "/", environment());
        ASSERT_EQ(regedit.waitForExit(120s), 0) << "regedit failed";
        stopServer();
        startServer();
    }

    [[nodiscard]] Environment environment() const
    {
        return {{"WINEPREFIX", folder_.path().string()},
                {"WINEARCH", "win32"},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="}, // no offer to install Mono or Gecko
                {"DISPLAY", display_},
                {"LANG", language_},
                {"LC_ALL", std::nullopt},
                {"LOCPATH", locales_.string()}};
    }

  private:
    // The Wine server opens the files for its programs. Started here, natively, it sees the mounts
    // that the cases make after the programs' namespaces would have been copied.
    void startServer() const
    {
        ChildProcess wineServer("/usr/lib/wine/wineserver", {"--persistent"}, "/", environment());
        ASSERT_EQ(wineServer.waitForExit(30s), 0) << "the Wine server did not start";
    }

    void stopServer() const
    {
        ChildProcess stop("/usr/lib/wine/wineserver", {"--kill"}, "/", environment());
        stop.waitForExit(30s);
        ChildProcess gone("/usr/lib/wine/wineserver", {"--wait"}, "/", environment());
        gone.waitForExit(30s);
    }

    std::string language_;
    fs::path locales_;
    std::string display_;
    TempFolder folder_;
};

// One X server and one Wine prefix for every case. A second X server runs GNOME's window manager,
// for the cases that need one.
class WineSession : public testing::Environment {
  public:
    void SetUp() override
    {
        server.emplace();
        desktop.emplace();
        windowManager.emplace(desktop->name());
        testing_locales::buildLocales(locales.path(), {{"fi_FI", "fi_FI.UTF-8"}});
        prefix.emplace("C.UTF-8", locales.path());
        prefix->boot(server->name());
    }

    void TearDown() override { prefix.reset(); }

    std::optional<VirtualDisplay> server; // from SetUp to the end
    std::optional<VirtualDisplay> desktop;
    std::optional<testing_x::WindowManager> windowManager;
    TempFolder locales;
    std::optional<WinePrefix> prefix;
};

auto* const session = static_cast<WineSession*>(testing::AddGlobalTestEnvironment(new WineSession));

class UnderWine : public testing::Test {
  protected:
    static Environment wineEnvironment() { return session->prefix->environment(); }

    void SetUp() override { client = std::make_unique<XClient>(session->server->name()); }

    // The release zorv.exe, copied onto the card.
    [[nodiscard]] fs::path installOn(const fs::path& folder) const
    {
        fs::copy_file(ZORV_RELEASE_EXECUTABLE, folder / "zorv.exe");
        return folder / "zorv.exe";
    }

    ChildProcess start(const fs::path& program, const Environment& environment)
    {
        return wine({program.string(), "ignored-argument"}, elsewhere.path().string(), environment);
    }

    // Waits for the window to be shown, and reads the tag file at that moment.
    std::optional<Window> waitForWindow(const fs::path& tagFile)
    {
        return client->waitForMappedWindow("zorv",
                                           [&] { tagFileWhenShown = fileContent(tagFile); });
    }

    TempFolder card;
    TempFolder elsewhere;
    std::unique_ptr<XClient> client;
    std::optional<std::string> tagFileWhenShown;
};

TEST_F(UnderWine, WritesTheTagFileBesideItselfShowsTheWindowAndEndsWithZeroWhenClosed)
{
    const std::string before = localTimeNow();
    ChildProcess program = start(installOn(card.path()), wineEnvironment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    const std::string after = localTimeNow();
    ASSERT_TRUE(window) << "no window titled zorv";

    ASSERT_TRUE(tagFileWhenShown);
    ASSERT_EQ(tagFileWhenShown->size(), 28U) << *tagFileWhenShown;
    EXPECT_EQ(tagFileWhenShown->substr(0, 7), "[date] ");
    EXPECT_EQ(tagFileWhenShown->substr(26), "\r\n");
    EXPECT_LE(before, tagFileWhenShown->substr(7, 19));
    EXPECT_GE(after, tagFileWhenShown->substr(7, 19));
    EXPECT_FALSE(fs::exists(elsewhere / "tag.txt"));

    const auto picture = client->paintedPicture(*window, wineMenuColour);
    EXPECT_TRUE(picture.hasInk({50, 60}, wineMenuColour)) << "the third line is missing";

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

TEST_F(UnderWine, OnAReadOnlyMediumWritesNothingShowsTheErrorLineAndEndsWithZero)
{
    const fs::path program = installOn(card.path());
    const ReadOnlyMount readOnly(card.path());
    ChildProcess running = start(program, wineEnvironment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";

    const auto picture = client->paintedPicture(*window, wineMenuColour);
    EXPECT_TRUE(picture.hasInk({30, 45}, wineMenuColour));
    EXPECT_FALSE(picture.hasInk({50, 93}, wineMenuColour)) << "a third line is shown";

    client->sendDeleteWindow(*window);
    EXPECT_EQ(running.waitForExit(30s), 0);
    EXPECT_FALSE(fs::exists(card / "tag.txt"));
}

// In a prefix of its own, booted in Finnish: in the shared one, a process that Wine starts
// meanwhile in the session's locale could put that locale's settings back before zorv.exe reads
// them.
TEST_F(UnderWine, TakesTheTimeSeparatorFromTheRegionalSettings)
{
    ASSERT_TRUE(fs::exists(session->locales / "fi_FI.UTF-8" / "LC_TIME")) << "localedef failed";
    WinePrefix finnish("fi_FI.UTF-8", session->locales.path());
    finnish.boot(session->server->name());
    ChildProcess program = start(installOn(card.path()), finnish.environment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";
    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);

    const std::string content = tagFileWhenShown.value_or("");
    ASSERT_EQ(content.size(), 28U) << content;
    EXPECT_EQ(content.substr(20, 1), "."); // "[date] 2025/01/07 09.05.03"
    EXPECT_EQ(content.substr(23, 1), ".");
}

TEST_F(UnderWine, StartedMinimizedOpensMinimizedWithTheFileWritten)
{
    // As a shortcut set to "minimized" starts it: STARTF_USESHOWWINDOW with a minimized state.
    ChildProcess program = wine({"start", "/min", "/wait", "/unix", installOn(card.path())},
                                elsewhere.path().string(), wineEnvironment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";

    EXPECT_EQ(tagFileWhenShown.value_or("").size(), 28U);
    XWMHints* hints = XGetWMHints(client->display(), *window);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->initial_state, IconicState);
    XFree(hints);

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

TEST_F(UnderWine, StopsWithAnErrorMessageBoxWhenTheClockIsBeyondTheYear9999)
{
    // The clock at 10000-01-03 03:04:05 UTC, for Wine's 32-bit side only.
    ChildProcess program =
        runI386({"/usr/bin/env", "LD_PRELOAD=" ZORV_FIXED_CLOCK_I386,
                 "FIXED_CLOCK_SECONDS=253402484645", wineLoader, installOn(card.path())},
                elsewhere.path().string(), wineEnvironment());
    // The main window stays hidden: the window shown is the message box, captioned "zorv".
    const std::optional<Window> messageBox = client->waitForMappedWindow("zorv", [] {});
    ASSERT_TRUE(messageBox) << "no message box";
    EXPECT_NE(testing_x::WindowPicture(client->display(), *messageBox).width(), 242)
        << "the main window was shown";

    client->sendDeleteWindow(*messageBox);
    EXPECT_EQ(program.waitForExit(30s), 1);
    EXPECT_FALSE(fs::exists(card / "tag.txt"));
}

TEST_F(UnderWine, WhatItShowsAsCreatedIsOnTheCardWhenThePowerIsCutRightAfter)
{
    const CardImage medium;
    ChildProcess program = start(installOn(medium.path()), wineEnvironment());
    const std::optional<Window> window = waitForWindow(medium / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";
    // A file written without a flush, which the power cut must take away.
    testing_files::writeFileContent(medium / "control.txt", "never flushed\r\n");
    const auto afterPowerCut = medium.afterPowerCut();
    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);

    ASSERT_EQ(tagFileWhenShown.value_or("").size(), 28U);
    EXPECT_FALSE(fs::exists(*afterPowerCut / "control.txt")) << "the copy cannot tell";
    EXPECT_EQ(fileContent(*afterPowerCut / "tag.txt"), tagFileWhenShown);
}

// Started by another program (tests/windows/launcher.cpp) with a start-up show state, and ended
// by it from outside: what that program sees of the window and of the exit code.
struct Launch {
    const char* name;
    const char* show;
    const char* end;
    std::map<std::string, std::string> report; // what the launcher must say, "name=value"
    bool windowShown;
};

void PrintTo(const Launch& launch, std::ostream* out)
{
    *out << launch.name;
}

class LaunchedByAnotherProgram : public UnderWine, public testing::WithParamInterface<Launch> {};

std::map<std::string, std::string> reportOf(const std::string& text)
{
    std::map<std::string, std::string> report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            report[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return report;
}

TEST_P(LaunchedByAnotherProgram, ShowsAsAskedWritesTheFileAndEndsAsToldFromOutside)
{
    const Launch& launch = GetParam();
    const fs::path program = installOn(card.path());
    fs::copy_file(ZORV_LAUNCHER_EXECUTABLE, elsewhere / "launcher.exe");
    const fs::path output = elsewhere / "report.txt";
    ChildProcess launcher = wine({"launcher.exe", launch.show, launch.end, windowsPath(program)},
                                 elsewhere.path().string(), wineEnvironment(), output.string());

    const std::optional<Window> window = client->waitForMappedWindow(
        "zorv", [] {}, 120s, [&] { return launcher.running(); });
    EXPECT_EQ(launcher.waitForExit(120s), 0);
    EXPECT_EQ(window.has_value(), launch.windowShown);

    const std::map<std::string, std::string> report = reportOf(fileContent(output).value_or(""));
    for (const auto& [name, value] : launch.report) {
        EXPECT_EQ(report.count(name) != 0 ? report.at(name) : "(not said)", value) << name;
    }
    EXPECT_EQ(fileContent(card / "tag.txt").value_or("").size(), 28U);
}

TEST_F(UnderWine, SaysWhatItIsInItsVersionResource)
{
    const fs::path program = installOn(card.path());
    fs::copy_file(ZORV_VERSION_READER_EXECUTABLE, elsewhere / "version_reader.exe");
    const fs::path output = elsewhere / "report.txt";
    ChildProcess reader = wine({"version_reader.exe", windowsPath(program)},
                               elsewhere.path().string(), wineEnvironment(), output.string());
    EXPECT_EQ(reader.waitForExit(120s), 0);

    EXPECT_EQ(reportOf(fileContent(output).value_or("")),
              (std::map<std::string, std::string>{
                  {"FILEVERSION", ZORV_VERSION ".0"},
                  {"PRODUCTVERSION", ZORV_VERSION ".0"},
                  {"Translation", "040904E4"}, // U.S. English, Windows-1252
                  {"FileDescription", "zorv key cam tag file generator"},
                  {"FileVersion", ZORV_VERSION},
                  {"InternalName", "zorv.exe"},
                  {"OriginalFilename", "zorv.exe"},
                  {"ProductName", "zorv"},
                  {"ProductVersion", ZORV_VERSION}}));
}

// The icon that Explorer shows for zorv.exe on the card: one group of four sizes, each of which
// Windows finds for the size asked. (The window keeps the system's application icon.)
TEST_F(UnderWine, ShowsItsIconAsExplorerReadsIt)
{
    const fs::path program = installOn(card.path());
    fs::copy_file(ZORV_ICON_READER_EXECUTABLE, elsewhere / "icon_reader.exe");
    const fs::path output = elsewhere / "report.txt";
    ChildProcess reader = wine({"icon_reader.exe", windowsPath(program)}, elsewhere.path().string(),
                               wineEnvironment(), output.string());
    EXPECT_EQ(reader.waitForExit(120s), 0);

    EXPECT_EQ(
        reportOf(fileContent(output).value_or("")),
        (std::map<std::string, std::string>{{"group", "#1"},
                                            {"images", "16x16x32,32x32x32,48x48x32,256x256x32"},
                                            {"extracted", "1"},
                                            {"shown16", "16x16"},
                                            {"shown32", "32x32"},
                                            {"shown48", "48x48"},
                                            {"shown256", "256x256"}}));
}

// The display's scale. At 96 dpi the window is 1.2.0's, pixel for pixel; at any other DPI it is the
// same window scaled by DPI / 96: its client area, its lines at the same places scaled, and its
// text as tall and as wide in proportion. The clock is fixed, so that the window shows the same
// line every time.
constexpr const char* fixedMomentSeconds = "1736240703"; // 2025-01-07 09:05:03 UTC
constexpr const char* fixedMomentTagFile = "[date] 2025/01/07 09:05:03\r\n";

// 1.2.0's window at 96 dpi, at the fixed moment, captured as this test captures it.
const testing_x::WindowPicture& windowOf1_2_0At96Dpi()
{
    static const testing_x::WindowPicture picture{fs::path(ZORV_WINDOW_AT_96_DPI)};
    return picture;
}

int scaledTo(int pixels, unsigned dpi)
{
    return (pixels * static_cast<int>(dpi) + 48) / 96;
}

// A saved run's three lines at the DPI, read back exactly: each line's ink inside the client area,
// in the band of its cell (16 pixels at 96 dpi) at its place scaled, and nothing above or below
// them; the heading as tall and as wide as 1.2.0's at 96 dpi, scaled. Within 15%: two faces are
// never alike, and at 120 dpi Wine draws Tahoma's bitmaps for 16 pixels, 13% narrower than its
// outlines. A window that kept its font at 96 dpi falls short by 20% at 120 dpi.
void expectLinesAtScale(const testing_x::WindowPicture& picture, unsigned dpi)
{
    // Enlarged for tesseract as text at 96 dpi is, three times, divided by the scale.
    const int enlargement = std::max(1, static_cast<int>((3 * 96 + dpi / 2) / dpi));
    EXPECT_THAT(testing_ocr::readLines(picture, enlargement),
                testing_ocr::statusLines(true, fixedMomentTagFile));

    const auto scaled = [dpi](int pixels) { return scaledTo(pixels, dpi); };
    const int cell = scaled(16);
    for (const int top : {10, 30, 45}) {
        const auto ink = picture.inkBounds({scaled(top), scaled(top) + cell}, wineMenuColour);
        ASSERT_TRUE(ink) << "no line at " << top << " at " << dpi << " dpi";
        EXPECT_GE(ink->left, scaled(10)) << top;
        EXPECT_LE(ink->left, scaled(12)) << top;
        EXPECT_LT(ink->right, picture.width() - 1) << "the line at " << top << " is cut off";
    }
    EXPECT_FALSE(picture.hasInk({0, scaled(10)}, wineMenuColour)) << "ink above the lines";
    EXPECT_FALSE(picture.hasInk({scaled(45) + cell, picture.height()}, wineMenuColour))
        << "ink below the lines";

    const auto heading = picture.inkBounds({scaled(10), scaled(30)}, wineMenuColour);
    const auto standard = windowOf1_2_0At96Dpi().inkBounds({10, 30}, wineMenuColour);
    ASSERT_TRUE(heading && standard);
    const double width = standard->width() * (dpi / 96.0);
    const double height = standard->height() * (dpi / 96.0);
    EXPECT_NEAR(heading->width(), width, width * 0.15)
        << "the heading's width at " << dpi << " dpi";
    EXPECT_NEAR(heading->height(), height, height * 0.15)
        << "the heading's height at " << dpi << " dpi";
}

struct DisplayDpi {
    unsigned dpi;
    int clientWidth;
    int clientHeight;
};

void PrintTo(const DisplayDpi& display, std::ostream* out)
{
    *out << display.dpi << " dpi";
}

class AtTheDisplaysScale : public UnderWine, public testing::WithParamInterface<DisplayDpi> {
  protected:
    void TearDown() override { session->prefix->setDpi(96); }
};

// The release zorv.exe with the clock at the fixed moment (Wine's 32-bit side only).
ChildProcess startAtTheFixedMoment(const fs::path& program, const fs::path& workingFolder,
                                   const Environment& environment)
{
    return runI386({"/usr/bin/env", "LD_PRELOAD=" ZORV_FIXED_CLOCK_I386,
                    std::string("FIXED_CLOCK_SECONDS=") + fixedMomentSeconds, "TZ=UTC", wineLoader,
                    program.string()},
                   workingFolder.string(), environment);
}

TEST_P(AtTheDisplaysScale, ShowsTheSameWindowScaledWithTheTextInProportion)
{
    const DisplayDpi& display = GetParam();
    session->prefix->setDpi(display.dpi);
    ChildProcess program =
        startAtTheFixedMoment(installOn(card.path()), elsewhere.path(), wineEnvironment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";
    EXPECT_EQ(tagFileWhenShown, fixedMomentTagFile);

    const auto picture = client->paintedPicture(*window, wineMenuColour);
    EXPECT_EQ(picture.width(), display.clientWidth);
    EXPECT_EQ(picture.height(), display.clientHeight);
    expectLinesAtScale(picture, display.dpi);
    if (display.dpi == 96) {
        EXPECT_TRUE(picture == windowOf1_2_0At96Dpi()) << "not 1.2.0's window";
    }

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(UnderWine, AtTheDisplaysScale,
                         testing::Values(DisplayDpi{96, 242, 93}, DisplayDpi{120, 303, 116},
                                         DisplayDpi{144, 363, 140}, DisplayDpi{192, 484, 186}),
                         [](const testing::TestParamInfo<DisplayDpi>& param) {
                             return "At" + std::to_string(param.param.dpi);
                         });

// Dragged to a display of twice the scale (WM_DPICHANGED, sent by tests/windows/dpi_changer.cpp,
// as Wine never sends it): the window takes the rectangle suggested and redraws its lines there.
TEST_F(UnderWine, TakesTheRectangleSuggestedForANewDpiAndRedrawsItsLinesAtThatScale)
{
    ChildProcess program =
        startAtTheFixedMoment(installOn(card.path()), elsewhere.path(), wineEnvironment());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";
    EXPECT_EQ(client->paintedPicture(*window, wineMenuColour), windowOf1_2_0At96Dpi());

    fs::copy_file(ZORV_DPI_CHANGER_EXECUTABLE, elsewhere / "dpi_changer.exe");
    const fs::path output = elsewhere / "report.txt";
    ChildProcess changer = wine({"dpi_changer.exe", "192"}, elsewhere.path().string(),
                                wineEnvironment(), output.string());
    EXPECT_EQ(changer.waitForExit(120s), 0);
    // The window's frame is Wine's at 96 dpi, 8 by 27, around the client area at 192 dpi.
    EXPECT_EQ(reportOf(fileContent(output).value_or("")),
              (std::map<std::string, std::string>{{"outer", "492x213"}}));
    const auto resized = [&] {
        const XRectangle area = client->geometry(*window);
        return area.width == 484 && area.height == 186;
    };
    ASSERT_TRUE(client->waitUntil(resized, 30s)) << "the client area is not 484 by 186";

    expectLinesAtScale(client->paintedPicture(*window, wineMenuColour), 192);

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

// Wine's loader reads zorv.exe's application manifest, resource 1, and its DPI settings, as
// Windows does when it starts the program.
TEST_F(UnderWine, ItsManifestIsReadWhenItStarts)
{
    Environment environment = wineEnvironment();
    environment.emplace_back("WINEDEBUG", "+actctx");
    const fs::path trace = elsewhere / "actctx.txt";
    ChildProcess program = wine({installOn(card.path()).string()}, elsewhere.path().string(),
                                environment, std::nullopt, trace.string());
    const std::optional<Window> window = waitForWindow(card / "tag.txt");
    ASSERT_TRUE(window) << "no window titled zorv";
    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(30s), 0);

    const std::string text = fileContent(trace).value_or("");
    const std::size_t loaded = text.find("looking for res #0001 in module");
    ASSERT_NE(loaded, std::string::npos) << "no manifest looked for";
    const std::size_t lineEnd = text.find('\n', loaded);
    EXPECT_NE(text.substr(loaded, lineEnd - loaded).find("zorv.exe"), std::string::npos);
    const std::string read = text.substr(lineEnd);
    EXPECT_NE(read.find("got L\"dpiAware\" L\"true/pm\""), std::string::npos) << read;
    EXPECT_NE(read.find("got L\"dpiAwareness\" L\"PerMonitorV2, PerMonitor\""), std::string::npos);
}

// Started as a shortcut set to "maximized" or "minimized" starts it, on a desktop with GNOME's
// window manager.
class UnderAWindowManager : public UnderWine {
  protected:
    void SetUp() override { client = std::make_unique<XClient>(session->desktop->name()); }

    ChildProcess startWith(const char* showOption)
    {
        Environment environment = wineEnvironment();
        environment.emplace_back("DISPLAY", session->desktop->name());
        return wine({"start", showOption, "/wait", "/unix", installOn(card.path())},
                    elsewhere.path().string(), environment);
    }
};

TEST_F(UnderAWindowManager, StartedMaximizedFillsTheWorkArea)
{
    ChildProcess program = startWith("/max");
    const auto framed = client->waitForFramedWindow("zorv", 60s);
    ASSERT_TRUE(framed) << "no window was framed";
    const auto [window, frame] = *framed;
    const Window root = DefaultRootWindow(client->display());
    const std::vector<long> workArea = client->numbers(root, "_NET_WORKAREA");
    ASSERT_GE(workArea.size(), 4U);
    const auto fills = [&] {
        const XRectangle outer = client->geometry(frame);
        return client->viewable(window) &&
               std::vector<long>{outer.x, outer.y, outer.width, outer.height} ==
                   std::vector<long>(workArea.begin(), workArea.begin() + 4);
    };
    EXPECT_TRUE(client->waitUntil(fills, 30s)) << "the frame is not the work area";
    EXPECT_EQ(fileContent(card / "tag.txt").value_or("").size(), 28U);

    client->sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

// The window is mapped asking to start iconic. Debian 12's mutter (43) shows every window that
// asks so in its normal state, a plain Xlib one as well; mutter 45 and later keep it iconic.
TEST_F(UnderAWindowManager, StartedMinimizedAsksToStartIconic)
{
    ChildProcess program = startWith("/min");
    const auto framed = client->waitForFramedWindow("zorv", 60s);
    ASSERT_TRUE(framed) << "no window was framed";
    const Window window = framed->first;
    XWMHints* hints = XGetWMHints(client->display(), window);
    ASSERT_NE(hints, nullptr);
    EXPECT_NE(hints->flags & StateHint, 0);
    EXPECT_EQ(hints->initial_state, IconicState);
    XFree(hints);
    EXPECT_EQ(fileContent(card / "tag.txt").value_or("").size(), 28U);

    client->sendDeleteWindow(window);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    UnderWine, LaunchedByAnotherProgram,
    testing::Values(
        Launch{"HiddenNeverShowsItsWindowAndEndsWithZeroOnWmClose",
               "hidden",
               "close",
               {{"class", "zorvAppClass"}, {"visible", "0"}, {"exit", "0"}},
               false},
        Launch{"MaximizedOpensMaximized",
               "maximized",
               "close",
               {{"class", "zorvAppClass"}, {"visible", "1"}, {"zoomed", "1"}, {"exit", "0"}},
               true},
        Launch{"AQuitMessageFromOutsideGivesItsCodeAsTheExitCode",
               "default",
               "quit7",
               {{"class", "zorvAppClass"},
                {"outer", "250x120"},
                {"visible", "1"},
                {"zoomed", "0"},
                {"exit", "7"}},
               true}),
    [](const testing::TestParamInfo<Launch>& param) { return std::string(param.param.name); });

} // namespace
