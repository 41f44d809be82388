// GetDateFormatW and GetTimeFormatW: a date or time written with a format picture
// of the locale (short date, time format) or of the caller.
#include <optional>
#include <string>

#include "platform/device_clock.h"
#include "platform/file_time.h"
#include "platform/locale_format.h"
#include "locale/format_picture.h"
#include "locale/locale_items.h"
#include "locale/text_output.h"
#include "time/civil_date.h"

namespace {

using namespace quorix::locale;

// Pads with leading zeros up to minimumDigits and never cuts a longer number: 7 with 2 gives "07",
// 2024 with 1 gives "2024".
WideString Number(int value, int minimumDigits) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < minimumDigits) digits.insert(0, minimumDigits - digits.size(), '0');
  return Utf8ToWide(digits);
}

// A locale item the format needs; failures were reported by LocaleItemText.
std::optional<WideString> Item(LCID locale, DWORD overrideFlag, LCTYPE type) {
  // The override flag goes into the same word as the item type, so every name and marker in one
  // result follows the caller's choice about user overrides.
  return LocaleItemText(locale, type | overrideFlag);
}

std::optional<WideString> FormatDate(LCID locale, DWORD overrideFlag, const SYSTEMTIME& date, WideStringView picture) {
  // The weekday is worked out from year, month and day; date.wDayOfWeek is not read, so a caller
  // may leave it unset. A Sunday is 0 here and becomes day item 6, the seventh name, while a
  // Wednesday goes from 3 to 2, the third.
  const int weekday = quorix::civil::WeekdayFromDays(quorix::civil::DaysFromCivil(date.wYear, date.wMonth, date.wDay));
  // Day name items count from Monday.
  const LCTYPE dayItem = static_cast<LCTYPE>((weekday + 6) % 7);
  WideString text;
  for (const auto& token : SplitPicture(picture, u"dMy")) {
    std::optional<WideString> piece;
    // SplitPicture returns only text tokens and the letters passed to it, so each token reaches a
    // case that fills piece. A letter added to that set needs its own case, because an empty piece
    // is taken as a failure below.
    switch (token.letter) {
      case 0: piece = token.text; break;
      case u'd':
        if (token.count <= 2) {
          piece = Number(date.wDay, token.count);
        } else {
          piece = Item(locale, overrideFlag, (token.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayItem);
        }
        break;
      case u'M':
        if (token.count <= 2) {
          piece = Number(date.wMonth, token.count);
        } else {
          // The month name items are consecutive and wMonth counts from 1, hence the -1. The
          // caller has to have checked the month, since 0 or 13 would select a neighbouring item.
          piece = Item(locale, overrideFlag,
                       (token.count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + date.wMonth - 1);
        }
        break;
      // For 2005, "y" gives "5" and "yy" gives "05"; three or more letters give the whole year
      // without padding.
      case u'y': piece = token.count <= 2 ? Number(date.wYear % 100, token.count) : Number(date.wYear, 1); break;
    }
    // Only a locale item can leave piece empty. The whole result is given up then, rather than
    // returned with a gap.
    if (!piece) return std::nullopt;
    text += *piece;
  }
  return text;
}

std::optional<WideString> FormatTime(LCID locale, DWORD flags, DWORD overrideFlag, const SYSTEMTIME& time,
                                     WideStringView picture) {
  // The letters to leave out. With both of the first two flags set "s" appears twice, which does
  // no harm because the string is only searched.
  WideString dropped;
  if (flags & TIME_NOMINUTESORSECONDS) dropped += u"ms";
  if (flags & TIME_NOSECONDS) dropped += u"s";
  if (flags & TIME_NOTIMEMARKER) dropped += u"t";
  // Hours 0 and 12 both show as 12 on the 12-hour clock, and 13 shows as 1.
  const int hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
  WideString text;
  // Elements are dropped before anything is formatted, so that their separators go too: "HH:mm:ss"
  // without seconds becomes "HH:mm".
  for (const auto& token : DropElements(SplitPicture(picture, u"hHmst"), dropped)) {
    const int digits = token.count >= 2 ? 2 : 1;
    std::optional<WideString> piece;
    switch (token.letter) {
      case 0: piece = token.text; break;
      // The force flag changes only what "h" prints. "H" is on the 24-hour clock anyway, and a
      // time marker stays unless its own flag drops it.
      case u'h': piece = Number((flags & TIME_FORCE24HOURFORMAT) ? time.wHour : hour12, digits); break;
      case u'H': piece = Number(time.wHour, digits); break;
      case u'm': piece = Number(time.wMinute, digits); break;
      case u's': piece = Number(time.wSecond, digits); break;
      case u't':
        // Noon (12) already takes the afternoon marker, midnight (0) the morning one.
        piece = Item(locale, overrideFlag, time.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
        // A single "t" keeps only the first character, "A" for "AM". The size test matters for a
        // locale with an empty marker, which resize(1) would turn into a null character.
        if (piece && token.count == 1 && piece->size() > 1) piece->resize(1);
        break;
    }
    if (!piece) return std::nullopt;
    text += *piece;
  }
  return text;
}

// The picture to use: the caller's, or the locale's item.
std::optional<WideString> PictureFor(LCID locale, DWORD overrideFlag, LPCWSTR picture, LCTYPE localeItem) {
  // Only a null pointer selects the locale's picture; an empty string counts as the caller's own.
  if (picture) return WideString(WideView(picture));
  return Item(locale, overrideFlag, localeItem);
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR text, int textSize) {
  const DWORD overrideFlag = flags & LOCALE_NOUSEROVERRIDE;
  const DWORD formatFlags = flags & ~LOCALE_NOUSEROVERRIDE;
  // The short date flag only names the locale picture that is used by default anyway, so it is
  // refused together with a caller's picture.
  if ((formatFlags & ~DATE_SHORTDATE) != 0 || (picture && formatFlags != 0)) return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME day{};
  if (date) {
    day = *date;
  } else {
    GetLocalTime(&day);
  }
  // Only the date counts: a valid date with any time of day converts.
  SYSTEMTIME dateOnly{day.wYear, day.wMonth, 0, day.wDay, 0, 0, 0, 0};
  FILETIME ignored{};
  // The conversion serves purely as a range check and its result is dropped. It has to come before
  // FormatDate, which computes name items from the month without checking it.
  if (!SystemTimeToFileTime(&dateOnly, &ignored)) return Fail(ERROR_INVALID_PARAMETER);
  const auto format = PictureFor(locale, overrideFlag, picture, LOCALE_SSHORTDATE);
  if (!format) return 0;
  const auto result = FormatDate(locale, overrideFlag, day, *format);
  return result ? CopyResult(*result, text, textSize) : 0;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text, int textSize) {
  const DWORD overrideFlag = flags & LOCALE_NOUSEROVERRIDE;
  const DWORD formatFlags = flags & ~LOCALE_NOUSEROVERRIDE;
  constexpr DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  // Unlike the date flags, these are also accepted with a caller's picture, because they change
  // how any picture is carried out.
  if ((formatFlags & ~known) != 0) return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME moment{};
  if (time) {
    moment = *time;
  } else {
    GetLocalTime(&moment);
  }
  // The date fields are not looked at, as no time element uses them. Milliseconds are checked
  // although no element prints them.
  if (moment.wHour > 23 || moment.wMinute > 59 || moment.wSecond > 59 || moment.wMilliseconds > 999) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto format = PictureFor(locale, overrideFlag, picture, LOCALE_STIMEFORMAT);
  if (!format) return 0;
  const auto result = FormatTime(locale, formatFlags, overrideFlag, moment, *format);
  return result ? CopyResult(*result, text, textSize) : 0;
}
