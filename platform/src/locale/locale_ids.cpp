// The locale ids the layer knows and how the user's and the system's locale are
// chosen.
#include "locale/locale_ids.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/locale_format.h"
#include "time/registry_values.h"

namespace quorix::locale {
namespace {

// Maps numeric locale ids to host locale names and back through one fixed table, and picks the
// user's and the system's locale. Both default-locale queries try a registry setting first and
// accept it only when FindLocale knows the id; otherwise they take the id derived from the host's
// environment. ResolveLocale builds on them and turns a request into an id, a host name to load
// data from and a decision on user overrides. The state kept between calls is a per-thread copy of
// the last host name and its id.
constexpr LCID EnglishUnitedStates = 0x0409;

// For each language the preferred country comes first, so that a host name with a
// language alone ("de") finds it.
constexpr KnownLocale KnownLocales[] = {
    {0x0409, "en_US", 1},    {0x0809, "en_GB", 44},  {0x0C09, "en_AU", 61},  {0x1009, "en_CA", 2},
    {0x1409, "en_NZ", 64},   {0x1809, "en_IE", 353}, {0x1C09, "en_ZA", 27},  {0x4009, "en_IN", 91},
    {0x0407, "de_DE", 49},   {0x0C07, "de_AT", 43},  {0x0807, "de_CH", 41},  {0x040C, "fr_FR", 33},
    {0x080C, "fr_BE", 32},   {0x0C0C, "fr_CA", 2},   {0x100C, "fr_CH", 41},  {0x0410, "it_IT", 39},
    {0x0810, "it_CH", 41},   {0x0C0A, "es_ES", 34},  {0x080A, "es_MX", 52},  {0x0413, "nl_NL", 31},
    {0x0813, "nl_BE", 32},   {0x0816, "pt_PT", 351}, {0x0416, "pt_BR", 55},  {0x0804, "zh_CN", 86},
    {0x0404, "zh_TW", 886},  {0x0C04, "zh_HK", 852}, {0x1004, "zh_SG", 65},  {0x0411, "ja_JP", 81},
    {0x0412, "ko_KR", 82},   {0x0419, "ru_RU", 7},   {0x0422, "uk_UA", 380}, {0x0415, "pl_PL", 48},
    {0x0405, "cs_CZ", 420},  {0x041B, "sk_SK", 421}, {0x040E, "hu_HU", 36},  {0x0418, "ro_RO", 40},
    {0x041A, "hr_HR", 385},  {0x0424, "sl_SI", 386}, {0x0408, "el_GR", 30},  {0x041F, "tr_TR", 90},
    {0x041D, "sv_SE", 46},   {0x0414, "nb_NO", 47},  {0x0406, "da_DK", 45},  {0x040B, "fi_FI", 358},
    {0x040F, "is_IS", 354},  {0x0425, "et_EE", 372}, {0x0426, "lv_LV", 371}, {0x0427, "lt_LT", 370},
    {0x040D, "he_IL", 972},  {0x0401, "ar_SA", 966}, {0x041E, "th_TH", 66},  {0x042A, "vi_VN", 84},
    {0x0421, "id_ID", 62},   {0x0403, "ca_ES", 34},
};

// The invariant locale: English names and formats, never the user's settings.
constexpr KnownLocale InvariantLocale = {LOCALE_INVARIANT, "C", 1};

// "00000804", "0x804" or a REG_DWORD.
std::optional<LCID> ReadLocaleSetting(HKEY root, LPCWSTR key, LPCWSTR value) {
  // Text decides when it is present: if it does not parse, the result is empty and the numeric
  // read below is not tried.
  if (const auto text = settings::ReadText(root, key, value)) {
    std::string digits = WideToUtf8(*text);
    // std::from_chars takes no "0x" prefix in base 16: it would read the "0" of "0x804" and stop
    // at the "x".
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.erase(0, 2);
    LCID id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
    // The whole text must be one hexadecimal number, so trailing characters, an empty text or a
    // value too large for LCID all count as no setting.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return id;
  }
  return settings::ReadNumber(root, key, value);
}

}  // namespace

const KnownLocale* FindLocale(LCID id) {
  // The invariant locale is not a row of the table, so LocaleIdFromName cannot return it.
  if (id == LOCALE_INVARIANT) return &InvariantLocale;
  for (const auto& known : KnownLocales) {
    if (known.id == id) return &known;
  }
  return nullptr;
}

const char* HostLocaleNameText() {
  // One pass over the environment for the three names (three getenv calls
  // would make three): a search asks for every date it writes.
  static constexpr std::string_view names[] = {"LC_ALL=", "LC_TIME=", "LANG="};
  const char* found[std::size(names)] = {};
  for (char** entry = environ; entry && *entry; ++entry) {
    const char* variable = *entry;
    if (variable[0] != 'L') continue;
    for (std::size_t i = 0; i < std::size(names); ++i) {
      if (!found[i] && std::strncmp(variable, names[i].data(), names[i].size()) == 0) {
        found[i] = variable + names[i].size();
      }
    }
  }
  for (const char* value : found) {
    if (value && *value) return value;
  }
  return "C";
}

std::string HostLocaleName() { return HostLocaleNameText(); }

LCID LocaleIdFromName(const std::string& name) {
  // "de_DE.UTF-8@euro" -> "de_DE".
  const std::string base = name.substr(0, name.find_first_of(".@"));
  const std::string language = base.substr(0, base.find('_'));
  // The exact pass must run first: by language alone, "de_AT" would stop at the earlier "de_DE"
  // row.
  for (const auto& known : KnownLocales) {
    if (base == known.name) return known.id;
  }
  for (const auto& known : KnownLocales) {
    // The underscore test demands a complete language, so "d" does not match "de_DE", and an empty
    // language matches no row. "de_LU" has no row of its own and gets 0x0407 from "de_DE".
    if (std::strncmp(known.name, language.c_str(), language.size()) == 0 && known.name[language.size()] == '_') {
      return known.id;
    }
  }
  return EnglishUnitedStates;
}

LCID HostLocaleId() {
  // Asked for every date and time a search formats: each thread keeps the id
  // of the name it saw last.
  struct Last {
    std::string name;
    LCID id = 0;
  };
  thread_local std::optional<Last> last;
  std::string name = HostLocaleName();
  // The name is read from the environment on each call and compared, so a changed variable is
  // noticed; only the table search is saved.
  if (!last || last->name != name) {
    const LCID id = LocaleIdFromName(name);
    last = Last{std::move(name), id};
  }
  return last->id;
}

}  // namespace quorix::locale

