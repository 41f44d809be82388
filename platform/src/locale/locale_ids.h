// Locale ids: which ids the layer knows (language, country, telephone country
// code), the host's locale name, and the user's and system's locale.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace quorix::locale {

struct KnownLocale {
  LCID id;
  const char* name;  // language_COUNTRY, as host locale names begin
  int countryCode;   // the telephone country code the platform reports as LOCALE_ICOUNTRY
};

const KnownLocale* FindLocale(LCID id);

// The host's locale for dates and times: LC_ALL, LC_TIME or LANG, the first that is
// set and not empty; "C" when none is.
std::string HostLocaleName();
// The same, as the environment holds it (valid until the environment changes).
const char* HostLocaleNameText();

// The id a host locale name stands for: by language and country, else by language
// alone; English (United States) for "C", "POSIX" and languages not in the table.
LCID LocaleIdFromName(const std::string& name);

// The id of HostLocaleName().
LCID HostLocaleId();

// Where a locale's date and time data comes from, and whether the user's own
// settings apply to it.
struct ResolvedLocale {
  LCID id = 0;
  std::string hostName;  // the host locale to read names and formats from
  bool userOverrides = false;
};

// Resolves LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and concrete ids. Nothing
// (last error ERROR_INVALID_PARAMETER) for an id the layer does not know.
std::optional<ResolvedLocale> ResolveLocale(LCID locale, bool noUserOverride);

}  // namespace quorix::locale
