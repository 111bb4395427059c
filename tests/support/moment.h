// A moment as the clock gives it (GetLocalTime), from its fields.
#pragma once

#include "platform/win32.h"

namespace testing_clock {

constexpr SYSTEMTIME moment(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second,
                            WORD milliseconds = 0)
{
    return SYSTEMTIME{year, month, 0, day, hour, minute, second, milliseconds};
}

} // namespace testing_clock
