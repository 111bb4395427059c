// The window procedure against a device context that records what is drawn.
#include "shell/window_proc.h"
#include "support/recording_window_calls.h"
#include "tag/run_outcome.h"

#include <array>
#include <gtest/gtest.h>

namespace {

RunOutcome outcome(bool tagSaved)
{
    // SYSTEMTIME fields are in the order year, month, day of week, day, hour, minute, second,
    // milliseconds, so 2025, 1, 2, 7 is January 7 (a Tuesday). The year has four digits, so
    // composeTagLine returns a value and the dereference is valid.
    const SYSTEMTIME moment{2025, 1, 2, 7, 9, 5, 3, 250};
    return {*composeTagLine(moment, ':'), tagSaved}; // "[date] 2025/01/07 09:05:03"
}

// recordedCalls and runOutcome outlive each test. SetUp empties the record, and TearDown puts the
// DPI back to 96 and clears the outcome, so a test that ends at another DPI leaves no made font
// behind for the next one.
class WindowProcedure : public testing::Test {
  protected:
    void SetUp() override { recordedCalls.clear(); }
    void TearDown() override
    {
        changeDpi(96);
        runOutcome = {};
    }

    static LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        // A null window handle is passed; WindowProc is not expected to use it beyond the recorded
        // calls.
        return WindowProc(nullptr, message, wParam, lParam);
    }

    // As Windows sends WM_DPICHANGED: the DPI in both halves of wParam, and the suggested window
    // rectangle.
    static LRESULT changeDpi(UINT dpi, RECT suggested = {100, 50, 600, 300})
    {
        // For 144 dpi, wParam becomes 0x00900090. The RECT is a local that lives only for the
        // length of this synchronous call.
        return send(WM_DPICHANGED, WPARAM{dpi} << 16 | dpi, reinterpret_cast<LPARAM>(&suggested));
    }
};

TEST_F(WindowProcedure, PaintsTheHeadingAndTheWrittenLineAfterASavedFile)
{
    runOutcome = outcome(true);

    EXPECT_EQ(send(WM_PAINT), 0);

    EXPECT_EQ(recordedCalls, (std::vector<RecordedCall>{
                                 {"BeginPaint"},
                                 {"SetBkMode", TRANSPARENT},
                                 {"TextOutA", 10, 10, "zorv key cam tag file generator"},
                                 {"TextOutA", 10, 30, "tag file created. content:"},
                                 {"TextOutA", 10, 45, "[date] 2025/01/07 09:05:03"},
                                 {"EndPaint"},
                             }));
}

TEST_F(WindowProcedure, PaintsTheErrorLineAndNotTheComposedLineAfterAFailedFile)
{
    runOutcome = outcome(false);

    EXPECT_EQ(send(WM_PAINT), 0);

    EXPECT_EQ(recordedCalls, (std::vector<RecordedCall>{
                                 {"BeginPaint"},
                                 {"SetBkMode", TRANSPARENT},
                                 {"TextOutA", 10, 10, "zorv key cam tag file generator"},
                                 {"TextOutA", 10, 30, "tag file save error!"},
                                 {"EndPaint"},
                             }));
}

// The window moved to a display of another scale: it takes the rectangle suggested, and paints the
// lines at the positions of 96 dpi scaled, in bold Tahoma with the cell of the default font at
// 96 dpi (16 pixels high) scaled, and the face's own width.
struct AnotherDpi {
    // The expected values are the 96-dpi ones scaled by dpi/96 and rounded half up. At 120 dpi:
    // height 16 becomes 20, left 10 becomes 12.5 and then 13, and tops 10, 30, 45 become 13, 38
    // (from 37.5) and 56 (from 56.25).
    UINT dpi;
    LONG fontHeight;
    int left;
    std::array<int, 3> tops;
};

