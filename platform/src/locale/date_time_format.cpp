// GetDateFormatW and GetTimeFormatW: a date or time written with a format picture
// of the locale (short date, time format) or of the caller.
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "platform/device_clock.h"
#include "platform/file_time.h"
#include "platform/locale_format.h"
#include "locale/format_picture.h"
#include "locale/locale_items.h"
#include "locale/text_output.h"
#include "time/civil_date.h"

namespace {

using namespace quorix::locale;

// Appends value with at least minimumDigits digits, zeros in front.
void AppendNumber(WideString& text, int value, int minimumDigits) {
  char digits[16];
  const char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto count = static_cast<int>(end - digits); count < minimumDigits; ++count) text += u'0';
  for (const char* digit = digits; digit != end; ++digit) text += static_cast<WCHAR>(*digit);
}

// A locale item the format needs; failures were reported by LocaleItemView.
std::optional<WideStringView> Item(LCID locale, DWORD overrideFlag, LCTYPE type) {
  return LocaleItemView(locale, type | overrideFlag);
}

// What each thread keeps between the dates it writes. Splitting a picture
// costs more than writing a date with it, and a search writes thousands of
// dates with the same one or two pictures: the tokens of the pictures split
// last are kept, and the text is written into one buffer, so that a date
// costs no allocation.
struct FormatScratch {
  struct Split {
    WideString picture, letters, dropped;
    std::vector<PictureToken> tokens;
  };
  std::array<Split, 4> kept;
  std::size_t oldest = 0;
  WideString text;

  const std::vector<PictureToken>& TokensFor(WideStringView picture, WideStringView letters, WideStringView dropped) {
    for (const Split& split : kept) {
      if (split.letters == letters && split.picture == picture && split.dropped == dropped) return split.tokens;
    }
    Split& split = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    split.picture = picture;
    split.letters = letters;
    split.dropped = dropped;
    split.tokens =
        dropped.empty() ? SplitPicture(picture, letters) : DropElements(SplitPicture(picture, letters), dropped);
    return split.tokens;
  }
};

FormatScratch& ThreadScratch() {
  thread_local FormatScratch scratch;
  scratch.text.clear();
  return scratch;
}

bool FormatDate(LCID locale, DWORD overrideFlag, const SYSTEMTIME& date, const std::vector<PictureToken>& tokens,
                WideString& text) {
  const int weekday = quorix::civil::WeekdayFromDays(quorix::civil::DaysFromCivil(date.wYear, date.wMonth, date.wDay));
  // Day name items count from Monday.
  const LCTYPE dayItem = static_cast<LCTYPE>((weekday + 6) % 7);
  for (const auto& token : tokens) {
    std::optional<WideStringView> name;
    switch (token.letter) {
      case 0: text += token.text; continue;
      case u'd':
        if (token.count <= 2) {
          AppendNumber(text, date.wDay, token.count);
          continue;
        }
        name = Item(locale, overrideFlag, (token.count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayItem);
        break;
      case u'M':
        if (token.count <= 2) {
          AppendNumber(text, date.wMonth, token.count);
          continue;
        }
        name = Item(locale, overrideFlag,
                    (token.count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + date.wMonth - 1);
        break;
      case u'y':
        if (token.count <= 2) {
          AppendNumber(text, date.wYear % 100, token.count);
        } else {
          AppendNumber(text, date.wYear, 1);
        }
        continue;
    }
    if (!name) return false;
    text += *name;
  }
  return true;
}

// The letters TIME_NOMINUTESORSECONDS (m, s), TIME_NOSECONDS (s) and
// TIME_NOTIMEMARKER (t) leave out: whichever of them are set, one run of "mst".
WideStringView DroppedTimeLetters(DWORD flags) {
  static constexpr WideStringView all = u"mst";
  const std::size_t from = (flags & TIME_NOMINUTESORSECONDS) ? 0 : (flags & TIME_NOSECONDS) ? 1 : 2;
  const std::size_t to = (flags & TIME_NOTIMEMARKER) ? 3 : 2;
  return from < to ? all.substr(from, to - from) : WideStringView();
}

bool FormatTime(LCID locale, DWORD flags, DWORD overrideFlag, const SYSTEMTIME& time,
                const std::vector<PictureToken>& tokens, WideString& text) {
  const int hour12 = time.wHour % 12 == 0 ? 12 : time.wHour % 12;
  for (const auto& token : tokens) {
    const int digits = token.count >= 2 ? 2 : 1;
    switch (token.letter) {
      case 0: text += token.text; break;
      case u'h': AppendNumber(text, (flags & TIME_FORCE24HOURFORMAT) ? time.wHour : hour12, digits); break;
      case u'H': AppendNumber(text, time.wHour, digits); break;
      case u'm': AppendNumber(text, time.wMinute, digits); break;
      case u's': AppendNumber(text, time.wSecond, digits); break;
      case u't': {
        const std::optional<WideStringView> marker = Item(locale, overrideFlag, time.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
        if (!marker) return false;
        text += token.count == 1 ? marker->substr(0, 1) : *marker;
        break;
      }
    }
  }
  return true;
}

// The picture to use: the caller's, or the locale's item.
std::optional<WideStringView> PictureFor(LCID locale, DWORD overrideFlag, LPCWSTR picture, LCTYPE localeItem) {
  if (picture) return WideView(picture);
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
  if (!SystemTimeToFileTime(&dateOnly, &ignored)) return Fail(ERROR_INVALID_PARAMETER);
  const auto format = PictureFor(locale, overrideFlag, picture, LOCALE_SSHORTDATE);
  if (!format) return 0;
  FormatScratch& scratch = ThreadScratch();
  const std::vector<PictureToken>& tokens = scratch.TokensFor(*format, u"dMy", {});
  return FormatDate(locale, overrideFlag, day, tokens, scratch.text) ? CopyResult(scratch.text, text, textSize) : 0;
}

int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCWSTR picture, LPWSTR text, int textSize) {
  const DWORD overrideFlag = flags & LOCALE_NOUSEROVERRIDE;
  const DWORD formatFlags = flags & ~LOCALE_NOUSEROVERRIDE;
  constexpr DWORD known = TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT;
  if ((formatFlags & ~known) != 0) return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME moment{};
  if (time) {
    moment = *time;
  } else {
    GetLocalTime(&moment);
  }
  if (moment.wHour > 23 || moment.wMinute > 59 || moment.wSecond > 59 || moment.wMilliseconds > 999) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const auto format = PictureFor(locale, overrideFlag, picture, LOCALE_STIMEFORMAT);
  if (!format) return 0;
  FormatScratch& scratch = ThreadScratch();
  const std::vector<PictureToken>& tokens = scratch.TokensFor(*format, u"hHmst", DroppedTimeLetters(formatFlags));
  return FormatTime(locale, formatFlags, overrideFlag, moment, tokens, scratch.text)
             ? CopyResult(scratch.text, text, textSize)
             : 0;
}
