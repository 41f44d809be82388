// Short weekday names for note dates and the Chinese system locale test, with the
// user's and the system's locale set through the registry.
#include "find/dates/locale_names.h"

#include <array>

#include <gtest/gtest.h>

#include "platform/locale_format.h"
#include "temp_device.h"
#include "time_test_support.h"

namespace {

using namespace quorix::testing;

class LocaleNames : public ::testing::Test {
 protected:
  WideString DayName(int day) {
    std::array<WCHAR, DayNameLength> out;
    out.fill(u'#');
    AbbreviatedDayName(day, out);
    const WideString name(out.data());
    EXPECT_LT(name.size(), DayNameLength) << "terminated";
    return name;
  }

  ScopedEnvironment allCategories_{"LC_ALL", "C"};
  TempDevice device_;
};

TEST_F(LocaleNames, HostNamesOfThreeLettersAreTakenWhole) {
  const char16_t* expected[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  for (int day = 0; day < 7; ++day) EXPECT_EQ(DayName(day), expected[day]) << day;
}

TEST_F(LocaleNames, UserNamesAreCutOrKeptByTheirLength) {
  struct Case {
    const char16_t* setting;
    const char16_t* name;  // of Monday (sAbbrevDayName1)
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"sAbbrevDayName1", u"Monda", u"Mon"},  // five characters: the first three
      {u"sAbbrevDayName1", u"Mont", u"Mon"},   // four characters: the first three
      {u"sAbbrevDayName1", u"Mo.", u"Mo."},    // three: whole
      {u"sAbbrevDayName1", u"Mo", u"Mo"},      // two: whole
  };
  for (const auto& c : cases) {
    SetUserLocaleSetting(c.setting, c.name);
    EXPECT_EQ(DayName(1), c.expected) << WideToUtf8(c.name);
  }
  // Sunday is the platform's seventh day.
  SetUserLocaleSetting(u"sAbbrevDayName7", u"Sonntag");
  EXPECT_EQ(DayName(0), u"Son");
  EXPECT_EQ(DayName(2), u"Tue");
}

TEST_F(LocaleNames, ChineseSystemLocaleKeepsTheThirdCharacterOfShortNames) {
  SetUserLocaleSetting(u"sAbbrevDayName1", u"星期一");
  EXPECT_EQ(DayName(1), u"星期一") << "not yet a Chinese system locale";
  SetDeviceSetting(u"SystemLocale", u"00000804");
  ASSERT_TRUE(IsChineseSystemLocale());
  EXPECT_EQ(DayName(1), u"一");
  // A name of two characters has no third one.
  SetUserLocaleSetting(u"sAbbrevDayName1", u"周一");
  EXPECT_EQ(DayName(1), u"");
  // Names of four or more characters are cut whatever the locale.
  SetUserLocaleSetting(u"sAbbrevDayName1", u"Monday");
  EXPECT_EQ(DayName(1), u"Mon");
}

TEST_F(LocaleNames, DaysOutsideTheWeekGiveNoName) {
  EXPECT_EQ(DayName(-1), u"");
  EXPECT_EQ(DayName(7), u"");
}

TEST_F(LocaleNames, ChineseSystemLocaleIsCountryCode86) {
  EXPECT_FALSE(IsChineseSystemLocale());
  struct Case {
    const char16_t* systemLocale;
    bool chinese;
  };
  const Case cases[] = {
      {u"00000804", true},   // China
      {u"00001004", false},  // Singapore (65)
      {u"00000404", false},  // Taiwan (886)
      {u"00000409", false},
  };
  for (const auto& c : cases) {
    SetDeviceSetting(u"SystemLocale", c.systemLocale);
    EXPECT_EQ(IsChineseSystemLocale(), c.chinese) << WideToUtf8(c.systemLocale);
  }
  // The user's country setting counts when the system locale is the user's locale.
  SetUserLocaleSetting(u"iCountry", u"86");
  EXPECT_TRUE(IsChineseSystemLocale());
}

}  // namespace
