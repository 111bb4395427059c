// The regional time separator, read from real glibc locales built for the test.
#include "platform/win32.h"
#include "support/files.h"
#include "support/locales.h"
#include "tag/tag_line.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

using testing_files::TempFolder;

// A locale whose time format has nothing between hour and minute.
constexpr const char* runTogetherSource = R"(comment_char %
escape_char /
LC_CTYPE
copy "POSIX"
END LC_CTYPE
LC_TIME
abday "Sun";"Mon";"Tue";"Wed";"Thu";"Fri";"Sat"
day "Sunday";"Monday";"Tuesday";"Wednesday";"Thursday";"Friday";"Saturday"
abmon "Jan";"Feb";"Mar";"Apr";"May";"Jun";"Jul";"Aug";"Sep";"Oct";"Nov";"Dec"
mon "January";"February";"March";"April";"May";"June";"July";"August";"September";"October";"November";"December"
d_t_fmt "%Y-%m-%d %H%M%S"
d_fmt "%Y-%m-%d"
t_fmt "%H%M%S"
am_pm "AM";"PM"
t_fmt_ampm "%I%M%S %p"
END LC_TIME
)";

class RegionalTimeSeparator : public testing::Test {
  protected:
    static void SetUpTestSuite()
    {
        locales = std::make_unique<TempFolder>();
        testing_files::writeFileContent(*locales / "run-together.src", runTogetherSource);
        testing_locales::buildLocales(
            locales->path(), {{"fi_FI", "fi_FI.UTF-8"},
                              {"de_DE", "de_DE.UTF-8"},
                              {"en_US", "en_US.UTF-8"},
                              {"nb_NO", "nb_NO.UTF-8"},
                              {"ja_JP", "ja_JP.UTF-8"},
                              {(*locales / "run-together.src").string(), "run_together.UTF-8"}});
    }
    static void TearDownTestSuite() { locales.reset(); }

    // Makes name the user's locale, as the environment of a started program would.
    static void useLocale(const std::string& name)
    {
        setenv("LOCPATH", locales->path().c_str(), 1);
        setenv("LC_ALL", name.c_str(), 1);
    }

    void TearDown() override
    {
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
    }

    static std::unique_ptr<TempFolder> locales;
};

std::unique_ptr<TempFolder> RegionalTimeSeparator::locales;

TEST_F(RegionalTimeSeparator, ComesFromTheUsersLocale)
{
    struct Case {
        const char* locale;
        TimeSeparator separator;
    };
    for (const Case& c : {
             Case{"fi_FI.UTF-8", '.'},                 // "%H.%M.%S"
             Case{"de_DE.UTF-8", ':'},                 // "%T"
             Case{"en_US.UTF-8", ':'},                 // "%r", the 12-hour "%I:%M:%S %p"
             Case{"nb_NO.UTF-8", '.'},                 // "kl. %H.%M %z": not the text before
             Case{"ja_JP.UTF-8", ':'},                 // three bytes do not fit, so ":"
             Case{"run_together.UTF-8", std::nullopt}, // "%H%M%S": no separator at all
             Case{"C", ':'},
             Case{"xx_NOWHERE.UTF-8", ':'}, // an unknown locale leaves the C locale's
         }) {
        useLocale(c.locale);
        ASSERT_TRUE(c.locale[0] == 'C' || c.locale[0] == 'x' ||
                    std::filesystem::exists(*locales / c.locale / "LC_TIME"))
            << "localedef did not build " << c.locale;
        EXPECT_EQ(regionalTimeSeparator(), c.separator) << c.locale;
    }
}

TEST_F(RegionalTimeSeparator, GetLocaleInfoFailsWhenTheBufferIsTooSmall)
{
    useLocale("fi_FI.UTF-8");
    char text[2] = {'x', 'x'};
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, nullptr, 0), 2);
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, text, 1), 0);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, text, 2), 2);
    EXPECT_STREQ(text, ".");

    useLocale("ja_JP.UTF-8");
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, nullptr, 0), 4);
    EXPECT_EQ(GetLocaleInfoA(GetThreadLocale(), LOCALE_STIME, text, 2), 0);
}

} // namespace
