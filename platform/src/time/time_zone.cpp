// The device's time zone as the platform offers it, and the conversions between
// UTC and device local time.
#include "platform/time_zone.h"

#include <array>
#include <cstdint>
#include <optional>

#include "platform/device_clock.h"
#include "platform/errors.h"
#include "platform/file_time.h"
#include "time/registry_values.h"
#include "time/zone_rules.h"
#include "time/zone_sources.h"

namespace {

// Keeps the device's time zone as one binary registry value and converts file times with it.
// ZoneBytes turns a TIME_ZONE_INFORMATION into the stored bytes and back; SetTimeZoneInformation
// writes them, and LoadDeviceZone reads them or falls back to the host's zone when there are none.
// The zone query and both conversions start from LoadDeviceZone and leave the daylight saving
// arithmetic to the zone rules.
constexpr WCHAR TimeZoneValue[] = u"TimeZone";
// Three LONGs, two names of 32 WCHARs and two dates of eight WORDs: 3 * 4 + 2 * 64 + 2 * 16 = 172.
constexpr std::size_t StoredZoneSize = 172;

// The stored form: the structure's fields in order, little-endian, as on the handheld.
class ZoneBytes {
 public:
  explicit ZoneBytes(std::array<BYTE, StoredZoneSize>& bytes) : bytes_(bytes) {}

  // The field order here and in Read must stay the same, since the bytes carry no markers. The
  // helpers advance at_ without a bounds check and rely on the fields adding up to StoredZoneSize.
  void Write(const TIME_ZONE_INFORMATION& zone) {
    at_ = 0;
    Long(zone.Bias);
    for (WCHAR c : zone.StandardName) Word(c);
    Time(zone.StandardDate);
    Long(zone.StandardBias);
    for (WCHAR c : zone.DaylightName) Word(c);
    Time(zone.DaylightDate);
    Long(zone.DaylightBias);
  }

  TIME_ZONE_INFORMATION Read() {
    at_ = 0;
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = ReadLong();
    for (WCHAR& c : zone.StandardName) c = ReadWord();
    zone.StandardDate = ReadTime();
    zone.StandardBias = ReadLong();
    for (WCHAR& c : zone.DaylightName) c = ReadWord();
    zone.DaylightDate = ReadTime();
    zone.DaylightBias = ReadLong();
    // A stored name may fill all 32 characters; ending both here keeps string reads inside the
    // arrays.
    zone.StandardName[31] = zone.DaylightName[31] = u'\0';
    return zone;
  }

 private:
  void Word(WORD value) {
    bytes_[at_++] = static_cast<BYTE>(value & 0xFF);
    bytes_[at_++] = static_cast<BYTE>(value >> 8);
  }
  void Long(LONG value) {
    // Unsigned bits make the split plain for negative values: -60 is 0xFFFFFFC4 and is stored as
    // C4 FF FF FF.
    const auto bits = static_cast<DWORD>(value);
    Word(static_cast<WORD>(bits & 0xFFFF));
    Word(static_cast<WORD>(bits >> 16));
  }
  void Time(const SYSTEMTIME& time) {
    for (WORD field : {time.wYear, time.wMonth, time.wDayOfWeek, time.wDay, time.wHour, time.wMinute, time.wSecond,
                       time.wMilliseconds}) {
      Word(field);
    }
  }
  WORD ReadWord() {
    const WORD value = static_cast<WORD>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return value;
  }
  LONG ReadLong() {
    // Separate statements fix the order of the reads; within one expression they could run either
    // way round and swap the halves.
    const DWORD low = ReadWord();
    const DWORD high = ReadWord();
    return static_cast<LONG>(low | (high << 16));
  }
  SYSTEMTIME ReadTime() {
    SYSTEMTIME time{};
    for (WORD* field : {&time.wYear, &time.wMonth, &time.wDayOfWeek, &time.wDay, &time.wHour, &time.wMinute,
                        &time.wSecond, &time.wMilliseconds}) {
      *field = ReadWord();
    }
    return time;
  }

  std::array<BYTE, StoredZoneSize>& bytes_;
  std::size_t at_ = 0;
};

}  // namespace

