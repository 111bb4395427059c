/* Starts a windowed program on the display in DISPLAY, times it from the start to the mapping of
   its first top-level window, then closes that window as a window manager's close button does and
   waits for the program to end. Usage: map_time RUNS PROGRAM [ARGUMENT...]; prints the median
   time to the window in milliseconds, and fails when a run shows no window or exits non-zero. */
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double secondsNow(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int compareDoubles(const void *a, const void *b)
{
    const double left = *(const double *)a, right = *(const double *)b;
    return (left > right) - (left < right);
}

/* Waits up to ten seconds for a top-level window to be mapped; 0 when none is. */
static Window waitForMap(Display *display)
{
    const double deadline = secondsNow() + 10;
    while (secondsNow() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) {
                return event.xmap.window;
            }
        }
        struct pollfd connection = {ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 10);
    }
    return 0;
}

static void closeWindow(Display *display, Window window)
{
    XEvent request = {0};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    request.xclient.format = 32;
    request.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSendEvent(display, window, False, NoEventMask, &request);
    XFlush(display);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: map_time RUNS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    Display *display = XOpenDisplay(NULL);
    if (display == NULL || runs < 1) {
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    double *times = calloc((size_t)runs, sizeof *times);
    for (int run = 0; run < runs; ++run) {
        const double start = secondsNow();
        const pid_t child = fork();
        if (child == 0) {
            execv(argv[2], argv + 2);
            _exit(127);
        }
        const Window window = waitForMap(display);
        times[run] = (secondsNow() - start) * 1000;
        if (window == 0) {
            kill(child, SIGKILL);
            return 1;
        }
        closeWindow(display, window);
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 1;
        }
    }
    qsort(times, (size_t)runs, sizeof *times, compareDoubles);
    printf("%.1f\n", times[runs / 2]);
    free(times);
    XCloseDisplay(display);
    return 0;
}
