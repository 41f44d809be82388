// Locale items, date formats and time formats: the host's C locale, the user's
// overrides in the registry, the system locale, and the platform's buffer rules.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/device_clock.h"
#include "platform/errors.h"
#include "platform/locale_format.h"
#include "temp_device.h"
#include "time_test_support.h"

namespace {

using namespace quorix::testing;

// Every test runs on the host's C locale, whatever the machine's own setting.
class Locale : public ::testing::Test {
 protected:
  // Members are built in declaration order and torn down in reverse, so the C locale is in force
  // before the device exists and until after it is gone. LC_ALL outranks LC_TIME and LANG, so the
  // machine's own values of those cannot reach a test.
  ScopedEnvironment allCategories_{"LC_ALL", "C"};
  // A new device for each test: no setting written by another test is there, so a value that a
  // test has not set itself comes from the host's locale.
  TempDevice device_;
};

// Asks for the size first and then for the text, and checks that both calls agree. The size counts
// the terminator: "Mon" gives 4, a buffer of 4 units, and 3 units after the last resize. A refused
// item comes back as "(failed)", so the caller's comparison shows it.
WideString Item(LCID locale, LCTYPE type) {
  const int size = GetLocaleInfoW(locale, type, nullptr, 0);
  if (size <= 0) return u"(failed)";
  WideString text(static_cast<std::size_t>(size), u'\0');
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  EXPECT_EQ(GetLocaleInfoW(locale, type, text.data(), size), size);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

// Formats into a fixed buffer with room for 95 characters and the terminator. A null date stands
// for the device's present time and a null picture for the locale's own. An empty result still
// counts its terminator, so 1 means success with no text and 0 means failure; the empty picture in
// FormatsDatePictures relies on that difference.
WideString Date(DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LCID locale = LOCALE_USER_DEFAULT) {
  WCHAR text[96] = {};
  const int written = GetDateFormatW(locale, flags, date, picture, text, 96);
  return written > 0 ? WideString(text) : u"(failed)";
}

// The counterpart of Date for times, with the same buffer size, the same meaning of null arguments
// and the same "(failed)" mark.
WideString Time(DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LCID locale = LOCALE_USER_DEFAULT) {
  WCHAR text[96] = {};
  const int written = GetTimeFormatW(locale, flags, time, picture, text, 96);
  return written > 0 ? WideString(text) : u"(failed)";
}

TEST_F(Locale, HostCLocaleGivesEnglishItems) {
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  struct Case {
    LCTYPE type;
    const char16_t* expected;
  };
  // Day items count from Monday as 1 to Sunday as 7, unlike SYSTEMTIME, where Sunday is 0. The
  // month items follow one another, so the first one plus 11 is December. Numeric items such as
  // the country come back as text too.
  const Case cases[] = {
      {LOCALE_SABBREVDAYNAME1, u"Mon"}, {LOCALE_SABBREVDAYNAME6, u"Sat"}, {LOCALE_SABBREVDAYNAME7, u"Sun"},
      {LOCALE_SDAYNAME1, u"Monday"},    {LOCALE_SDAYNAME7, u"Sunday"},    {LOCALE_SMONTHNAME1 + 11, u"December"},
      {LOCALE_SABBREVMONTHNAME1, u"Jan"}, {LOCALE_ICOUNTRY, u"1"},       {LOCALE_ILANGUAGE, u"0409"},
      {LOCALE_SSHORTDATE, u"MM/dd/yy"}, {LOCALE_STIMEFORMAT, u"HH:mm:ss"}, {LOCALE_SDATE, u"/"},
      {LOCALE_STIME, u":"},             {LOCALE_S1159, u"AM"},            {LOCALE_S2359, u"PM"},
  };
  // The same answer is expected by three routes: the user's default, the system default and the
  // explicit id. With an empty registry they lead to one locale.
  for (const auto& c : cases) {
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, c.type), c.expected) << std::hex << c.type;
    EXPECT_EQ(Item(LOCALE_SYSTEM_DEFAULT, c.type), c.expected) << std::hex << c.type;
    EXPECT_EQ(Item(0x0409, c.type), c.expected) << std::hex << c.type;
  }
}

