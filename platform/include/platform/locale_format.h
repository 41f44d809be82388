// Locale identity, locale items and the date and time formats of the user's locale.
//
// Values come from the host's locale data (LC_TIME) of the language and country
// the locale id stands for, with the user's own settings on top: for the user's
// locale, a value under HKEY_CURRENT_USER\Control Panel\International replaces the
// host's value, as on the handheld ("sShortDate", "sTimeFormat", "iCountry",
// "sDate", "sTime", "s1159", "s2359", "sDayName1".."sDayName7",
// "sAbbrevDayName1".."sAbbrevDayName7", "sMonthName1".."sMonthName12",
// "sAbbrevMonthName1".."sAbbrevMonthName12"; day 1 is Monday, 7 Sunday).
// LOCALE_NOUSEROVERRIDE ignores those values.
//
// Which locale is the user's and which the system's:
//   user:   HKEY_CURRENT_USER\Control Panel\International "Locale" (REG_SZ, the id in
//           hexadecimal, "00000804"; or REG_DWORD), else the host's locale (LC_ALL,
//           LC_TIME, LANG; "C" and "POSIX" count as English (United States)).
//   system: HKEY_LOCAL_MACHINE\Software\Quorix\Device "SystemLocale" (same forms),
//           else the host's locale.
//
// Results follow the platform: the number of units written including the
// terminator; with a buffer size of 0, the number needed (the buffer is not
// touched); 0 on failure with the last error set (ERROR_INSUFFICIENT_BUFFER,
// ERROR_INVALID_PARAMETER, ERROR_INVALID_FLAGS).
#pragma once

#include "platform/errors.h"
#include "platform/types.h"

using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_INVARIANT = 0x007F;

constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;

constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;  // Monday; up to LOCALE_SDAYNAME7 = Sunday
constexpr LCTYPE LOCALE_SDAYNAME7 = 0x0030;
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;  // Monday; up to LOCALE_SABBREVDAYNAME7 = Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME2 = 0x0032;
constexpr LCTYPE LOCALE_SABBREVDAYNAME3 = 0x0033;
constexpr LCTYPE LOCALE_SABBREVDAYNAME4 = 0x0034;
constexpr LCTYPE LOCALE_SABBREVDAYNAME5 = 0x0035;
constexpr LCTYPE LOCALE_SABBREVDAYNAME6 = 0x0036;
constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x0037;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;  // January; up to 0x0043 = December
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;  // up to 0x004F
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;

constexpr DWORD DATE_SHORTDATE = 0x0001;

constexpr DWORD TIME_NOMINUTESORSECONDS = 0x0001;
constexpr DWORD TIME_NOSECONDS = 0x0002;
constexpr DWORD TIME_NOTIMEMARKER = 0x0004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x0008;

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();

// Fails with ERROR_INVALID_PARAMETER for a locale id the layer does not know and
// ERROR_INVALID_FLAGS for an item it does not offer.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataSize);

// The date part of date (the present local date when null) in the short date
// format (DATE_SHORTDATE, or no flags) or in the picture given. Picture elements:
// d dd ddd dddd (day, two digits, abbreviated and full day name), M MM MMM MMMM
// (month likewise), y yy yyyy (year without century, two digits, full), text in
// single quotes ('' is a quote); other characters stand for themselves. The day of
// the week is computed from the date; wDayOfWeek and the time are ignored.
// A picture together with DATE_SHORTDATE fails with ERROR_INVALID_FLAGS; an
// invalid date (31 February, a year before 1601) with ERROR_INVALID_PARAMETER.
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR text, int textSize);

// The time part of time (the present local time when null) in the locale's time
// format or in the picture given: h hh (12-hour clock), H HH (24-hour clock), m mm,
// s ss, t tt (first character of / whole AM or PM text), quoted text as above.
// TIME_NOSECONDS drops the seconds with the separator before them (after them when
// they come first); TIME_NOMINUTESORSECONDS likewise minutes and seconds;
// TIME_NOTIMEMARKER the AM/PM text; TIME_FORCE24HOURFORMAT shows h as H.
// An invalid time fails with ERROR_INVALID_PARAMETER.
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text, int textSize);

namespace quorix {

// Settles the regional settings for a stretch of work on one thread, such as
// one request of a search worker that formats thousands of dates: while it
// lives, the thread's locale, date and time format, time zone and clock calls
// ask the registry once, at its start, whether the settings changed, instead
// of once per value read. A change made meanwhile applies from the next
// stretch (or to calls made outside one). Stretches nest; the outermost counts.
class SettledRegionalSettings {
 public:
  SettledRegionalSettings();
  ~SettledRegionalSettings();
  SettledRegionalSettings(const SettledRegionalSettings&) = delete;
  SettledRegionalSettings& operator=(const SettledRegionalSettings&) = delete;
};

}  // namespace quorix
