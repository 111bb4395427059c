/* The least that writing the tag file can cost: read the locale's time format, format the local
   time, and open, write once, fsync and close. Shared by bench/floor.c and the bare X11 window
   program. */
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <unistd.h>

/* The tag line of the moment with CR LF, into line (64 bytes); returns its length. */
static size_t composeFloorLine(char *line)
{
    setlocale(LC_TIME, "");
    const char *timeFormat = nl_langinfo(T_FMT);
    (void)timeFormat;

    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    size_t length = strftime(line, 62, "[date] %Y/%m/%d %H:%M:%S", &local);
    line[length++] = '\r';
    line[length++] = '\n';
    return length;
}

/* Writes the line into tag.txt and flushes it; 0 when all of it is there. */
static int writeFloorTagFile(const char *line, size_t length)
{
    const int file = open("tag.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || write(file, line, length) != (ssize_t)length || fsync(file) != 0) {
        return 1;
    }
    return close(file) != 0;
}