TEST_F(Locale, AnswersTheSizeQueryAndRefusesShortBuffers) {
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, nullptr, 0), 4);
  // Filled with x so that a missing terminator would show: after "Mon" is written, the fourth unit
  // must have become zero, or the text would read on into the remaining x's.
  WCHAR text[8] = {u'x', u'x', u'x', u'x', u'x'};
  // Cleared first, so that the error checked below must come from the refused call and not from an
  // earlier one.
  SetLastError(ERROR_SUCCESS);
  // Three units hold the letters of "Mon" but not its terminator, so the call is refused instead
  // of cutting the text short.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, text, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, text, 4), 4);
  EXPECT_EQ(WideView(text), u"Mon");
  // A null buffer is a size query only together with a size of 0; with any room claimed it is a
  // bad argument.
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, nullptr, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, text, -1), 0);

  const SYSTEMTIME date = MakeTime(2004, 5, 6);
  // "05/06/04" has 8 characters, 9 with the terminator. The 8 units of text are therefore exactly
  // one too few in the next call.
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, nullptr, 0), 9);
  EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // MakeTime leaves the hour and minute at 0, so the text is "00:00": 5 characters and the
  // terminator.
  EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &date, nullptr, nullptr, 0), 6);
}

TEST_F(Locale, RefusesUnknownLocalesAndItems) {
  WCHAR text[32];
  SetLastError(ERROR_SUCCESS);
  // An unknown locale and an unknown item give different error codes. That also lets the second
  // check do without clearing the error, as the code left by the first call would not satisfy it.
  EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_ICOUNTRY, text, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x9999, text, 32), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

TEST_F(Locale, UserSettingsReplaceTheHostsValues) {
  // Longer than the host's "Mon" on purpose: the size query further down must answer 7, for 6
  // letters and the terminator, which shows that sizes are taken from the setting as well.
  SetUserLocaleSetting(u"sAbbrevDayName1", u"Montag");
  SetUserLocaleSetting(u"sAbbrevDayName7", u"So");
  SetUserLocaleSetting(u"sShortDate", u"dd.MM.yyyy");
  SetUserLocaleSetting(u"sTimeFormat", u"h:mm:ss tt");
  SetUserLocaleSetting(u"s2359", u"pm");
  SetUserLocaleSetting(u"iCountry", u"49");
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1), u"Montag");
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME7), u"So");
  // This day has no setting, so the host's name stays: settings replace single items, not the
  // whole locale.
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME2), u"Tue");
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"49");
  EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, nullptr, 0), 7);
  // The separators follow the pictures the user chose.
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SDATE), u".");
  // The chosen time picture separates with a colon just as the host's does, so of these two checks
  // the one on LOCALE_SDATE is the one that tells the pictures apart.
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_STIME), u":");
  // LOCALE_NOUSEROVERRIDE sees the host's values.
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 | LOCALE_NOUSEROVERRIDE), u"Mon");
  // The separator is derived from the host's MM/dd/yy again, so the flag reaches derived items as
  // well as stored ones.
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_SDATE | LOCALE_NOUSEROVERRIDE), u"/");

  // A Monday, so that "ddd" below has to use the first day name, which the user has replaced.
  const SYSTEMTIME moment = MakeTime(2004, 5, 3, 14, 5, 9);  // a Monday
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");
  EXPECT_EQ(Date(0, &moment, nullptr), u"03.05.2004");
  // The date functions take the same flag: the host's picture is used although the user has set
  // another.
  EXPECT_EQ(Date(DATE_SHORTDATE | LOCALE_NOUSEROVERRIDE, &moment, nullptr), u"05/03/04");
  // A picture given by the caller still takes its names from the user's settings.
  EXPECT_EQ(Date(0, &moment, u"ddd d"), u"Montag 3");
  // With "h" the hour 14 becomes 2 without a leading zero. Dropping the seconds takes the colon
  // before them along and leaves the marker, here the user's "pm".
  EXPECT_EQ(Time(TIME_NOSECONDS, &moment, nullptr), u"2:05 pm");
  EXPECT_EQ(Time(0, &moment, nullptr), u"2:05:09 pm");
}

// The command with which another program (the device tool) sets the user's
// short date format.
std::string ShortDateCommand(const TempDevice& device, const std::string& picture) {
  // The link /proc/self/exe names the running test program, so the tool has to be in the same
  // folder as the tests.
  const std::string tool = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quorix-device").string();
  // The single quotes carry the space and the backslashes of the key through the shell unchanged.
  // The key must stay the one InternationalKey names, or the tool would change a setting that the
  // tests do not read.
  return "'" + tool + "' --device '" + device.path().string() +
         "' reg set 'HKCU\\Control Panel\\International' sShortDate sz " + picture + " >/dev/null";
}

