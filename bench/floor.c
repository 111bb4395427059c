/* The least that writing the tag file can cost: read the locale's time format, format the local
   time, and open, write once, fsync and close. */
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <unistd.h>

int main(void)
{
    setlocale(LC_TIME, "");
    const char *timeFormat = nl_langinfo(T_FMT);
    (void)timeFormat;

    const time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    char line[64];
    size_t length = strftime(line, sizeof line - 2, "[date] %Y/%m/%d %H:%M:%S", &local);
    line[length++] = '\r';
    line[length++] = '\n';

    const int file = open("tag.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || write(file, line, length) != (ssize_t)length || fsync(file) != 0) {
        return 1;
    }
    return close(file) != 0;
}
