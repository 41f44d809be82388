// Short weekday names for note dates, and the Chinese system locale test.
#include "find/dates/locale_names.h"

#include <algorithm>

#include "platform/locale_format.h"
#include "platform/wide_string.h"

// Clears out first, so a day outside the range leaves an empty name, then measures the name to
// choose how to fill it.
void AbbreviatedDayName(int dayOfWeek, std::span<WCHAR, DayNameLength> out) {
  std::ranges::fill(out, u'\0');
  if (dayOfWeek < 0 || dayOfWeek > 6) return;
  // The platform's items count from Monday (1) to Sunday (7).
  const LCTYPE item = dayOfWeek == 0 ? LOCALE_SABBREVDAYNAME7 : LOCALE_SABBREVDAYNAME1 + (dayOfWeek - 1);
  // With no buffer the call returns the needed size including the terminating null: "Mon" gives 4
  // and is kept whole, a four-letter name gives 5 and is cut.
  const int size = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, nullptr, 0);
  const int outSize = static_cast<int>(out.size());
  if (size > 4) {
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, out.data(), outSize) == 0) out[0] = u'\0';
    out[3] = u'\0';
  } else if (IsChineseSystemLocale()) {
    WCHAR name[DayNameLength] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, item, name, static_cast<int>(DayNameLength));
    // The buffer starts zeroed, so a failed call gives an empty name.
    out[0] = name[2];
    out[1] = u'\0';
  } else if (GetLocaleInfoW(LOCALE_USER_DEFAULT, item, out.data(), outSize) == 0) {
    out[0] = u'\0';
  }
}

bool IsChineseSystemLocale() {
  WCHAR country[6] = {};
  // If this fails, country stays empty and the answer is false.
  GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_ICOUNTRY, country, 6);
  return WideView(country) == u"86";
}
