// Host locale formats (strftime) turned into the platform's format pictures, for
// the formats host locales actually use.
#include <gtest/gtest.h>

#include "locale/host_locale_data.h"

namespace {

TEST(PictureFromStrftime, ConvertsHostFormats) {
  struct Case {
    const char* format;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"%m/%d/%y", u"MM/dd/yy"},                 // C
      {"%d.%m.%Y", u"dd.MM.yyyy"},               // de_DE
      {"%d/%m/%Y", u"dd/MM/yyyy"},               // en_GB
      {"%Y-%m-%d", u"yyyy-MM-dd"},               // sv_SE
      {"%Y年%m月%d日", u"yyyy年MM月dd日"},       // ja_JP
      {"%e/%-m/%y", u"d/M/yy"},
      {"%a %d %b %Y", u"ddd dd MMM yyyy"},
      {"%A, %B %e", u"dddd, MMMM d"},
      {"%D", u"MM/dd/yy"},
      {"%F", u"yyyy-MM-dd"},
      {"%H:%M:%S", u"HH:mm:ss"},                 // C, de_DE
      {"%r", u"hh:mm:ss tt"},                    // en_US, through its AM/PM format
      {"%p %I:%M:%S", u"tt hh:mm:ss"},           // ko_KR
      {"%l:%M %P", u"h:mm tt"},
      {"%T", u"HH:mm:ss"},
      {"%R", u"HH:mm"},
      {"%Hh%M", u"HH'h'mm"},                     // letters become quoted text
      {"%d 'de' %B", u"dd '''de''' MMMM"},       // quotes too
      {"%Ey %OH %Z%j %%", u"yy HH  %"},          // modifiers skipped, unknown conversions left out
      {"%", u"%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorix::locale::PictureFromStrftime(c.format, "%I:%M:%S %p"), c.expected) << c.format;
  }
}

}  // namespace
