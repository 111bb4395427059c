// An X client that watches a test's X server as a user's eyes and window manager would: which
// windows appear, what they show, and the close button.
#pragma once

// Xlib after GoogleTest: its macros (None, Bool) would rename GoogleTest's own types.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace testing_x {

using namespace std::chrono_literals;

struct Band {
    int top;
    int bottom; // exclusive
};

// Where ink lies: the smallest rectangle that holds it, edges included.
struct InkBounds {
    int left;
    int top;
    int right;
    int bottom;

    [[nodiscard]] int width() const { return right - left + 1; }
    [[nodiscard]] int height() const { return bottom - top + 1; }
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

    // A picture saved by saveAsPpm at scale 1: a kept capture.
    explicit WindowPicture(const std::filesystem::path& ppm)
    {
        std::ifstream file(ppm, std::ios::binary);
        std::string magic;
        int maximum = 0;
        file >> magic >> width_ >> height_ >> maximum;
        file.get(); // the one white-space character before the pixels
        if (!file || magic != "P6" || maximum != 255) {
            throw std::runtime_error("not a picture saved by saveAsPpm: " + ppm.string());
        }
        for (int pixel = 0; pixel < width_ * height_; ++pixel) {
            std::array<unsigned char, 3> rgb{};
            file.read(reinterpret_cast<char*>(rgb.data()), rgb.size());
            pixels_.push_back(static_cast<unsigned long>(rgb[0]) << 16 |
                              static_cast<unsigned long>(rgb[1]) << 8 | rgb[2]);
        }
        if (!file) {
            throw std::runtime_error("a picture cut short: " + ppm.string());
        }
    }

    bool operator==(const WindowPicture&) const = default;

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] unsigned long at(int x, int y) const
    {
        return pixels_.at(static_cast<std::size_t>(y * width_ + x));
    }

    // Whether anything but the background colour lies in the rows of the band.
    [[nodiscard]] bool hasInk(Band band, unsigned long background) const
    {
        for (int y = band.top; y < band.bottom && y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) != background) {
                    return true;
                }
            }
        }
        return false;
    }

    // Where anything but the background colour lies in the rows of the band; nothing where none
    // does.
    [[nodiscard]] std::optional<InkBounds> inkBounds(Band band, unsigned long background) const
    {
        std::optional<InkBounds> bounds;
        for (int y = std::max(band.top, 0); y < band.bottom && y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == background) {
                    continue;
                }
                if (!bounds) {
                    bounds = InkBounds{x, y, x, y};
                }
                bounds->left = std::min(bounds->left, x);
                bounds->right = std::max(bounds->right, x);
                bounds->bottom = y;
            }
        }
        return bounds;
    }

    // As a binary PPM file, each pixel made a square of scale by scale pixels.
    void saveAsPpm(const std::filesystem::path& path, int scale = 1) const
    {
        std::ofstream file(path, std::ios::binary);
        file << "P6\n" << width_ * scale << " " << height_ * scale << "\n255\n";
        for (int y = 0; y < height_ * scale; ++y) {
            for (int x = 0; x < width_ * scale; ++x) {
                const unsigned long pixel = at(x / scale, y / scale);
                file.put(static_cast<char>(pixel >> 16)).put(static_cast<char>(pixel >> 8 & 0xFF));
                file.put(static_cast<char>(pixel & 0xFF));
            }
        }
    }

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned long> pixels_;
};

