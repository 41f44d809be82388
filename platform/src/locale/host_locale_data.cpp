// Reading a host locale's date and time data through newlocale and nl_langinfo_l.
#include "locale/host_locale_data.h"

#include <langinfo.h>
#include <locale.h>

#include <map>
#include <mutex>
#include <vector>

namespace quorix::locale {
namespace {

// Frees a locale object on every path.
class LocaleObject {
 public:
  // newlocale returns null for a locale the host doesn't have, so the object must be tested before
  // Item hands the handle to nl_langinfo_l.
  explicit LocaleObject(const std::string& name) : locale_(::newlocale(LC_TIME_MASK, name.c_str(), nullptr)) {}
  LocaleObject(const LocaleObject&) = delete;
  LocaleObject& operator=(const LocaleObject&) = delete;
  ~LocaleObject() {
    if (locale_) ::freelocale(locale_);
  }
  explicit operator bool() const { return locale_ != nullptr; }
  std::string Item(nl_item item) const {
    // The returned pointer belongs to the locale's data and may not outlive freelocale, so the
    // text is copied into a string.
    const char* text = ::nl_langinfo_l(item, locale_);
    return text ? text : "";
  }

 private:
  locale_t locale_;
};

// The UTF-8 spellings of a locale name, so that names and formats arrive as UTF-8
// whatever codeset the host's own setting names.
std::vector<std::string> Utf8Candidates(const std::string& name) {
  // "de_DE.ISO-8859-15@euro" splits into base "de_DE" and modifier "@euro", and the codeset
  // between them is discarded. The first candidate is then "de_DE.UTF-8@euro".
  const std::size_t modifierAt = name.find('@');
  const std::string modifier = modifierAt == std::string::npos ? "" : name.substr(modifierAt);
  const std::string base = name.substr(0, name.find_first_of(".@"));
  std::vector<std::string> candidates;
  if (!base.empty() && base != "C" && base != "POSIX") {
    candidates.push_back(base + ".UTF-8" + modifier);
    candidates.push_back(base + ".utf8" + modifier);
  }
  // The plain C locales come last, so an unknown name still yields usable names and formats.
  candidates.push_back("C.UTF-8");
  candidates.push_back("C");
  return candidates;
}

// Fixed ASCII ranges keep the test independent of the current locale, and the bytes of multi-byte
// UTF-8 characters don't count as letters.
bool IsPictureLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Text of a picture: letters and quotes are quoted, the rest stands for itself.
void AppendPictureText(std::string& picture, std::string_view text) {
  bool quoted = false;
  for (char c : text) {
    const bool needsQuotes = IsPictureLetter(c) || c == '\'';
    // Quotes open and close only where the need changes: " de " becomes " 'de' ". Unquoted, the
    // "d" would be read as a day element.
    if (needsQuotes != quoted) {
      picture += '\'';
      quoted = needsQuotes;
    }
    if (c == '\'') picture += '\'';
    picture += c;
  }
  if (quoted) picture += '\'';
}

// Literal characters collect in text and are flushed, quoted as needed, before each element, which
// keeps the order: "%d.%m.%Y" becomes "dd.MM.yyyy". Elements are added as they are, since quoting
// would turn them into text.
std::string ConvertStrftime(std::string_view format, std::string_view amPmTimeFormat, int depth) {
  std::string picture;
  std::string text;
  auto flushText = [&] {
    AppendPictureText(picture, text);
    text.clear();
  };
  auto element = [&](std::string_view value) {
    flushText();
    picture += value;
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A percent sign at the very end starts no conversion and is kept as text.
    if (format[i] != '%' || i + 1 == format.size()) {
      text += format[i];
      continue;
    }
    ++i;
    // glibc flags and widths ("%-d", "%_H", "%02d"), and the E and O modifiers.
    bool unpadded = false;
    // Only "-" and "_" select the one-letter element, so "%-d" gives "d" while "%02d" still gives
    // "dd". The other flags and widths are skipped.
    while (i < format.size() && (format[i] == '-' || format[i] == '_' || format[i] == '0' || format[i] == '^' ||
                                 format[i] == '#' || (format[i] >= '1' && format[i] <= '9'))) {
      unpadded = unpadded || format[i] == '-' || format[i] == '_';
      ++i;
    }
    if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    // The format ended inside a conversion, as in "%-"; that piece is dropped and the text before
    // it is still flushed below.
    if (i >= format.size()) break;
    switch (format[i]) {
      case 'd': element(unpadded ? "d" : "dd"); break;
      case 'e': element("d"); break;
      case 'm': element(unpadded ? "M" : "MM"); break;
      case 'y': element("yy"); break;
      case 'Y': element("yyyy"); break;
      case 'b':
      case 'h': element("MMM"); break;
      case 'B': element("MMMM"); break;
      case 'a': element("ddd"); break;
      case 'A': element("dddd"); break;
      case 'D': element("MM/dd/yy"); break;
      case 'F': element("yyyy-MM-dd"); break;
      case 'H': element(unpadded ? "H" : "HH"); break;
      case 'k': element("H"); break;
      case 'I': element(unpadded ? "h" : "hh"); break;
      case 'l': element("h"); break;
      case 'M': element("mm"); break;
      case 'S': element("ss"); break;
      case 'p':
      case 'P': element("tt"); break;
      case 'T': element("HH:mm:ss"); break;
      case 'R': element("HH:mm"); break;
      case 'r':
        // The locale's own 12-hour format is expanded one level deep. If it contains "%r" itself,
        // depth is 1 by then and the fixed picture ends the recursion.
        if (depth == 0 && !amPmTimeFormat.empty()) {
          element(ConvertStrftime(amPmTimeFormat, amPmTimeFormat, depth + 1));
        } else {
          element("hh:mm:ss tt");
        }
        break;
      case 'n':
      case 't': text += ' '; break;
      case '%': text += '%'; break;
      default: break;  // no picture element for it (time zone, week number, ...)
    }
  }
  flushText();
  return picture;
}

std::shared_ptr<const HostTimeData> ReadHostTimeData(const LocaleObject& locale) {
  auto data = std::make_shared<HostTimeData>();
  // DAY_1 is Sunday, so index 0 is Sunday here, whereas the locale's day name items start at
  // Monday. Adding i relies on the host numbering these constants consecutively.
  for (int i = 0; i < 7; ++i) {
    data->dayNames[i] = Utf8ToWide(locale.Item(DAY_1 + i));
    data->abbreviatedDayNames[i] = Utf8ToWide(locale.Item(ABDAY_1 + i));
  }
  for (int i = 0; i < 12; ++i) {
    data->monthNames[i] = Utf8ToWide(locale.Item(MON_1 + i));
    data->abbreviatedMonthNames[i] = Utf8ToWide(locale.Item(ABMON_1 + i));
  }
  data->am = Utf8ToWide(locale.Item(AM_STR));
  data->pm = Utf8ToWide(locale.Item(PM_STR));
  // Needed by both pictures below, as either format may contain "%r". If it is empty, the fixed
  // 12-hour picture is used.
  const std::string amPmFormat = locale.Item(T_FMT_AMPM);
  data->shortDatePicture = PictureFromStrftime(locale.Item(D_FMT), amPmFormat);
  data->timePicture = PictureFromStrftime(locale.Item(T_FMT), amPmFormat);
  return data;
}

}  // namespace

WideString PictureFromStrftime(std::string_view format, std::string_view amPmTimeFormat) {
  return Utf8ToWide(ConvertStrftime(format, amPmTimeFormat, 0));
}

// Results are cached under the requested name, not the candidate that matched, and stay for the
// life of the process. The lock is held while loading, so threads asking for the same name read it
// once; the shared data is const and can be used after the lock is released.
std::shared_ptr<const HostTimeData> LoadHostTimeData(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const HostTimeData>> loaded;
  std::lock_guard lock(mutex);
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  std::shared_ptr<const HostTimeData> data;
  // The first candidate the host can open wins, and its locale object is freed as soon as the data
  // has been copied out.
  for (const auto& candidate : Utf8Candidates(name)) {
    if (LocaleObject locale(candidate); locale) {
      data = ReadHostTimeData(locale);
      break;
    }
  }
  if (!data) data = std::make_shared<HostTimeData>();  // not even "C": every item empty
  loaded.emplace(name, data);
  return data;
}

}  // namespace quorix::locale
