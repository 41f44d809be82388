// Reading a POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3") into the platform's
// TIME_ZONE_INFORMATION. The rule's offsets count hours west of Greenwich, which
// is the platform's bias; the start time is in standard time and the end time in
// daylight time, as the platform's daylight and standard dates are.
#include <cctype>
#include <optional>

#include "platform/time_zone.h"

namespace quorix {
namespace {

// A rule's default transition time, and the rule glibc assumes when a daylight
// name is given without transition dates.
constexpr long DefaultTransitionSeconds = 2 * 3600;
constexpr std::string_view DefaultTransitions = ",M3.2.0,M11.1.0";

class RuleReader {
 public:
  explicit RuleReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  // "<+0545>" or three or more letters.
  std::optional<std::string_view> Name() {
    const std::size_t start = pos_;
    if (Take('<')) {
      while (pos_ < text_.size() && text_[pos_] != '>') ++pos_;
      if (!Take('>') || pos_ - start < 5) return std::nullopt;
      return text_.substr(start + 1, pos_ - start - 2);
    }
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ - start < 3) return std::nullopt;
    return text_.substr(start, pos_ - start);
  }

  // [+-]hh[:mm[:ss]] in seconds; hours up to maxHours.
  std::optional<long> Duration(long maxHours) {
    long sign = 1;
    if (Take('-')) {
      sign = -1;
    } else {
      Take('+');
    }
    const auto hours = Number(0, maxHours);
    if (!hours) return std::nullopt;
    long seconds = *hours * 3600;
    if (Take(':')) {
      const auto minutes = Number(0, 59);
      if (!minutes) return std::nullopt;
      seconds += *minutes * 60;
      if (Take(':')) {
        const auto secs = Number(0, 59);
        if (!secs) return std::nullopt;
        seconds += *secs;
      }
    }
    return sign * seconds;
  }

  std::optional<long> Number(long min, long max) {
    const std::size_t start = pos_;
    long value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) && pos_ - start < 4) {
      value = value * 10 + (text_[pos_++] - '0');
    }
    if (pos_ == start || value < min || value > max) return std::nullopt;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

void SetZoneName(WCHAR (&field)[32], std::string_view name) {
  std::size_t i = 0;
  for (; i < name.size() && i < 31; ++i) field[i] = static_cast<WCHAR>(static_cast<unsigned char>(name[i]));
  field[i] = u'\0';
}

struct Transition {
  bool representable = false;  // Mm.w.d; the day-of-year forms are not
  SYSTEMTIME rule{};
};

// ",Mm.w.d[/time]" (or a Jn / n form, read and marked as not representable).
std::optional<Transition> ReadTransition(RuleReader& reader) {
  if (!reader.Take(',')) return std::nullopt;
  Transition transition;
  if (reader.Take('M')) {
    const auto month = reader.Number(1, 12);
    if (!month || !reader.Take('.')) return std::nullopt;
    const auto week = reader.Number(1, 5);
    if (!week || !reader.Take('.')) return std::nullopt;
    const auto weekday = reader.Number(0, 6);
    if (!weekday) return std::nullopt;
    transition.representable = true;
    transition.rule.wMonth = static_cast<WORD>(*month);
    transition.rule.wDay = static_cast<WORD>(*week);
    transition.rule.wDayOfWeek = static_cast<WORD>(*weekday);
  } else {
    reader.Take('J');
    if (!reader.Number(0, 365)) return std::nullopt;
  }
  long seconds = DefaultTransitionSeconds;
  if (reader.Take('/')) {
    const auto time = reader.Duration(167);
    if (!time) return std::nullopt;
    seconds = *time;
  }
  // The platform's hour is 0 to 23: whole days beyond that move the weekday.
  long days = seconds >= 0 ? seconds / 86'400 : -((-seconds + 86'399) / 86'400);
  seconds -= days * 86'400;
  transition.rule.wDayOfWeek = static_cast<WORD>(((transition.rule.wDayOfWeek + days) % 7 + 7) % 7);
  transition.rule.wHour = static_cast<WORD>(seconds / 3600);
  transition.rule.wMinute = static_cast<WORD>(seconds / 60 % 60);
  transition.rule.wSecond = static_cast<WORD>(seconds % 60);
  return transition;
}

LONG SecondsToMinutes(long seconds) {
  return static_cast<LONG>(seconds >= 0 ? (seconds + 30) / 60 : -((-seconds + 30) / 60));
}

}  // namespace

bool TimeZoneFromPosixRule(std::string_view text, TIME_ZONE_INFORMATION& zone) {
  RuleReader reader(text);
  const auto standardName = reader.Name();
  if (!standardName) return false;
  const auto standardOffset = reader.Duration(24);
  if (!standardOffset) return false;

  TIME_ZONE_INFORMATION result{};
  result.Bias = SecondsToMinutes(*standardOffset);
  SetZoneName(result.StandardName, *standardName);
  if (reader.AtEnd()) {
    zone = result;
    return true;
  }

  const auto daylightName = reader.Name();
  if (!daylightName) return false;
  SetZoneName(result.DaylightName, *daylightName);
  long daylightOffset = *standardOffset - 3600;
  if (reader.Peek() != ',' && !reader.AtEnd()) {
    const auto offset = reader.Duration(24);
    if (!offset) return false;
    daylightOffset = *offset;
  }
  RuleReader defaults(DefaultTransitions);
  RuleReader& rules = reader.AtEnd() ? defaults : reader;
  const auto start = ReadTransition(rules);
  const auto end = start ? ReadTransition(rules) : std::nullopt;
  if (!start || !end || !rules.AtEnd()) return false;

  if (start->representable && end->representable) {
    result.DaylightBias = SecondsToMinutes(daylightOffset) - result.Bias;
    result.DaylightDate = start->rule;
    result.StandardDate = end->rule;
  }
  zone = result;
  return true;
}

}  // namespace quorix