// Settings are read once and kept until the registry changes: a change made
// here, one made by another program, and a switch to another device all show
// at the next call.
TEST_F(Locale, ChangedSettingsShowAtTheNextCall) {
  const SYSTEMTIME moment = MakeTime(2004, 5, 3, 14, 5, 9);
  SetUserLocaleSetting(u"sShortDate", u"dd.MM.yyyy");
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");
  // Asked a second time so that a kept setting has been used before the other program changes it.
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");

  const std::string command = ShortDateCommand(device_, "yyyy-MM-dd");
  // std::system returns when the tool has ended, so its change is complete before the next date is
  // formatted. The test stops if the tool fails, as the checks after it would mean nothing.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"2004-05-03") << "changed by another program";

  HKEY key = nullptr;
  // The key is opened by hand because the shared helpers write values but do not delete them.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, InternationalKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"sShortDate"), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"05/03/04") << "deleted here";

  // The setting is put back so that the first device differs from the host's format; otherwise the
  // switch below could not be seen.
  SetUserLocaleSetting(u"sShortDate", u"dd.MM.yyyy");
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");
  // Making a second device points QUORIX_DEVICE at it and resets the device folder, so from here
  // settings are read from its registry. When it goes, the variable is unset and not turned back
  // to device_, so it belongs at the end of a test.
  TempDevice other;
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"05/03/04") << "another device has no setting";
}

// A settled stretch (one request of a search worker) formats with the settings
// in force at its start; a change made meanwhile, here or by another program,
// shows from the next stretch on, and at once outside one.
TEST_F(Locale, SettledSettingsShowChangesAtTheNextStretch) {
  const SYSTEMTIME moment = MakeTime(2004, 5, 3, 14, 5, 9);
  SetUserLocaleSetting(u"sShortDate", u"dd.MM.yyyy");
  const std::string command = ShortDateCommand(device_, "yyyy-MM-dd");
  {
    // The stretch lasts as long as this object. The first date read inside it fixes the picture
    // that the later checks in the block expect.
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004") << "changed by another program meanwhile";
    {
      // It begins after the tool's change and yet must show the old format: an inner object joins
      // the stretch already running and does not read the settings anew.
      quorix::SettledRegionalSettings nested;
      EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004") << "a nested stretch is the same stretch";
    }
  }
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"2004-05-03") << "outside a stretch";
  {
    // The earlier stretch has ended with its block, so this one starts from the format the tool
    // has written.
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"2004-05-03") << "the next stretch";
    SetUserLocaleSetting(u"sShortDate", u"d/M/yyyy");
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"2004-05-03") << "changed here meanwhile";
  }
  // Started after the last change, it formats with d/M/yyyy: 3 May becomes "3/5/2004" without
  // leading zeros.
  quorix::SettledRegionalSettings settled;
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"3/5/2004");
}

// The registry may change just after a stretch begins (the dialog saves its
// history as a find starts): what the stretch reads after that is settled all
// the same, not read again at each date.
TEST_F(Locale, ASettingReadAfterAChangeInTheStretchStaysSettled) {
  const SYSTEMTIME moment = MakeTime(2004, 5, 3, 14, 5, 9);
  SetUserLocaleSetting(u"sShortDate", u"dd.MM.yyyy");
  const std::string command = ShortDateCommand(device_, "yyyy-MM-dd");
  {
    quorix::SettledRegionalSettings settled;
    // Changes the registry after the stretch has begun but before it has read anything, and with a
    // value that does not touch the short date. The date below is thus the first one read after a
    // change.
    SetUserLocaleSetting(u"sTimeFormat", u"HH:mm");
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"03.05.2004") << "changed by another program meanwhile";
  }
  quorix::SettledRegionalSettings settled;
  EXPECT_EQ(Date(DATE_SHORTDATE, &moment, nullptr), u"2004-05-03") << "the next stretch";
}

