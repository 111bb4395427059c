/* Measures two windowed programs on the display in DISPLAY, pair by pair: for each run, each is
   started, timed from its start to the mapping of its first top-level window, and its peak
   resident memory (VmHWM) read once the window shows its text; then the window is closed as a
   window manager's close button does, and the program must end with 0. The order within a pair
   alternates, so that neither gains from going first.
   Usage: map_time RUNS REFERENCE PROGRAM
   Prints, from the medians over the runs: the reference's milliseconds and KiB, the program's
   milliseconds and KiB, and the medians of the program's ratios to the reference in its pair,
   for time and for memory. Fails when a run shows no window or does not end with 0. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct Measure {
    double milliseconds;
    double kib;
};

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

static double median(double *values, int count)
{
    qsort(values, (size_t)count, sizeof *values, compareDoubles);
    return values[count / 2];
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

/* Waits up to two seconds for anything but the background (the top left pixel) in the window. */
static void waitForText(Display *display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    const double deadline = secondsNow() + 2;
    while (secondsNow() < deadline) {
        XImage *image = XGetImage(display, window, 0, 0, (unsigned)attributes.width,
                                  (unsigned)attributes.height, AllPlanes, ZPixmap);
        int drawn = 0;
        for (int y = 0; image != NULL && y < attributes.height && !drawn; ++y) {
            for (int x = 0; x < attributes.width && !drawn; ++x) {
                drawn = XGetPixel(image, x, y) != XGetPixel(image, 0, 0);
            }
        }
        if (image != NULL) {
            XDestroyImage(image);
        }
        if (drawn) {
            return;
        }
        usleep(1000);
    }
}

/* The process's peak resident memory so far, in KiB. */
static double peakKib(pid_t process)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)process);
    FILE *status = fopen(path, "r");
    char line[256];
    double kib = 0;
    while (status != NULL && fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "VmHWM:", 6) == 0) {
            kib = atof(line + 6);
        }
    }
    if (status != NULL) {
        fclose(status);
    }
    return kib;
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

/* One run of the program; 0 when it showed no window or did not end with 0. */
static int measure(Display *display, const char *program, struct Measure *result)
{
    const double start = secondsNow();
    const pid_t child = fork();
    if (child == 0) {
        execl(program, program, (char *)NULL);
        _exit(127);
    }
    const Window window = waitForMap(display);
    result->milliseconds = (secondsNow() - start) * 1000;
    if (window == 0) {
        kill(child, SIGKILL);
        return 0;
    }
    waitForText(display, window);
    result->kib = peakKib(child);
    closeWindow(display, window);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: map_time RUNS REFERENCE PROGRAM\n");
        return 2;
    }
    const int runs = atoi(argv[1]);
    Display *display = XOpenDisplay(NULL);
    if (display == NULL || runs < 1) {
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    enum { referenceTime, referenceMemory, programTime, programMemory, timeRatio, memoryRatio };
    double *values[6];
    for (int i = 0; i < 6; ++i) {
        values[i] = calloc((size_t)runs, sizeof(double));
    }
    for (int run = 0; run < runs; ++run) {
        struct Measure reference, program;
        const int referenceFirst = run % 2 == 0;
        const int measured = referenceFirst ? measure(display, argv[2], &reference) &&
                                                  measure(display, argv[3], &program)
                                            : measure(display, argv[3], &program) &&
                                                  measure(display, argv[2], &reference);
        if (!measured) {
            return 1;
        }
        values[referenceTime][run] = reference.milliseconds;
        values[referenceMemory][run] = reference.kib;
        values[programTime][run] = program.milliseconds;
        values[programMemory][run] = program.kib;
        values[timeRatio][run] = program.milliseconds / reference.milliseconds;
        values[memoryRatio][run] = program.kib / reference.kib;
    }
    printf("%.1f %.0f %.1f %.0f %.2f %.2f\n", median(values[referenceTime], runs),
           median(values[referenceMemory], runs), median(values[programTime], runs),
           median(values[programMemory], runs), median(values[timeRatio], runs),
           median(values[memoryRatio], runs));
    for (int i = 0; i < 6; ++i) {
        free(values[i]);
    }
    XCloseDisplay(display);
    return 0;
}
