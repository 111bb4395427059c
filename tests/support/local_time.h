// The local time now, as the tag line writes it: "yyyy/mm/dd hh:nn:ss" with ":".
#pragma once

#include <ctime>
#include <string>

namespace testing_clock {

inline std::string localTimeNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
    return text;
}

} // namespace testing_clock
