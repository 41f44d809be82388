// The single-character case mapping is Unicode's simple mapping, whatever the
// process locale says.
#include "platform/case_map.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(CaseMap, MapsOneUnitAtATime) {
  struct Case {
    char16_t in, lower, upper;
  };
  const Case cases[] = {
      {u'A', u'a', u'A'},         {u'z', u'z', u'Z'},         {u'5', u'5', u'5'},
      {u'Z', u'z', u'Z'},         {u'a', u'a', u'A'},         // the ends of the ASCII letters
      {u'@', u'@', u'@'},         {u'[', u'[', u'['},         {u'`', u'`', u'`'}, {u'{', u'{', u'{'},
      {u'\u007F', u'\u007F', u'\u007F'}, {u'\u00C0', u'\u00E0', u'\u00C0'},  // either side of ASCII's end
      {u'\u00C4', u'\u00E4', u'\u00C4'},  // A umlaut
      {u'\u0130', u'i', u'\u0130'},       // dotted capital I maps to plain i under the simple mapping
      {u'\u03A3', u'\u03C3', u'\u03A3'},  // sigma
      {u'\u00DF', u'\u00DF', u'\u00DF'},  // sharp s has no one-unit upper case
      {u'\xD83D', u'\xD83D', u'\xD83D'},  // a surrogate half stays as it is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharLowerUnit(c.in), c.lower) << static_cast<int>(c.in);
    EXPECT_EQ(CharUpperUnit(c.in), c.upper) << static_cast<int>(c.in);
  }
}

TEST(CaseMap, IgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing; the mapping must not care either way
  EXPECT_EQ(CharLowerUnit(u'I'), u'i');
  EXPECT_EQ(CharUpperUnit(u'i'), u'I');
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
