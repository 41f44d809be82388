// The device clock: the host's clock, or the fixed time and offset the device's
// settings ask for.
#include "platform/device_clock.h"

#include <chrono>
#include <optional>

#include "platform/file_time.h"
#include "time/civil_date.h"
#include "time/registry_values.h"
#include "time/zone_rules.h"
#include "time/zone_sources.h"

namespace {

using quorix::civil::FileTimeUnitsPerSecond;

// Computes the device's time in 100-nanosecond units since 1601 and hands it out in the Windows
// time formats. The three public calls go through DeviceNowUnits, which starts from the host's
// clock, replaces it with the fixed time if that setting parses, and then adds the offset.
// GetLocalTime applies the device zone on top. The host's count starts in 1970, so subtracting the
// negative epoch day moves it to 1601.
std::int64_t HostNowUnits() {
  const auto sinceUnixEpoch = std::chrono::system_clock::now().time_since_epoch();
  using FileTimeUnits = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
  const auto units = std::chrono::duration_cast<FileTimeUnits>(sinceUnixEpoch);
  return units.count() - quorix::civil::FileTimeEpochDay * quorix::civil::FileTimeUnitsPerDay;
}

// A cursor over the text. Take moves on only when the character matches, which is how optional
// parts are probed; Digits may stop partway on failure, so the caller must then give up.
class TextReader {
 public:
  explicit TextReader(WideStringView text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Take(WCHAR c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // Exactly count digits.
  std::optional<WORD> Digits(int count) {
    int value = 0;
    for (int i = 0; i < count; ++i, ++pos_) {
      if (pos_ >= text_.size() || text_[pos_] < u'0' || text_[pos_] > u'9') return std::nullopt;
      value = value * 10 + (text_[pos_] - u'0');
    }
    return static_cast<WORD>(value);
  }

 private:
  WideStringView text_;
  std::size_t pos_ = 0;
};

struct FixedClock {
  FILETIME time{};
  bool isUtc = false;
};

// Accepts a date, optionally followed by a space or T and hours and minutes, then seconds, then
// exactly three digits of milliseconds, with an optional Z at the very end. Parts left out stay
// zero, so "2003-05-06" means midnight.
std::optional<FixedClock> ParseFixedClock(WideStringView text) {
  TextReader reader(text);
  SYSTEMTIME time{};
  const auto year = reader.Digits(4);
  if (!year || !reader.Take(u'-')) return std::nullopt;
  const auto month = reader.Digits(2);
  if (!month || !reader.Take(u'-')) return std::nullopt;
  const auto day = reader.Digits(2);
  if (!day) return std::nullopt;
  time.wYear = *year;
  time.wMonth = *month;
  time.wDay = *day;
  if (reader.Take(u' ') || reader.Take(u'T')) {
    const auto hour = reader.Digits(2);
    if (!hour || !reader.Take(u':')) return std::nullopt;
    const auto minute = reader.Digits(2);
    if (!minute) return std::nullopt;
    time.wHour = *hour;
    time.wMinute = *minute;
    if (reader.Take(u':')) {
      const auto second = reader.Digits(2);
      if (!second) return std::nullopt;
      time.wSecond = *second;
      if (reader.Take(u'.')) {
        const auto milliseconds = reader.Digits(3);
        if (!milliseconds) return std::nullopt;
        time.wMilliseconds = *milliseconds;
      }
    }
  }
  FixedClock clock;
  clock.isUtc = reader.Take(u'Z');
  // Leftover text refuses the whole value. The digits are range-checked only here, where
  // SystemTimeToFileTime turns down a month 13 or a February 30.
  if (!reader.AtEnd() || !SystemTimeToFileTime(&time, &clock.time)) return std::nullopt;
  return clock;
}

// The device's present moment in UTC, as FILETIME units.
std::int64_t DeviceNowUnits() {
  using namespace quorix::settings;
  std::int64_t now = HostNowUnits();
  if (const auto text = ReadText(HKEY_LOCAL_MACHINE, DeviceKey, quorix::ClockFixedValue)) {
    if (const auto fixed = ParseFixedClock(*text)) {
      now = static_cast<std::int64_t>(quorix::FileTimeToUnits(fixed->time));
      TIME_ZONE_INFORMATION zone{};
      // Without a Z the fixed time is local. If no zone loads or the conversion has no result, it
      // is taken as UTC.
      if (!fixed->isUtc && quorix::zone::LoadDeviceZone(zone)) {
        now = quorix::zone::LocalToUtc(zone, now).value_or(now);
      }
    }
  }
  if (const auto offset = ReadNumber(HKEY_LOCAL_MACHINE, DeviceKey, quorix::ClockOffsetValue)) {
    // The stored number is read as signed: 0xFFFFFFC4 becomes -60 and sets the clock back a
    // minute. Widening to 64 bits keeps the multiplication from overflowing.
    const std::int64_t seconds = static_cast<LONG>(*offset);
    now = quorix::civil::AddSaturating(now, seconds * FileTimeUnitsPerSecond);
  }
  // A negative count would turn into a huge one when cast to unsigned, so the clock stops at 1601.
  return now < 0 ? 0 : now;
}

}  // namespace

void GetSystemTimeAsFileTime(FILETIME* fileTime) {
  if (fileTime) *fileTime = quorix::UnitsToFileTime(static_cast<ULONGLONG>(DeviceNowUnits()));
}

void GetSystemTime(SYSTEMTIME* systemTime) {
  if (!systemTime) return;
  const FILETIME now = quorix::UnitsToFileTime(static_cast<ULONGLONG>(DeviceNowUnits()));
  FileTimeToSystemTime(&now, systemTime);
}

void GetLocalTime(SYSTEMTIME* systemTime) {
  if (!systemTime) return;
  std::int64_t now = DeviceNowUnits();
  TIME_ZONE_INFORMATION zone{};
  if (quorix::zone::LoadDeviceZone(zone)) now = quorix::zone::UtcToLocal(zone, now).value_or(now);
  // A zone behind UTC can push a moment near 1601 below zero, hence the second clamp.
  const FILETIME local = quorix::UnitsToFileTime(static_cast<ULONGLONG>(now < 0 ? 0 : now));
  FileTimeToSystemTime(&local, systemTime);
}
