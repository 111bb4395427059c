/* The real-time clock fixed at FIXED_CLOCK_SECONDS (seconds since 1970), for a 32-bit program that
   asks the C library for the time with a 64-bit time_t, as 32-bit Wine does; preloaded with
   LD_PRELOAD. faketime cannot do this: it does not see these calls, and its 32-bit time_t ends in
   2038. Built without the C library's headers, which a 64-bit machine lacks for 32-bit code. */

typedef long long Seconds;
struct Timespec64 {
    Seconds seconds;
    long nanoseconds;
    long padding;
};

#define RTLD_NEXT ((void *)-1)
#define CLOCK_REALTIME 0
#define CLOCK_REALTIME_COARSE 5

extern void *dlsym(void *handle, const char *name);
extern char *getenv(const char *name);
extern long long atoll(const char *text);

int __clock_gettime64(int clock, struct Timespec64 *now);

int __clock_gettime64(int clock, struct Timespec64 *now)
{
    typedef int (*ClockCall)(int, struct Timespec64 *);
    static ClockCall real;
    if (real == 0) {
        *(void **)&real = dlsym(RTLD_NEXT, "__clock_gettime64"); /* as POSIX has it */
    }
    const char *fixed = getenv("FIXED_CLOCK_SECONDS");
    if (fixed != 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->seconds = atoll(fixed);
        now->nanoseconds = 0;
        return 0;
    }
    return real(clock, now);
}
