// GNOME's window manager, mutter, in its X11 mode on a test's X server: what most Linux desktops
// run, framing each top-level window and closing the active one on alt+F4.
#pragma once

#include "x_client.h"

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_x {

class WindowManager {
  public:
    explicit WindowManager(const std::string& displayName)
    {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0); // mutter and its session bus end together
            setenv("DISPLAY", displayName.c_str(), 1);
            freopen("/dev/null", "w", stderr);
            execlp("dbus-run-session", "dbus-run-session", "--", "mutter", "--x11", "--replace",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);
        // Ready once it names itself on the root window.
        XClient client(displayName);
        const Window root = DefaultRootWindow(client.display());
        if (!client.waitUntil(
                [&] { return !client.property(root, "_NET_SUPPORTING_WM_CHECK").empty(); }, 20s)) {
            stop();
            throw std::runtime_error("mutter did not start: is the mutter package installed?");
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    ~WindowManager() { stop(); }

    // Presses keys as a user would (xdotool's names, such as "alt+F4"), on the window that has the
    // focus. The first synthetic key on a fresh server is at times lost: a harmless one goes first.
    void pressKeys(const std::string& displayName, const std::string& keys)
    {
        const std::string command = "DISPLAY='" + displayName + "' xdotool key shift && DISPLAY='" +
                                    displayName + "' xdotool key " + keys;
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("xdotool failed: is the xdotool package installed?");
        }
    }

  private:
    void stop()
    {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

    pid_t pid_ = -1;
};

} // namespace testing_x