class XClient {
  public:
    explicit XClient(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str()))
    {
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open display " + displayName);
        }
        // A window may be gone by the time it is asked about (Wine's short-lived ones, say): the
        // question then finds nothing, rather than ending the test.
        XSetErrorHandler([](Display* /*display*/, XErrorEvent* /*error*/) { return 0; });
        // Told of every top-level window that is created or mapped.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XFlush(display_);
    }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    ~XClient() { XCloseDisplay(display_); }

    // Waits for a top-level window with the title to be mapped, and calls atMap at that moment;
    // gives up after the time given, or once stillWaiting says no more.
    std::optional<Window> waitForMappedWindow(
        const std::string& title, const std::function<void()>& atMap,
        std::chrono::seconds patience = 20s,
        const std::function<bool()>& stillWaiting = [] { return true; })
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline && stillWaiting()) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == MapNotify && property(event.xmap.window, "WM_NAME") == title) {
                    atMap();
                    return event.xmap.window;
                }
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 50);
        }
        return std::nullopt;
    }

    // Waits for a window manager to take in a top-level window with the title: the window, once
    // it has been reparented into the manager's frame, and that frame.
    std::optional<std::pair<Window, Window>>
    waitForFramedWindow(const std::string& title, std::chrono::seconds patience = 20s)
    {
        std::optional<std::pair<Window, Window>> framed;
        waitUntil(
            [&] {
                while (!framed && XPending(display_) > 0) {
                    XEvent event;
                    XNextEvent(display_, &event);
                    if (event.type == ReparentNotify &&
                        event.xreparent.parent != DefaultRootWindow(display_) &&
                        property(event.xreparent.window, "WM_NAME") == title) {
                        framed.emplace(event.xreparent.window, event.xreparent.parent);
                    }
                }
                return framed.has_value();
            },
            patience);
        return framed;
    }

    // Waits until the condition holds, looking again whenever the server says something and at
    // least every 50 ms; whether it came to hold in the time given.
    bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds patience)
    {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 50);
        }
        return true;
    }

    [[nodiscard]] bool viewable(Window window) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // The window's size and place on the screen.
    [[nodiscard]] XRectangle geometry(Window window) const
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(display_, window, &attributes);
        Window child = 0;
        int x = 0;
        int y = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
        return {static_cast<short>(x), static_cast<short>(y),
                static_cast<unsigned short>(attributes.width),
                static_cast<unsigned short>(attributes.height)};
    }

    // The window's picture once its background and the first line have been painted and it no
    // longer changes: the server may show a paint before it has drawn all of it.
    WindowPicture paintedPicture(Window window, unsigned long background)
    {
        std::optional<WindowPicture> previous;
        for (int attempt = 0; attempt < 250; ++attempt) {
            WindowPicture picture(display_, window);
            const bool erased = picture.at(picture.width() - 1, picture.height() - 1) == background;
            if (erased && picture.hasInk({10, 25}, background) && picture == previous) {
                return picture;
            }
            previous = std::move(picture);
            std::this_thread::sleep_for(20ms);
        }
        return {display_, window};
    }

    // What a window manager's close button sends.
    void sendDeleteWindow(Window window)
    {
        XEvent request{};
        request.xclient.type = ClientMessage;
        request.xclient.window = window;
        request.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        request.xclient.format = 32;
        request.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        request.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &request);
        XFlush(display_);
    }

    // Sets the server's resources, as a desktop sets them (xrdb, a settings daemon): the root
    // window's RESOURCE_MANAGER property.
    void setResources(const std::string& resources)
    {
        XChangeProperty(display_, DefaultRootWindow(display_),
                        XInternAtom(display_, "RESOURCE_MANAGER", False), XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                        static_cast<int>(resources.size()));
        XSync(display_, False);
    }

    // A property of text, such as WM_NAME.
    std::string property(Window window, const char* name)
    {
        return readProperty(
            window, name, [](int /*format*/, unsigned long count, unsigned char* value) {
                return value != nullptr ? std::string(reinterpret_cast<char*>(value), count) : "";
            });
    }

    // A property of 32-bit numbers (CARDINAL, WM_STATE), such as _NET_WORKAREA.
    std::vector<long> numbers(Window window, const char* name)
    {
        return readProperty(
            window, name, [](int format, unsigned long count, unsigned char* value) {
                const auto* longs = reinterpret_cast<const long*>(value); // Xlib's form of 32 bits
                return value != nullptr && format == 32 ? std::vector<long>(longs, longs + count)
                                                        : std::vector<long>{};
            });
    }

    [[nodiscard]] Display* display() const { return display_; }

  private:
    // What read makes of the property's format, item count and items.
    template <typename Read>
    std::invoke_result_t<Read, int, unsigned long, unsigned char*>
    readProperty(Window window, const char* name, Read read)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* value = nullptr;
        XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &count, &remaining, &value);
        auto result = read(format, count, value);
        XFree(value);
        return result;
    }

    Display* display_;
};

} // namespace testing_x