// What a stretch keeps of its locale items and pictures: a change of the host
// locale or of the settings shows from the next stretch (and at once outside
// one), and every set of dropped time elements keeps a picture of its own.
TEST_F(Locale, ItemsKeptInAStretchFollowChangesFromTheNextStretch) {
  const SYSTEMTIME moment = MakeTime(2004, 5, 3, 14, 5, 9);
  // Optional, so that the host locale can be changed in the middle of one block and put back at a
  // chosen point later, which a plain scoped object could not do.
  std::optional<ScopedEnvironment> german;
  {
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1");
    // The first item has already been read, so the stretch must go on answering "1" although the
    // environment now names a German locale.
    german.emplace("LC_ALL", "de_DE");
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1") << "the host locale is settled for the stretch";
  }
  {
    quorix::SettledRegionalSettings next;
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"49") << "the next stretch";
  }
  // Runs the destructor of ScopedEnvironment, which puts back the "C" that the fixture had set.
  german.reset();
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1") << "outside a stretch, at once";
  {
    quorix::SettledRegionalSettings settled;
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"1");
    // The four calls alternate between flags, and the first is repeated at the end. A picture kept
    // without regard to its flags would give "14:05:09" or "14" in the wrong place.
    EXPECT_EQ(Time(TIME_NOSECONDS, &moment, nullptr), u"14:05");
    EXPECT_EQ(Time(0, &moment, nullptr), u"14:05:09");
    EXPECT_EQ(Time(TIME_NOMINUTESORSECONDS, &moment, nullptr), u"14");
    EXPECT_EQ(Time(TIME_NOSECONDS, &moment, nullptr), u"14:05");
    // Changes the picture and, through it, the time separator; both checks that follow must still
    // show the host's.
    SetUserLocaleSetting(u"sTimeFormat", u"hh.mm tt");
    EXPECT_EQ(Time(TIME_NOSECONDS, &moment, nullptr), u"14:05") << "settled for the stretch";
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_STIME), u":") << "settled for the stretch";
  }
  {
    quorix::SettledRegionalSettings next;
    // "hh" writes 14 as 02. The picture has no seconds, so TIME_NOSECONDS takes nothing away, and
    // the marker is the host's since the user has set none.
    EXPECT_EQ(Time(TIME_NOSECONDS, &moment, nullptr), u"02.05 PM");
    // Dropping the marker also drops the space before it, so the text ends with the minutes.
    EXPECT_EQ(Time(TIME_NOSECONDS | TIME_NOTIMEMARKER, &moment, nullptr), u"02.05");
    EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_STIME), u".");
  }
  SetUserLocaleSetting(u"iCountry", u"44");
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"44") << "outside a stretch, at once";
  // This stretch is still open when the device changes below. In ChangedSettingsShowAtTheNextCall
  // no stretch is open, and there the switch shows at once.
  quorix::SettledRegionalSettings last;
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"44");
  TempDevice other;
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"44") << "another device shows from the next stretch";
}

TEST_F(Locale, UserAndSystemLocalesComeFromTheRegistry) {
  // Ids are stored as hexadecimal text. The user's locale is kept under the user's root key and
  // the system locale under the machine's, and here they differ so that a mix-up would show.
  SetUserLocaleSetting(u"Locale", u"00000407");
  SetDeviceSetting(u"SystemLocale", u"00000804");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0804u);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0804);
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"49");
  EXPECT_EQ(Item(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY), u"86");
  // An id given by the caller is looked up as it is, whatever the two settings say.
  EXPECT_EQ(Item(0x0404, LOCALE_ICOUNTRY), u"886");
  EXPECT_EQ(Item(LOCALE_SYSTEM_DEFAULT, LOCALE_ILANGUAGE), u"0804");

  // The user's settings belong to the user's locale only.
  SetUserLocaleSetting(u"iCountry", u"44");
  EXPECT_EQ(Item(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY), u"44");
  // What counts is the locale, not how it is named: 0x0407 is the user's locale at this point, so
  // the user's country code applies to it as well.
  EXPECT_EQ(Item(0x0407, LOCALE_ICOUNTRY), u"44");
  EXPECT_EQ(Item(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY), u"86");

  // A number, or an id the layer does not know, in the settings.
  SetRegistryDword(HKEY_LOCAL_MACHINE, DeviceSettingsKey, u"SystemLocale", 0x0411);
  // The value was written as a REG_DWORD this time, and both forms must be understood.
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0411u);
  SetUserLocaleSetting(u"Locale", u"0000ABCD");
  // The text is proper hexadecimal but names no known locale, so the host's C locale decides
  // again. Text that is no number, as below, ends the same way.
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  SetUserLocaleSetting(u"Locale", u"German");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
}

