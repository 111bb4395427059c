// The Windows program under Wine, on an X server of the test's own. These machines cannot run
// 32-bit code, so the 64-bit twin of the release build stands in for it.
#include "support/files.h"
#include "support/local_time.h"
#include "support/locales.h"
#include "support/processes.h"
#include "support/x_client.h"

#include <memory>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_clock::localTimeNow;
using testing_files::fileContent;
using testing_files::ReadOnlyMount;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::Environment;
using testing_processes::VirtualDisplay;
using testing_x::Band;
using testing_x::XClient;

constexpr const char* wineLoader = "/usr/lib/wine/wine64";
constexpr unsigned long wineMenuColour = 0xFFFFFF; // Wine's menu colour is white

// One X server and one throw-away Wine prefix for the suite: a new prefix takes half a minute.
class UnderWine : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        server = std::make_unique<VirtualDisplay>();
        prefix = std::make_unique<TempFolder>();
        locales = std::make_unique<TempFolder>();
        ChildProcess boot(wineLoader, {"wineboot", "--init"}, prefix->path(), wineEnvironment());
        ASSERT_EQ(boot.waitForExit(180s), 0) << "wineboot failed";
        testing_locales::buildLocales(locales->path(), {{"fi_FI", "fi_FI.UTF-8"}});
    }

    static void TearDownTestSuite()
    {
        ChildProcess stop("/usr/lib/wine/wineserver", {"--kill"}, "/", wineEnvironment());
        stop.waitForExit(30s);
        prefix.reset();
        locales.reset();
        server.reset();
    }

    static Environment wineEnvironment(const std::string& language = "C.UTF-8")
    {
        return {{"WINEPREFIX", prefix->path().string()},
                {"WINEDEBUG", "-all"},
                {"WINEDLLOVERRIDES", "mscoree,mshtml="}, // no offer to install Mono or Gecko
                {"DISPLAY", server->name()},
                {"LANG", language},
                {"LC_ALL", std::nullopt},
                {"LOCPATH", locales->path().string()}};
    }

    void SetUp() override
    {
        fs::copy_file(ZORV_WINDOWS_EXECUTABLE, card / "zorv.exe");
        client = std::make_unique<XClient>(server->name());
    }

    ChildProcess start(const std::string& language = "C.UTF-8")
    {
        return ChildProcess(wineLoader, {(card / "zorv.exe").string(), "ignored-argument"},
                            elsewhere.path().string(), wineEnvironment(language));
    }

    static std::unique_ptr<VirtualDisplay> server;
    static std::unique_ptr<TempFolder> prefix;
    static std::unique_ptr<TempFolder> locales;
    TempFolder card;
    TempFolder elsewhere;
    std::unique_ptr<XClient> client;
};

std::unique_ptr<VirtualDisplay> UnderWine::server;
std::unique_ptr<TempFolder> UnderWine::prefix;
std::unique_ptr<TempFolder> UnderWine::locales;

TEST_F(UnderWine, WritesTheTagFileBesideItselfShowsTheWindowAndEndsWithZeroWhenClosed)
{
    const std::string before = localTimeNow();
    ChildProcess program = start();
    std::optional<std::string> tagFileWhenShown;
    const std::optional<Window> window = client->waitForMappedWindow(
        "zorv", [&] { tagFileWhenShown = fileContent(card / "tag.txt"); });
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
    EXPECT_EQ(program.waitForExit(20s), 0);
}

TEST_F(UnderWine, OnAReadOnlyMediumWritesNothingShowsTheErrorLineAndEndsWithZero)
{
    const ReadOnlyMount readOnly(card.path());
    ChildProcess program = start();
    const std::optional<Window> window = client->waitForMappedWindow("zorv", [] {});
    ASSERT_TRUE(window) << "no window titled zorv";

    const auto picture = client->paintedPicture(*window, wineMenuColour);
    EXPECT_TRUE(picture.hasInk({30, 45}, wineMenuColour));
    EXPECT_FALSE(picture.hasInk({50, 93}, wineMenuColour)) << "a third line is shown";

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(20s), 0);
    EXPECT_FALSE(fs::exists(card / "tag.txt"));
}

TEST_F(UnderWine, TakesTheTimeSeparatorFromTheRegionalSettings)
{
    ASSERT_TRUE(fs::exists(*locales / "fi_FI.UTF-8" / "LC_TIME")) << "localedef failed";
    ChildProcess program = start("fi_FI.UTF-8");
    const std::optional<Window> window = client->waitForMappedWindow("zorv", [] {});
    ASSERT_TRUE(window) << "no window titled zorv";
    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(20s), 0);

    const std::string content = fileContent(card / "tag.txt").value_or("");
    ASSERT_EQ(content.size(), 28U) << content;
    EXPECT_EQ(content.substr(20, 1), "."); // "[date] 2025/01/07 09.05.03"
    EXPECT_EQ(content.substr(23, 1), ".");
}

TEST_F(UnderWine, StartedMinimizedOpensMinimizedWithTheFileWritten)
{
    // As a shortcut set to "minimized" starts it: STARTF_USESHOWWINDOW with a minimized state.
    ChildProcess program(wineLoader,
                         {"start", "/min", "/wait", "/unix", (card / "zorv.exe").string()},
                         elsewhere.path().string(), wineEnvironment());
    std::optional<std::string> tagFileWhenShown;
    const std::optional<Window> window = client->waitForMappedWindow(
        "zorv", [&] { tagFileWhenShown = fileContent(card / "tag.txt"); });
    ASSERT_TRUE(window) << "no window titled zorv";

    EXPECT_EQ(tagFileWhenShown.value_or("").size(), 28U);
    XWMHints* hints = XGetWMHints(client->display(), *window);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->initial_state, IconicState);
    XFree(hints);

    client->sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(20s), 0);
}

TEST_F(UnderWine, StopsWithAnErrorMessageBoxWhenTheClockIsBeyondTheYear9999)
{
    ChildProcess program("/usr/bin/faketime",
                         {"10000-01-02 03:04:05", wineLoader, (card / "zorv.exe").string()},
                         elsewhere.path().string(), wineEnvironment());
    // The main window stays hidden: the window shown is the message box, captioned "zorv".
    const std::optional<Window> messageBox = client->waitForMappedWindow("zorv", [] {});
    ASSERT_TRUE(messageBox) << "no message box";
    EXPECT_NE(testing_x::WindowPicture(client->display(), *messageBox).width(), 242)
        << "the main window was shown";

    client->sendDeleteWindow(*messageBox);
    EXPECT_EQ(program.waitForExit(20s), 1);
    EXPECT_FALSE(fs::exists(card / "tag.txt"));
}

} // namespace