LCID GetUserDefaultLCID() {
  using namespace quorix;
  const auto id = locale::ReadLocaleSetting(HKEY_CURRENT_USER, settings::InternationalKey, u"Locale");
  // An id the table does not know is ignored as if the setting were absent, so callers get an id
  // that FindLocale can resolve.
  return id && locale::FindLocale(*id) ? *id : locale::HostLocaleId();
}

LCID GetSystemDefaultLCID() {
  using namespace quorix;
  const auto id = locale::ReadLocaleSetting(HKEY_LOCAL_MACHINE, settings::DeviceKey, u"SystemLocale");
  return id && locale::FindLocale(*id) ? *id : locale::HostLocaleId();
}

LANGID GetUserDefaultLangID() { return LOWORD(GetUserDefaultLCID()); }

LANGID GetSystemDefaultLangID() { return LOWORD(GetSystemDefaultLCID()); }

namespace quorix::locale {

// When the host's name is "C", HostLocaleId() is 0x0409, so a request for 0x0409 reads its data
// from "C" and not from "en_US".
std::optional<ResolvedLocale> ResolveLocale(LCID locale, bool noUserOverride) {
  const LCID user = GetUserDefaultLCID();
  ResolvedLocale resolved;
  if (locale == LOCALE_USER_DEFAULT || locale == 0) {
    resolved.id = user;
  } else if (locale == LOCALE_SYSTEM_DEFAULT) {
    resolved.id = GetSystemDefaultLCID();
  } else {
    resolved.id = locale;
  }
  // The two defaults are known ids already, so this fails only for a concrete id passed by the
  // caller.
  const KnownLocale* known = FindLocale(resolved.id);
  if (!known) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  // The host's own locale keeps its exact name (codeset and modifier included).
  resolved.hostName = resolved.id == HostLocaleId() ? HostLocaleName() : known->name;
  // Overrides depend on the resolved id, not on how it was asked for: with a German user, 0x0407
  // gets them just as LOCALE_USER_DEFAULT does, while 0x0409 does not.
  resolved.userOverrides = !noUserOverride && resolved.id == user && resolved.id != LOCALE_INVARIANT;
  return resolved;
}

}  // namespace quorix::locale
