// The window procedure against a device context that records what is drawn.
#include "shell/window_proc.h"
#include "support/recording_window_calls.h"
#include "tag/run_outcome.h"

#include <gtest/gtest.h>

namespace {

RunOutcome outcome(bool tagSaved)
{
    const SYSTEMTIME moment{2025, 1, 2, 7, 9, 5, 3, 250};
    return {*composeTagLine(moment, ':'), tagSaved}; // "[date] 2025/01/07 09:05:03"
}

class WindowProcedure : public testing::Test {
  protected:
    void SetUp() override { recordedCalls.clear(); }
    void TearDown() override { runOutcome = {}; }

    static LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
    {
        return WindowProc(nullptr, message, wParam, lParam);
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
        EXPECT_EQ(send(message, 7, 9), defaultProcedureResult);
        const RecordedCall expected{"DefWindowProcA", static_cast<LONG_PTR>(message), 7};
        EXPECT_EQ(recordedCalls, std::vector<RecordedCall>{expected});
    }
}

} // namespace
