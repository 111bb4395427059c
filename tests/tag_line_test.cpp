/*
 * Checks composeTagLine against exact expected lines: a table of moments and time separators is
 * run through a parameterized test, and years of more than four digits must give no line. Each
 * case passes a SYSTEMTIME and a TimeSeparator, and the text must match byte for byte. The cases
 * show that milliseconds are dropped, the year is zero-padded to four digits, and the separator
 * goes only between hour, minute and second. An empty separator runs the three together, and a
 * byte above 0x7F is copied through unchanged.
 */
#include "support/moment.h"
#include "tag/tag_line.h"

#include <gtest/gtest.h>

namespace {

using testing_clock::moment;

struct LineCase {
    const char* name;
    SYSTEMTIME moment;
    TimeSeparator separator;
    const char* line;
};

// Lets googletest print a failing case by its name rather than by the raw bytes of the struct.
void PrintTo(const LineCase& lineCase, std::ostream* out)
{
    *out << lineCase.name;
}

class ComposeTagLine : public testing::TestWithParam<LineCase> {};

TEST_P(ComposeTagLine, GivesTheExactLine)
{
    const LineCase& lineCase = GetParam();
    const std::optional<TagLine> line = composeTagLine(lineCase.moment, lineCase.separator);
    // The optional must be set before it is dereferenced on the next line, so a failure stops the
    // test here.
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text(), lineCase.line);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, ComposeTagLine,
    testing::Values(
        LineCase{"Typical", moment(2025, 1, 7, 9, 5, 3, 250), ':', "[date] 2025/01/07 09:05:03"},
        LineCase{"Midnight", moment(2025, 3, 1, 0, 0, 0), ':', "[date] 2025/03/01 00:00:00"},
        LineCase{"OnePm", moment(2025, 3, 1, 13, 0, 0), ':', "[date] 2025/03/01 13:00:00"},
        LineCase{"LastMillisecondOfTheYear", moment(2024, 12, 31, 23, 59, 59, 999), ':',
                 "[date] 2024/12/31 23:59:59"},
        LineCase{"SmallYearIsPadded", moment(987, 6, 5, 4, 3, 2), ':',
                 "[date] 0987/06/05 04:03:02"},
        LineCase{"YearNineThousandNineHundredNinetyNine", moment(9999, 12, 31, 23, 59, 59), ':',
                 "[date] 9999/12/31 23:59:59"},
        LineCase{"DotSeparator", moment(2025, 1, 7, 9, 5, 3), '.', "[date] 2025/01/07 09.05.03"},
        LineCase{"EmptySeparator", moment(2025, 1, 7, 9, 5, 3), std::nullopt,
                 "[date] 2025/01/07 090503"},
        LineCase{"HighByteSeparator", moment(2025, 1, 7, 9, 5, 3), '\xB6',
                 "[date] 2025/01/07 09\xB6"
                 "05\xB6"
                 "03"}),
    [](const testing::TestParamInfo<LineCase>& param) { return param.param.name; });

// 10000 is the first year that needs five digits, and 30827 is the largest year a SYSTEMTIME
// accepts; both must give std::nullopt rather than a cut-down line.
TEST(ComposeTagLine, YearBeyondFourDigitsIsAFailure)
{
    EXPECT_FALSE(composeTagLine(moment(10000, 1, 1, 0, 0, 0), ':'));
    EXPECT_FALSE(composeTagLine(moment(30827, 12, 31, 23, 59, 59), ':'));
}

} // namespace
