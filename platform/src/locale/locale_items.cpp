// Locale items: the host locale's value, or the user's override from
// HKEY_CURRENT_USER\Control Panel\International.
#include "locale/locale_items.h"

#include <string>
#include <unordered_map>

#include "locale/host_locale_data.h"
#include "locale/locale_ids.h"
#include "locale/text_output.h"
#include "time/registry_values.h"

namespace quorix::locale {
namespace {

// Answers requests for single locale items. LocaleItemText resolves the locale and strips the flag
// from the item type, then ItemText finds the matching row of the item table and tries the sources
// in order: the user's registry value, a separator cut from the picture in force, and last the
// host locale's data. GetLocaleInfoW wraps this and copies the text to the caller's buffer.
// Nothing is stored here between calls.
enum class Source {
  Language,
  Country,
  DateSeparator,
  TimeSeparator,
  ShortDate,
  TimeFormat,
  Am,
  Pm,
  DayName,
  AbbreviatedDayName,
  MonthName,
  AbbreviatedMonthName,
};

// One item, or a numbered run of items (day names 1 to 7, month names 1 to 12)
// whose override values are the name followed by the number.
struct ItemSpec {
  // Both ends are inclusive. UserOverride takes first != last as the sign of a numbered run, so a
  // single item must repeat its id.
  LCTYPE first;
  LCTYPE last;
  const char16_t* overrideName;  // null: no user setting for it
  Source source;
};

// FindItem returns the first row whose range holds the type, so ranges must not overlap. The + 11
// spans twelve consecutive month ids.
constexpr ItemSpec Items[] = {
    {LOCALE_ILANGUAGE, LOCALE_ILANGUAGE, nullptr, Source::Language},
    {LOCALE_ICOUNTRY, LOCALE_ICOUNTRY, u"iCountry", Source::Country},
    {LOCALE_SDATE, LOCALE_SDATE, u"sDate", Source::DateSeparator},
    {LOCALE_STIME, LOCALE_STIME, u"sTime", Source::TimeSeparator},
    {LOCALE_SSHORTDATE, LOCALE_SSHORTDATE, u"sShortDate", Source::ShortDate},
    {LOCALE_STIMEFORMAT, LOCALE_STIMEFORMAT, u"sTimeFormat", Source::TimeFormat},
    {LOCALE_S1159, LOCALE_S1159, u"s1159", Source::Am},
    {LOCALE_S2359, LOCALE_S2359, u"s2359", Source::Pm},
    {LOCALE_SDAYNAME1, LOCALE_SDAYNAME7, u"sDayName", Source::DayName},
    {LOCALE_SABBREVDAYNAME1, LOCALE_SABBREVDAYNAME7, u"sAbbrevDayName", Source::AbbreviatedDayName},
    {LOCALE_SMONTHNAME1, LOCALE_SMONTHNAME1 + 11, u"sMonthName", Source::MonthName},
    {LOCALE_SABBREVMONTHNAME1, LOCALE_SABBREVMONTHNAME1 + 11, u"sAbbrevMonthName", Source::AbbreviatedMonthName},
};

const ItemSpec* FindItem(LCTYPE type) {
  for (const auto& item : Items) {
    if (type >= item.first && type <= item.last) return &item;
  }
  return nullptr;
}

// The first run of text between two elements of a picture ("." of "dd.MM.yyyy").
WideString SeparatorOf(WideStringView picture, WideStringView elementLetters, WideStringView fallback) {
  // For "dd.MM.yyyy" start is 2 and end is 3, which gives ".". A picture that begins with text, or
  // has no element after the text, gives the fallback.
  const std::size_t start = picture.find_first_not_of(elementLetters);
  if (start == WideStringView::npos || start == 0) return WideString(fallback);
  const std::size_t end = picture.find_first_of(elementLetters, start);
  if (end == WideStringView::npos) return WideString(fallback);
  WideString separator(picture.substr(start, end - start));
  // Quotes only mark literal text in a picture: "d'. 'M" gives ". ". If nothing but quotes was
  // found, the fallback is used.
  std::erase(separator, u'\'');
  return separator.empty() ? WideString(fallback) : separator;
}

// Day items count from Monday; the host's names from Sunday.
std::size_t HostDayIndex(std::size_t mondayFirst) { return (mondayFirst + 1) % 7; }

WideString HostValue(const ResolvedLocale& locale, const ItemSpec& item, LCTYPE type) {
  // Zero-based position in the run. LOCALE_SDAYNAME1 gives 0, which HostDayIndex turns into 1,
  // Monday; LOCALE_SDAYNAME7 gives 6 and wraps to 0, Sunday.
  const auto index = static_cast<std::size_t>(type - item.first);
  const auto data = LoadHostTimeData(locale.hostName);
  switch (item.source) {
    case Source::Language: {
      WideString hex(4, u'0');
      // Filled from the right, one hexadecimal digit per step: 0x0407 writes 7, 0, 4, 0 and reads
      // "0407".
      for (int i = 3, id = LOWORD(locale.id); i >= 0; --i, id >>= 4) hex[i] = u"0123456789ABCDEF"[id & 0xF];
      return hex;
    }
    // The pointer is not null here, because ResolveLocale lets only known ids through.
    case Source::Country: return Utf8ToWide(std::to_string(FindLocale(locale.id)->countryCode));
    case Source::DateSeparator:  // worked out from the pictures by ItemText
    case Source::TimeSeparator: return {};
    case Source::ShortDate: return data->shortDatePicture;
    case Source::TimeFormat: return data->timePicture;
    case Source::Am: return data->am;
    case Source::Pm: return data->pm;
    case Source::DayName: return data->dayNames[HostDayIndex(index)];
    case Source::AbbreviatedDayName: return data->abbreviatedDayNames[HostDayIndex(index)];
    case Source::MonthName: return data->monthNames[index];
    case Source::AbbreviatedMonthName: return data->abbreviatedMonthNames[index];
  }
  return {};
}

std::optional<WideString> UserOverride(const ItemSpec& item, LCTYPE type) {
  if (!item.overrideName) return std::nullopt;
  WideString name = item.overrideName;
  // The number counts from 1: LOCALE_SMONTHNAME1 + 2 reads "sMonthName3". For days, 1 is Monday,
  // unlike the order of the host's names.
  if (item.first != item.last) name += Utf8ToWide(std::to_string(type - item.first + 1));
  return settings::ReadText(HKEY_CURRENT_USER, settings::InternationalKey, name.c_str());
}

std::optional<WideString> ItemText(const ResolvedLocale& locale, LCTYPE type) {
  const ItemSpec* item = FindItem(type);
  if (!item) {
    SetLastError(ERROR_INVALID_FLAGS);
    return std::nullopt;
  }
  if (locale.userOverrides) {
    // A separator the user has set directly wins over the one in the user's picture.
    if (auto value = UserOverride(*item, type)) return value;
  }
  // The separators follow the pictures in force, the user's included.
  if (item->source == Source::DateSeparator) {
    // The nested call ends after one level, since a picture item is not a separator. It passes the
    // same locale, so a user picture "yyyy-MM-dd" gives "-".
    return SeparatorOf(ItemText(locale, LOCALE_SSHORTDATE).value_or(u""), u"dMyg", u"/");
  }
  if (item->source == Source::TimeSeparator) {
    return SeparatorOf(ItemText(locale, LOCALE_STIMEFORMAT).value_or(u""), u"hHmst", u":");
  }
  return HostValue(locale, *item, type);
}

// The items a thread worked out in its settled stretches, with what they were
// worked out under. Only failures are not kept: they are rare and set the last
// error each time.
struct KeptItems {
  std::optional<std::uint64_t> generation;
  std::uint64_t stretch = 0;  // the stretch in which the host locale's name was last looked at
  std::string hostName;
  std::unordered_map<std::uint64_t, WideString> items;  // by locale and item
  WideString unkept;                                    // the last item worked out outside a stretch
};

KeptItems& ThreadKeptItems() {
  thread_local KeptItems kept;
  return kept;
}

}  // namespace

std::optional<WideString> LocaleItemText(LCID locale, LCTYPE type) {
  const bool noUserOverride = (type & LOCALE_NOUSEROVERRIDE) != 0;
  const auto resolved = ResolveLocale(locale, noUserOverride);
  if (!resolved) return std::nullopt;
  // The table holds bare item ids, so with the flag left in, FindItem would match no row.
  return ItemText(*resolved, type & ~LOCALE_NOUSEROVERRIDE);
}

std::optional<WideStringView> LocaleItemView(LCID locale, LCTYPE type) {
  KeptItems& kept = ThreadKeptItems();
  const std::optional<settings::SettledMark> mark = settings::CurrentSettledMark();
  if (!mark) {
    std::optional<WideString> text = LocaleItemText(locale, type);
    if (!text) return std::nullopt;
    kept.unkept = std::move(*text);
    return WideStringView(kept.unkept);
  }
  // The items follow from the settings and the host locale's name (the
  // environment), which is settled with them: looked at once a stretch.
  if (kept.generation != mark->generation) {
    kept.items.clear();
    kept.generation = mark->generation;
    kept.stretch = 0;
  }
  if (kept.stretch != mark->stretch) {
    kept.stretch = mark->stretch;
    if (const char* hostName = HostLocaleNameText(); kept.hostName != hostName) {
      kept.items.clear();
      kept.hostName = hostName;
    }
  }
  const std::uint64_t key = (static_cast<std::uint64_t>(locale) << 32) | type;
  if (const auto found = kept.items.find(key); found != kept.items.end()) return WideStringView(found->second);
  std::optional<WideString> text = LocaleItemText(locale, type);
  if (!text) return std::nullopt;
  return WideStringView(kept.items.emplace(key, std::move(*text)).first->second);
}

}  // namespace quorix::locale

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int dataSize) {
  const auto text = quorix::locale::LocaleItemView(locale, type);
  return text ? quorix::locale::CopyResult(*text, data, dataSize) : 0;
}
