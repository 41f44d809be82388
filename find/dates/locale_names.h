// Locale-dependent names used in note dates: the short name of a weekday and the
// test for a Chinese system locale, whose short day names need their own rule.
#pragma once

#include <span>

#include "platform/types.h"

inline constexpr std::size_t DayNameLength = 32;

// The short name of a day of the week (0 Sunday to 6 Saturday) in the user's
// locale, into out: a name of four or more characters is cut to its first three;
// otherwise, on a Chinese system locale, only the name's third character is kept
// ("星期一" gives "一"); otherwise the name is taken whole. out is empty for a day
// outside 0 to 6 or when the locale has no such name.
void AbbreviatedDayName(int dayOfWeek, std::span<WCHAR, DayNameLength> out);

// True when the system locale's country code (LOCALE_ICOUNTRY) is "86".
bool IsChineseSystemLocale();
