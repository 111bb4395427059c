// Regional settings on POSIX: the time separator of the user's LC_TIME locale, as
// GetLocaleInfoA's LOCALE_STIME gives it on Windows.
#include "platform/win32.h"

#include <array>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Text of a few bytes, held in place; longer text is marked as too long rather than kept.
struct ShortText {
    std::array<char, 16> characters{};
    std::size_t length = 0;
    bool tooLong = false;

    void append(char character)
    {
        if (length + 1 < characters.size()) {
            characters[length++] = character;
        } else {
            tooLong = true;
        }
    }
};

// The text between the hour and the next conversion of a strftime time format, such as "." in
// "%H.%M.%S". %T and %R put ":" there; %r stands for the locale's 12-hour format, twelveHourFormat,
// which is then read instead. Nothing when the format has no hour followed by another conversion.
std::optional<ShortText> hourSeparator(std::string_view format, std::string_view twelveHourFormat)
{
    ShortText separator;
    bool afterHour = false;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            if (afterHour) {
                separator.append(format[i]);
            }
            ++i;
            continue;
        }
        std::size_t end = i + 1; // past flags, field width and the E and O modifiers
        while (end < format.size() && std::strchr("_-0^#123456789EO", format[end]) != nullptr) {
            ++end;
        }
        if (end == format.size()) {
            break;
        }
        const char conversion = format[end];
        i = end + 1;
        if (conversion == '%') {
            if (afterHour) {
                separator.append('%');
            }
        } else if (afterHour) {
            return separator;
        } else if (conversion == 'T' || conversion == 'R') {
            separator.append(':');
            return separator;
        } else if (conversion == 'r') {
            format = std::exchange(twelveHourFormat, {});
            i = 0;
        } else {
            afterHour = std::strchr("HIkl", conversion) != nullptr;
        }
    }
    return std::nullopt;
}

// The time separator of the user's LC_TIME locale, as the environment names it. The process's own
// LC_TIME is put back afterwards. (setlocale rather than newlocale: glibc's newlocale leaks when
// LOCPATH is set.)
std::optional<ShortText> userTimeSeparator()
{
    std::array<char, 256> processLocale{};
    const char* current = setlocale(LC_TIME, nullptr);
    std::strncpy(processLocale.data(), current, processLocale.size() - 1);
    if (setlocale(LC_TIME, "") == nullptr) {
        return hourSeparator("%T", {}); // an unknown locale leaves the program in the C locale
    }
    std::optional<ShortText> separator = hourSeparator(nl_langinfo(T_FMT), nl_langinfo(T_FMT_AMPM));
    setlocale(LC_TIME, processLocale.data());
    return separator;
}

} // namespace

LCID WINAPI GetThreadLocale()
{
    return LOCALE_USER_DEFAULT;
}

int WINAPI GetLocaleInfoA(LCID /*Locale*/, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    if (LCType != LOCALE_STIME || cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        return 0;
    }
    const std::optional<ShortText> separator = userTimeSeparator();
    if (!separator || separator->tooLong) {
        return 0;
    }
    const int needed = static_cast<int>(separator->length) + 1;
    if (cchData == 0) {
        return needed;
    }
    if (cchData < needed) {
        return 0; // too small a buffer fails and writes nothing
    }
    std::memcpy(lpLCData, separator->characters.data(), static_cast<std::size_t>(needed));
    return needed;
}

BOOL WINAPI IsDBCSLeadByte(BYTE /*TestChar*/)
{
    return FALSE; // the code sets of POSIX locales never put "/" inside a character
}
