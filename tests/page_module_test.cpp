// The page's module (the tag line of tag/ compiled to WebAssembly, as the kit's zorv.html embeds
// it) against the native line: the same bytes for the same moment and separator. The module runs
// in Node.js, outside a browser; the browsers' own runs are the page's tests in tests/web.
#include "support/files.h"
#include "support/moment.h"
#include "tag/tag_line.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace {

using testing_clock::moment;
using testing_files::commandOutput;

// The tag file that the module makes for the moment's fields (year, month, day, hour, minute,
// second) and a browser's separator text.
std::string moduleTagFile(std::initializer_list<unsigned> fields, const std::string& separator)
{
    std::string command = "node '" ZORV_RUN_MODULE "' '" ZORV_PAGE "'";
    for (const unsigned field : fields) {
        command += " " + std::to_string(field);
    }
    return commandOutput(command + " '" + separator + "'");
}

struct ModuleCase {
    const char* name;
    SYSTEMTIME moment;
    const char* browserSeparator; // as Intl.DateTimeFormat gives it
    TimeSeparator separator;      // what the programs make of the setting
};

void PrintTo(const ModuleCase& moduleCase, std::ostream* out)
{
    *out << moduleCase.name;
}

class PageModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(PageModule, MakesTheNativeLineAndCrLf)
{
    const ModuleCase& c = GetParam();
    const std::optional<TagLine> line = composeTagLine(c.moment, c.separator);
    const std::string expected = line ? std::string(line->text()) + "\r\n" : "";
    const SYSTEMTIME& m = c.moment;
    EXPECT_EQ(moduleTagFile({m.wYear, m.wMonth, m.wDay, m.wHour, m.wMinute, m.wSecond},
                            c.browserSeparator),
              expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kit, PageModule,
    testing::Values(
        ModuleCase{"AMorning", moment(2025, 1, 7, 9, 5, 3, 250), ":", ':'},
        ModuleCase{"Midnight", moment(2025, 1, 1, 0, 0, 0), ":", ':'},
        ModuleCase{"OnePmOnTheTwentyFourHourClock", moment(2025, 6, 15, 13, 0, 0), ":", ':'},
        // The module takes whole seconds: the page drops the milliseconds, never rounds them.
        ModuleCase{"TheYearsLastMoment", moment(2025, 12, 31, 23, 59, 59, 999), ":", ':'},
        ModuleCase{"TheLastYearTheLineHolds", moment(9999, 12, 31, 23, 59, 59), ":", ':'},
        ModuleCase{"AYearBeyond9999", moment(10000, 1, 1, 0, 0, 0), ":", ':'},
        ModuleCase{"Finnish", moment(2025, 1, 7, 9, 5, 3), ".", '.'},
        ModuleCase{"NoSeparator", moment(2025, 1, 7, 9, 5, 3), "", std::nullopt},
        ModuleCase{"FrenchCanadianLongerThanOneCharacter", moment(2025, 1, 7, 9, 5, 3), " h ", ':'},
        ModuleCase{"OneCharacterBeyondAscii", moment(2025, 1, 7, 9, 5, 3), "\xE6\x99\x82", ':'},
        ModuleCase{"AControlCharacter", moment(2025, 1, 7, 9, 5, 3), "\t", ':'}),
    [](const testing::TestParamInfo<ModuleCase>& param) { return std::string(param.param.name); });

// A browser's clock reads years up to 275760: beyond what the moment's fields hold, nothing, rather
// than a year cut to fit.
TEST(PageModuleBeyondTheMomentsFields, MakesNothing)
{
    EXPECT_EQ(moduleTagFile({75535, 1, 7, 9, 5, 3}, ":"), "");
}

} // namespace
