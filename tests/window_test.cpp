// The built program with its window on a real X server (Xvfb), looked at as a user would.
#include "support/files.h"
#include "support/processes.h"

#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
// Xlib after GoogleTest: its macros (None, Bool) would rename GoogleTest's own types.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_files::fileContent;
using testing_files::TempFolder;
using testing_processes::ChildProcess;
using testing_processes::VirtualDisplay;

constexpr unsigned long menuColour = 0xF0F0F0; // RGB(240, 240, 240)

struct Band {
    int top;
    int bottom; // exclusive
};

// A picture of a window's client area, as 0xRRGGBB pixels.
class WindowPicture {
  public:
    WindowPicture(Display* display, Window window)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        width_ = attributes.width;
        height_ = attributes.height;
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width_),
                                  static_cast<unsigned>(height_), AllPlanes, ZPixmap);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                pixels_.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
    }

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] unsigned long at(int x, int y) const
    {
        return pixels_.at(static_cast<std::size_t>(y * width_ + x));
    }

    // Whether anything but the background colour lies in the rows of the band.
    [[nodiscard]] bool hasInk(Band band) const
    {
        for (int y = band.top; y < band.bottom && y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) != menuColour) {
                    return true;
                }
            }
        }
        return false;
    }

    void saveAsPpm(const fs::path& path) const
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << width_ << " " << height_ << "\n255\n";
        for (const unsigned long pixel : pixels_) {
            file.put(static_cast<char>(pixel >> 16)).put(static_cast<char>(pixel >> 8 & 0xFF));
            file.put(static_cast<char>(pixel & 0xFF));
        }
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned long> pixels_;
};

class ProgramWindow : public testing::Test {
  protected:
    void SetUp() override
    {
        fs::copy_file(ZORV_EXECUTABLE, card / "zorv");
        display = XOpenDisplay(server.name().c_str());
        ASSERT_NE(display, nullptr);
        // Told of every top-level window that is created or mapped.
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XFlush(display);
    }
    void TearDown() override
    {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }

    ChildProcess start()
    {
        return ChildProcess((card / "zorv").string(), {"ignored-argument"},
                            elsewhere.path().string(), server.name());
    }

    // Waits for the program's window to be mapped, and reads the tag file at that moment.
    std::optional<Window> waitForMap(std::optional<std::string>& tagFileWhenMapped)
    {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == MapNotify) {
                    tagFileWhenMapped = fileContent(card / "tag.txt");
                    return event.xmap.window;
                }
            }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 50);
        }
        return std::nullopt;
    }

    // The window's picture once the heading has been painted.
    WindowPicture paintedPicture(Window window)
    {
        for (int attempt = 0; attempt < 200; ++attempt) {
            WindowPicture picture(display, window);
            if (picture.hasInk({10, 25})) {
                return picture;
            }
            std::this_thread::sleep_for(20ms);
        }
        return {display, window};
    }

    // What a window manager's close button sends.
    void sendDeleteWindow(Window window)
    {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &request);
        XFlush(display);
    }

    std::string property(Window window, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* value = nullptr;
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &value);
        std::string text(reinterpret_cast<char*>(value), count);
        XFree(value);
        return text;
    }

    VirtualDisplay server;
    TempFolder card;
    TempFolder elsewhere;
    Display* display = nullptr;
};

TEST_F(ProgramWindow, ShowsTheWrittenLineOverTheMenuColourAndEndsWithZeroWhenClosed)
{
    ChildProcess program = start();
    std::optional<std::string> tagFileWhenMapped;
    const std::optional<Window> window = waitForMap(tagFileWhenMapped);
    ASSERT_TRUE(window) << "no window was shown";

    // The file step ends before the window first shows.
    ASSERT_TRUE(tagFileWhenMapped);
    EXPECT_EQ(tagFileWhenMapped->size(), 28U);

    EXPECT_EQ(property(*window, "WM_NAME"), "zorv");
    EXPECT_EQ(property(*window, "_NET_WM_NAME"), "zorv");
    XClassHint classHint{};
    ASSERT_TRUE(XGetClassHint(display, *window, &classHint));
    EXPECT_STREQ(classHint.res_class, "zorvAppClass");
    XFree(classHint.res_name);
    XFree(classHint.res_class);

    const WindowPicture picture = paintedPicture(*window);
    picture.saveAsPpm(fs::read_symlink("/proc/self/exe").parent_path() / "window.ppm");
    EXPECT_EQ(picture.width(), 242); // 250 by 120 with the standard frame
    EXPECT_EQ(picture.height(), 93);
    EXPECT_EQ(picture.at(picture.width() - 5, picture.height() - 5), menuColour);
    for (const Band band : {Band{10, 25}, Band{30, 45}, Band{45, 60}}) {
        EXPECT_TRUE(picture.hasInk(band)) << "nothing drawn at y " << band.top;
    }
    for (const Band band : {Band{0, 10}, Band{25, 30}, Band{60, 93}}) {
        EXPECT_FALSE(picture.hasInk(band)) << "drawn between " << band.top << " and " << band.bottom;
    }

    sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
}

TEST_F(ProgramWindow, ShowsTheErrorLineAfterAReadOnlyTagFileAndEndsWithZeroWhenClosed)
{
    testing_files::writeFileContent(card / "tag.txt", "kept\r\n");
    chmod((card / "tag.txt").c_str(), 0444);
    ChildProcess program = start();
    std::optional<std::string> tagFileWhenMapped;
    const std::optional<Window> window = waitForMap(tagFileWhenMapped);
    ASSERT_TRUE(window) << "no window was shown";

    const WindowPicture picture = paintedPicture(*window);
    for (const Band band : {Band{10, 25}, Band{30, 45}}) {
        EXPECT_TRUE(picture.hasInk(band)) << "nothing drawn at y " << band.top;
    }
    EXPECT_FALSE(picture.hasInk({45, 93}));

    sendDeleteWindow(*window);
    EXPECT_EQ(program.waitForExit(10s), 0);
    EXPECT_EQ(fileContent(card / "tag.txt"), "kept\r\n");
}

TEST_F(ProgramWindow, EndsWithZeroWhenTheServerGoesAway)
{
    ChildProcess program = start();
    std::optional<std::string> tagFileWhenMapped;
    ASSERT_TRUE(waitForMap(tagFileWhenMapped));
    XCloseDisplay(display);
    display = nullptr;

    server.stop();

    EXPECT_EQ(program.waitForExit(10s), 0);
}

} // namespace