TEST_F(WindowProcedure, AtAnotherDpiTakesTheSuggestedRectangleAndPaintsScaledInAFontMadeForIt)
{
    runOutcome = outcome(true);
    for (const auto& [dpi, fontHeight, left, tops] :
         {AnotherDpi{120, 20, 13, {13, 38, 56}}, AnotherDpi{144, 24, 15, {15, 45, 68}},
          AnotherDpi{192, 32, 20, {20, 60, 90}}, AnotherDpi{288, 48, 30, {30, 90, 135}}}) {
        // Each case starts again from 96 dpi, so the font for the new DPI is created fresh. The
        // record is then cleared so that only the change to dpi and the paint are compared.
        changeDpi(96);
        recordedCalls.clear();

        EXPECT_EQ(changeDpi(dpi, RECT{100, 50, 600, 300}), 0);
        EXPECT_EQ(send(WM_PAINT), 0);

        // The suggested rectangle {100, 50, 600, 300} gives the size 500 by 250 expected in
        // SetWindowPos.
        const auto [first, second, third] = tops;
        EXPECT_EQ(recordedCalls,
                  (std::vector<RecordedCall>{
                      {"CreateFontIndirectA", fontHeight, 0, "Tahoma 700"},
                      {"SetWindowPos", 500, 250, "100,50 flags 20"}, // no Z order, no activation
                      {"InvalidateRect", TRUE},
                      {"BeginPaint"},
                      {"SetBkMode", TRANSPARENT},
                      {"SelectObject", 0, 0, "made font"},
                      {"TextOutA", left, first, "zorv key cam tag file generator"},
                      {"TextOutA", left, second, "tag file created. content:"},
                      {"TextOutA", left, third, "[date] 2025/01/07 09:05:03"},
                      {"SelectObject", 0, 0, "default font"},
                      {"EndPaint"},
                  }))
            << dpi << " dpi";
    }
}

TEST_F(WindowProcedure, BackAt96DpiDeletesItsFontAndPaintsAsAlways)
{
    runOutcome = outcome(false);
    // Moving to 192 first creates a font, which the change back to 96 must delete before it
    // resizes the window.
    changeDpi(192);
    recordedCalls.clear();

    EXPECT_EQ(changeDpi(96, RECT{0, 0, 250, 120}), 0);
    EXPECT_EQ(send(WM_PAINT), 0);

    EXPECT_EQ(recordedCalls, (std::vector<RecordedCall>{
                                 {"DeleteObject", 0, 0, "made font"},
                                 {"SetWindowPos", 250, 120, "0,0 flags 20"},
                                 {"InvalidateRect", TRUE},
                                 {"BeginPaint"},
                                 {"SetBkMode", TRANSPARENT},
                                 {"TextOutA", 10, 10, "zorv key cam tag file generator"},
                                 {"TextOutA", 10, 30, "tag file save error!"},
                                 {"EndPaint"},
                             }));
}

// Even without a runOutcome, the font made for 144 dpi is deleted before the quit message is
// posted.
TEST_F(WindowProcedure, DestroyedAtAnotherDpiDeletesItsFontAndPostsQuitWithZero)
{
    changeDpi(144);
    recordedCalls.clear();

    EXPECT_EQ(send(WM_DESTROY), 0);

    EXPECT_EQ(recordedCalls, (std::vector<RecordedCall>{{"DeleteObject", 0, 0, "made font"},
                                                        {"PostQuitMessage", 0}}));
}

TEST_F(WindowProcedure, DestroyingTheWindowPostsQuitWithZero)
{
    EXPECT_EQ(send(WM_DESTROY), 0);
    const RecordedCall expected{"PostQuitMessage", 0};
    EXPECT_EQ(recordedCalls, std::vector<RecordedCall>{expected});
}

TEST_F(WindowProcedure, EveryOtherMessageGoesToTheDefaultProcedure)
{
    for (const UINT message : {WM_CLOSE, WM_ERASEBKGND, WM_SIZE, WM_CREATE}) {
        recordedCalls.clear();
        // wParam 7 must reach DefWindowProcA unchanged, and its result must be returned as it is.
        EXPECT_EQ(send(message, 7, 9), defaultProcedureResult);
        const RecordedCall expected{"DefWindowProcA", static_cast<LONG_PTR>(message), 7};
        EXPECT_EQ(recordedCalls, std::vector<RecordedCall>{expected});
    }
}

} // namespace
