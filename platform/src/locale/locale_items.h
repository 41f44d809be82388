// The text of one locale item for a locale, with the user's own settings applied
// when they count: what GetLocaleInfoW returns, and what the date and time
// formats read their names and pictures from.
#pragma once

#include <optional>

#include "platform/locale_format.h"
#include "platform/wide_string.h"

namespace quorix::locale {

// type may carry LOCALE_NOUSEROVERRIDE. Nothing, with the last error set, for an
// unknown locale (ERROR_INVALID_PARAMETER) or item (ERROR_INVALID_FLAGS).
std::optional<WideString> LocaleItemText(LCID locale, LCTYPE type);

// The same text as a view, valid until this thread's next call here. Inside a
// settled stretch (SettledRegionalSettings) each item is worked out once and
// kept while the thread's settled settings and the host locale's name (looked
// at once a stretch, like the settings) stay the same, so formatting thousands
// of dates resolves the locale once; outside one it is worked out at each
// call, so a change applies to the next call.
std::optional<WideStringView> LocaleItemView(LCID locale, LCTYPE type);

}  // namespace quorix::locale