TEST_F(Locale, HostLocaleNameChoosesTheLocaleId) {
  struct Case {
    const char* name;
    LCID expected;
  };
  // The codeset after the dot and the modifier after the at sign play no part. A language without
  // a country gets a usual one: "de" gives the same id as "de_DE". POSIX and unknown names fall
  // back to 0x0409.
  const Case cases[] = {
      {"de_DE.UTF-8", 0x0407}, {"de_AT", 0x0C07}, {"de", 0x0407},         {"zh_CN.GB2312", 0x0804},
      {"zh", 0x0804},          {"zh_TW", 0x0404}, {"en_GB.UTF-8@euro", 0x0809}, {"POSIX", 0x0409},
      {"xx_YY", 0x0409},
  };
  for (const auto& c : cases) {
    ScopedEnvironment name("LC_ALL", c.name);
    EXPECT_EQ(GetUserDefaultLCID(), c.expected) << c.name;
  }
  // The fixture has set LC_ALL, which would hide the two variables below, so it has to be removed
  // first.
  ScopedEnvironment noAll("LC_ALL", std::nullopt);
  ScopedEnvironment time("LC_TIME", "fr_CA.UTF-8");
  ScopedEnvironment language("LANG", "de_DE.UTF-8");
  EXPECT_EQ(GetUserDefaultLCID(), 0x0C0Cu) << "LC_TIME before LANG";
  {
    // When this block ends, LC_ALL is unset again, because that is the state the object found.
    ScopedEnvironment emptyAll("LC_ALL", "");
    EXPECT_EQ(GetUserDefaultLCID(), 0x0C0Cu) << "an empty LC_ALL counts as not set";
  }
  // A second object for the same variable is fine, since they unwind in reverse order: this one
  // restores the French value and the earlier one then restores the host's.
  ScopedEnvironment noTime("LC_TIME", std::nullopt);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u) << "LANG last";
}

