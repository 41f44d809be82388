// The repetition of a series in words (see recurrence_words.h). The fields read
// are those of the published recurrence pattern: frequency, pattern type,
// period, the type's own part, the end type and the occurrence count.
#include "recurrence_words.h"

#include <string>

#include "find/dates/minute_time.h"
#include "find/dates/recurrence_walker.h"
#include "platform/locale_format.h"

namespace {

// Turns the bytes of a recurrence pattern into an English phrase. RecurrenceInWords reads the
// fields through Reader, which checks each read against the length. The pattern type chooses the
// wording and the size of the part at offset 22, and that size locates the end fields behind it. A
// missing basic field gives an empty text, while missing end fields only leave out the ending.
constexpr WORD YearlyFrequency = 0x200D;
constexpr DWORD EndAfterDate = 0x2021;
constexpr DWORD EndAfterOccurrences = 0x2022;
constexpr DWORD MinutesPerDay = 1440;

// Reads little-endian values at any offset, aligned or not. A failed read returns false and leaves
// the value untouched. The bytes are borrowed and must outlive the reader.
struct Reader {
  const BYTE* data;
  DWORD length;
  bool Word(DWORD offset, WORD& value) const {
    // Testing the offset first keeps the unsigned subtraction from wrapping. With length 24 and
    // offset 22 a Word fits, but a Dword does not.
    if (offset > length || length - offset < 2) return false;
    value = static_cast<WORD>(data[offset] | (data[offset + 1] << 8));
    return true;
  }
  bool Dword(DWORD offset, DWORD& value) const {
    if (offset > length || length - offset < 4) return false;
    value = static_cast<DWORD>(data[offset]) | (static_cast<DWORD>(data[offset + 1]) << 8) |
            (static_cast<DWORD>(data[offset + 2]) << 16) | (static_cast<DWORD>(data[offset + 3]) << 24);
    return true;
  }
};

WideString Number(DWORD n) { return Utf8ToWide(std::to_string(n)); }

// "every day", "every 3 days".
WideString Every(DWORD count, WideStringView one, WideStringView many) {
  // A count of 0 is worded like 1.
  if (count <= 1) return u"every " + WideString(one);
  return u"every " + Number(count) + u" " + WideString(many);
}

// Locale day name; bit 0 of a day mask is Sunday, the locale's first name Monday.
WideString DayName(int sundayBased) {
  WCHAR name[64] = {};
  // Sunday, 0, becomes 6 and Monday, 1, becomes 0, the offset from LOCALE_SDAYNAME1.
  const int mondayBased = (sundayBased + 6) % 7;
  GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1 + static_cast<LCTYPE>(mondayBased), name, 64);
  return WideString(WideView(name));
}

// The days of a mask from Monday to Sunday, joined with ", ".
WideString DayList(DWORD mask) {
  WideString list;
  // Taking i % 7 puts Sunday, bit 0, last. Mask 0x22 has bits 1 and 5 set and gives Monday, then
  // Friday.
  for (int i = 1; i <= 7; ++i) {
    const int day = i % 7;
    if ((mask & (1u << day)) == 0) continue;
    if (!list.empty()) list += u", ";
    list += DayName(day);
  }
  return list;
}

WideString Ordinal(DWORD n) {
  static constexpr const char16_t* Names[] = {u"first", u"second", u"third", u"fourth", u"last"};
  // 5 stands for the last one in the month, not the fifth; numbers outside 1 to 5 appear as
  // digits.
  return n >= 1 && n <= 5 ? WideString(Names[n - 1]) : Number(n);
}

WideString ShortDate(DWORD minutes) {
  SYSTEMTIME date{};
  WCHAR text[64] = {};
  // An empty text on failure makes the caller drop the "until" part.
  if (!MinutesToSystemTime(minutes, date) ||
      GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, 64) == 0)
    return {};
  return WideString(WideView(text));
}

}  // namespace

WideString RecurrenceInWords(const BYTE* pattern, DWORD length) {
  if (!pattern) return {};
  const Reader reader{pattern, length};
  WORD frequency = 0;
  WORD type = 0;
  DWORD period = 0;
  if (!reader.Word(4, frequency) || !reader.Word(6, type) || !reader.Dword(14, period)) return {};
  DWORD specificSize = 0;
  WideString words;
  switch (type) {
    case 0:
      // A daily period is in minutes: 4320 / 1440 gives "every 3 days".
      words = Every(period / MinutesPerDay, u"day", u"days");
      break;
    case 1: {
      DWORD mask = 0;
      if (!reader.Dword(22, mask)) return {};
      specificSize = 4;
      words = Every(period, u"week", u"weeks") + u" on " + DayList(mask);
      break;
    }
    case 2: {
      DWORD day = 0;
      if (!reader.Dword(22, day)) return {};
      specificSize = 4;
      // A yearly period is in months, so 24 becomes "every 2 years".
      words = (frequency == YearlyFrequency ? Every(period / 12, u"year", u"years") : Every(period, u"month", u"months")) +
              u" on day " + Number(day);
      break;
    }
    case 3: {
      DWORD mask = 0;
      DWORD nth = 0;
      if (!reader.Dword(22, mask) || !reader.Dword(26, nth)) return {};
      specificSize = 8;
      words = (frequency == YearlyFrequency ? Every(period / 12, u"year", u"years") : Every(period, u"month", u"months")) +
              u" on the " + Ordinal(nth) + u" " + DayList(mask);
      break;
    }
    default:
      return {};
  }
  DWORD endType = 0;
  DWORD occurrences = 0;
  // The end fields move with the type's part: at 22 and 26 for daily patterns, at 26 and 30 for
  // weekly ones.
  if (!reader.Dword(22 + specificSize, endType) || !reader.Dword(26 + specificSize, occurrences)) return words;
  if (endType == EndAfterOccurrences) {
    words += u", " + Number(occurrences) + (occurrences == 1 ? u" time" : u" times");
  } else if (endType == EndAfterDate) {
    if (const auto series = ReadSeriesDates(pattern, length)) {
      const WideString until = ShortDate(series->endDate);
      if (!until.empty()) words += u", until " + until;
    }
  }
  return words;
}
