// A stand-in for the user32 and gdi32 calls of the window procedure that records each call.
#pragma once

#include "platform/win32.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct RecordedCall {
    RecordedCall(std::string name, LONG_PTR firstNumber = 0, LONG_PTR secondNumber = 0,
                 std::string textArgument = {})
        : call(std::move(name)), first(firstNumber), second(secondNumber),
          text(std::move(textArgument))
    {
    }

    std::string call;
    LONG_PTR first; // the call's numbers, in the order it takes them
    LONG_PTR second;
    std::string text;

    bool operator==(const RecordedCall&) const = default;
};

inline void PrintTo(const RecordedCall& recorded, std::ostream* out)
{
    *out << recorded.call << "(" << recorded.first << ", " << recorded.second << ", \""
         << recorded.text << "\")";
}

extern std::vector<RecordedCall> recordedCalls;

// The device context that BeginPaint hands out; the calls that take one check they get it.
extern const HDC recordingDeviceContext;

// The font that CreateFontIndirectA makes, and the device context's own, as SelectObject and
// DeleteObject record them: "made font" and "default font".
extern const HFONT recordingMadeFont;

// What DefWindowProcA returns.
inline constexpr LRESULT defaultProcedureResult = 42;
