// The release zorv.exe, the very file that goes on the card, under 32-bit Wine on an X server of
// the test's own. This kernel cannot run 32-bit code: Wine's 32-bit side runs through qemu-user,
// in a namespace of its own (scripts/run-with-qemu).
#include "support/card_image.h"
#include "support/files.h"
#include "support/local_time.h"
#include "support/locales.h"
#include "support/processes.h"
#include "support/window_manager.h"
#include "support/x_client.h"

#include <algorithm>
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
                     const std::optional<std::string>& standardOutput = std::nullopt)
{
    std::vector<std::string> arguments{ZORV_QEMU_I386};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return ChildProcess(ZORV_QEMU_NAMESPACE, arguments, workingFolder, environment, standardOutput);
}

// Runs a command of the 32-bit Wine loader.
ChildProcess wine(const std::vector<std::string>& arguments, const std::string& workingFolder,
                  const Environment& environment,
                  const std::optional<std::string>& standardOutput = std::nullopt)
{
    std::vector<std::string> command{wineLoader};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runI386(command, workingFolder, environment, standardOutput);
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
    ~WinePrefix()
    {
        ChildProcess stop("/usr/lib/wine/wineserver", {"--kill"}, "/", environment());
        stop.waitForExit(30s);
    }

    // Starts the Wine server and makes the prefix: a new prefix takes a while.
    void boot(const std::string& display)
    {
        display_ = display;
        // The Wine server opens the files for its programs. Started here, natively, it sees the
        // mounts that the cases make after the programs' namespaces would have been copied.
        ChildProcess wineServer("/usr/lib/wine/wineserver", {"--persistent"}, "/", environment());
        ASSERT_EQ(wineServer.waitForExit(30s), 0) << "the Wine server did not start";
        ChildProcess boot = wine({"wineboot", "--init"}, "/", environment());
        ASSERT_EQ(boot.waitForExit(300s), 0) << "wineboot failed";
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

// Wine's Z: drive is the root of the file system.
std::string windowsPath(const fs::path& path)
{
    std::string name = "Z:" + path.string();
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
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