TEST_F(Locale, FormatsDatePictures) {
  const SYSTEMTIME date = MakeTime(2004, 5, 6, 23, 59, 59);  // a Thursday
  struct Case {
    const char16_t* picture;
    const char16_t* expected;
  };
  // Text between single quotes is copied, two quotes in a row give one, and an open quote runs to
  // the end. Letters that mean nothing in a date are copied as well, hence "hh" unchanged. One "y"
  // writes the year within the century without a leading zero: 2004 gives 4, and "yy" gives 04.
  const Case cases[] = {
      {u"d/M/y", u"6/5/4"},
      {u"dd.MM.yy", u"06.05.04"},
      {u"yyyy-MM-dd", u"2004-05-06"},
      {u"ddd, MMM d yyyy", u"Thu, May 6 2004"},
      {u"dddd d MMMM", u"Thursday 6 May"},
      {u"'day' d", u"day 6"},
      {u"d 'o''clock'", u"6 o'clock"},
      {u"''d''", u"'6'"},
      {u"d 'unterminated", u"6 unterminated"},
      {u"dx hh", u"6x hh"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(Date(0, &date, c.picture), c.expected) << WideToUtf8(c.picture);
  // Years of one digit after the century.
  const SYSTEMTIME early = MakeTime(2009, 12, 31);
  EXPECT_EQ(Date(0, &early, u"y yy yyyy"), u"9 09 2009");
}

TEST_F(Locale, DateFormatRefusesBadArguments) {
  SetLastError(ERROR_SUCCESS);
  const SYSTEMTIME date = MakeTime(2004, 5, 6);
  // A flag that chooses the locale's picture and a picture from the caller exclude each other.
  EXPECT_EQ(Date(DATE_SHORTDATE, &date, u"d"), u"(failed)");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(Date(0x0002, &date, nullptr), u"(failed)");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // In order: 29 February in a year that is no leap year, a day that February never has, a year
  // before FILETIME begins in 1601, and a month of 0.
  const SYSTEMTIME invalid[] = {MakeTime(2003, 2, 29), MakeTime(2004, 2, 31), MakeTime(1600, 1, 1), MakeTime(2004, 0, 1)};
  for (const auto& bad : invalid) {
    EXPECT_EQ(Date(DATE_SHORTDATE, &bad, nullptr), u"(failed)") << Describe(bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The time of day and day of week are not looked at.
  SYSTEMTIME odd = MakeTime(2004, 5, 6, 99, 99);
  // The weekday must be worked out from the date itself: 6 May 2004 is a Thursday, and neither
  // this 9 nor the impossible time of day may disturb it.
  odd.wDayOfWeek = 9;
  EXPECT_EQ(Date(0, &odd, u"ddd d"), u"Thu 6");
}

TEST_F(Locale, FormatsTimePicturesAndFlags) {
  const SYSTEMTIME afternoon = MakeTime(2004, 5, 6, 14, 5, 9);
  const SYSTEMTIME midnight = MakeTime(2004, 5, 6, 0, 7, 3);
  struct Case {
    const SYSTEMTIME* time;
    DWORD flags;
    const char16_t* picture;
    const char16_t* expected;
  };
  // A dropped element takes a separator along: the one before it, or the one after it when it
  // comes first, so "ss.mm" leaves "05" and "tt hh:mm:ss" starts with the hour. Midnight is 12 on
  // the 12-hour clock. The 24-hour flag changes the hour but keeps the marker, which gives "14:05
  // PM".
  const Case cases[] = {
      {&afternoon, 0, u"hh:mm:ss tt", u"02:05:09 PM"},
      {&afternoon, 0, u"h:mm t", u"2:05 P"},
      {&afternoon, 0, u"H:m:s", u"14:5:9"},
      {&afternoon, 0, u"HH'h'mm", u"14h05"},
      {&midnight, 0, u"h:mm tt", u"12:07 AM"},
      {&midnight, 0, u"HH:mm", u"00:07"},
      {&afternoon, TIME_NOSECONDS, u"hh:mm:ss tt", u"02:05 PM"},
      {&afternoon, TIME_NOMINUTESORSECONDS, u"hh:mm:ss tt", u"02 PM"},
      {&afternoon, TIME_NOTIMEMARKER, u"hh:mm:ss tt", u"02:05:09"},
      {&afternoon, TIME_NOTIMEMARKER, u"tt hh:mm:ss", u"02:05:09"},
      {&afternoon, TIME_NOSECONDS, u"ss.mm", u"05"},
      {&afternoon, TIME_FORCE24HOURFORMAT, u"hh:mm tt", u"14:05 PM"},
      {&afternoon, TIME_NOSECONDS, nullptr, u"14:05"},
      {&afternoon, 0, nullptr, u"14:05:09"},
  };
  for (const auto& c : cases) {
    // A null picture is valid input here but cannot be converted for the message, so a fixed word
    // replaces it.
    EXPECT_EQ(Time(c.flags, c.time, c.picture), c.expected) << (c.picture ? WideToUtf8(c.picture) : "(locale)");
  }
}

TEST_F(Locale, TimeFormatRefusesBadArguments) {
  // One field at a time lies just past its range: hour 24, minute 60, second 60 and millisecond
  // 1000.
  const SYSTEMTIME invalid[] = {MakeTime(2004, 5, 6, 24), MakeTime(2004, 5, 6, 0, 60), MakeTime(2004, 5, 6, 0, 0, 60),
                                MakeTime(2004, 5, 6, 0, 0, 0, 1000)};
  for (const auto& bad : invalid) {
    // Cleared in each round, so that the code left by the previous bad time cannot pass for this
    // one's.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Time(0, &bad, nullptr), u"(failed)") << Describe(bad);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  const SYSTEMTIME time = MakeTime(2004, 5, 6, 1);
  EXPECT_EQ(Time(0x10, &time, nullptr), u"(failed)");
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  // The date is not looked at.
  const SYSTEMTIME noDate = MakeTime(0, 0, 0, 9, 30);
  EXPECT_EQ(Time(TIME_NOSECONDS, &noDate, nullptr), u"09:30");
}

TEST_F(Locale, FormatsThePresentDeviceTimeWithoutADate) {
  // The text has no Z, and the same hour is expected back below whatever zone the host has.
  SetDeviceSetting(u"ClockFixed", u"2024-01-15 18:30:45");
  EXPECT_EQ(Date(DATE_SHORTDATE, nullptr, nullptr), u"01/15/24");
  EXPECT_EQ(Time(0, nullptr, nullptr), u"18:30:45");
}

}  // namespace