namespace quorix::zone {
namespace {

// What the device setting holds, decoded.
struct StoredZone {
  enum class State { Missing, Invalid, Zone } state = State::Missing;
  TIME_ZONE_INFORMATION zone{};
};

StoredZone ReadStoredZone() {
  StoredZone answer;
  const auto stored = settings::ReadBytes(HKEY_LOCAL_MACHINE, settings::DeviceKey, TimeZoneValue);
  if (!stored) return answer;
  if (stored->type != REG_BINARY || stored->data.size() != StoredZoneSize) {
    answer.state = StoredZone::State::Invalid;
    return answer;
  }
  std::array<BYTE, StoredZoneSize> bytes{};
  std::copy(stored->data.begin(), stored->data.end(), bytes.begin());
  answer.state = StoredZone::State::Zone;
  answer.zone = ZoneBytes(bytes).Read();
  return answer;
}

// The device setting as this thread last decoded it inside a settled stretch,
// kept while the thread's settled settings stay the same: a search converts a
// date for nearly every row it shows, and looking the stored value up, copying
// and decoding it each time cost more than the conversion. A change of the
// registry drops the settled settings at the next stretch, and the setting is
// read again then; outside a stretch every call reads it.
struct KeptZone {
  std::optional<std::uint64_t> generation;
  StoredZone stored;
};

const StoredZone& CurrentStoredZone() {
  thread_local KeptZone kept;
  const std::optional<settings::SettledMark> mark = settings::CurrentSettledMark();
  if (!mark || kept.generation != mark->generation) {
    kept.stored = ReadStoredZone();
    kept.generation = mark ? std::optional<std::uint64_t>(mark->generation) : std::nullopt;
  }
  return kept.stored;
}

}  // namespace

bool LoadDeviceZone(TIME_ZONE_INFORMATION& zone) {
  const StoredZone& stored = CurrentStoredZone();
  switch (stored.state) {
    case StoredZone::State::Missing:
      zone = HostZone();
      return true;
    case StoredZone::State::Invalid:
      SetLastError(ERROR_INVALID_DATA);
      return false;
    case StoredZone::State::Zone:
      zone = stored.zone;
      return true;
  }
  return false;
}

}  // namespace quorix::zone

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone) {
  if (!zone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  // Loaded into a local first, so the caller's structure is written only on success;
  // LoadDeviceZone has set the last error otherwise.
  TIME_ZONE_INFORMATION loaded{};
  if (!quorix::zone::LoadDeviceZone(loaded)) return TIME_ZONE_ID_INVALID;
  *zone = loaded;
  if (!quorix::zone::HasDaylightSaving(loaded)) return TIME_ZONE_ID_UNKNOWN;
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return quorix::zone::IsDaylightAt(loaded, static_cast<std::int64_t>(quorix::FileTimeToUnits(now)))
             ? TIME_ZONE_ID_DAYLIGHT
             : TIME_ZONE_ID_STANDARD;
}

BOOL SetTimeZoneInformation(const TIME_ZONE_INFORMATION* zone) {
  if (!zone) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::array<BYTE, StoredZoneSize> bytes{};
  ZoneBytes(bytes).Write(*zone);
  const LONG result = quorix::settings::WriteBytes(HKEY_LOCAL_MACHINE, quorix::settings::DeviceKey, TimeZoneValue,
                                                   REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
  if (result != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  return TRUE;
}

namespace {

// Converts between UTC and local time with the device's zone; the result must stay
// a valid FILETIME.
BOOL ConvertWithDeviceZone(const FILETIME* from, FILETIME* to, bool toLocal) {
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TIME_ZONE_INFORMATION zone{};
  if (!quorix::zone::LoadDeviceZone(zone)) return FALSE;
  const auto units = static_cast<std::int64_t>(quorix::FileTimeToUnits(*from));
  // A FILETIME with its top bit set turns negative as a signed number and is refused.
  if (units < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto converted = toLocal ? quorix::zone::UtcToLocal(zone, units) : quorix::zone::LocalToUtc(zone, units);
  // A valid input can still leave the range: 2 hours after the start of 1601 UTC, with a total
  // bias of 300 minutes, gives -3 hours.
  if (!converted || *converted < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *to = quorix::UnitsToFileTime(static_cast<ULONGLONG>(*converted));
  return TRUE;
}

}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, FILETIME* localFileTime) {
  return ConvertWithDeviceZone(fileTime, localFileTime, true);
}

// Not an exact inverse in the repeated hour. With a bias of -60, a daylight bias of -60 and
// daylight time ending at 03:00, 01:30 UTC becomes 02:30 local, which converts back to 00:30 UTC.
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, FILETIME* fileTime) {
  return ConvertWithDeviceZone(localFileTime, fileTime, false);
}

namespace quorix {

BOOL ClearDeviceTimeZone() {
  const LONG result = settings::DeleteValue(HKEY_LOCAL_MACHINE, settings::DeviceKey, TimeZoneValue);
  // A value that was not there counts as cleared, so calling this twice succeeds.
  if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
    SetLastError(static_cast<DWORD>(result));
    return FALSE;
  }
  return TRUE;
}

}  // namespace quorix
