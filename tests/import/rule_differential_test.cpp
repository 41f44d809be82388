// A second reader for every series the import stores as a device pattern: the
// occurrences the device's pattern gives (its rule fields as written in the blob,
// its deleted days, and the exception records the find tool's RecurrenceWalker
// reads), moved into the device's zone through the stored zone data as the find
// tool moves them, must equal libical's own expansion of the same VEVENT with its
// zone attached, in the device's zone, minus EXDATEs, plus changed occurrences at
// their own times. All-day series compare their written days. Run over the import
// fixtures and over a seeded set of generated rules; the seed and the rule are
// printed on a difference.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "find/dates/fill_zone_shift.h"
#include "find/dates/recurrence_walker.h"
#include "find/records/property_ids.h"
#include "import/calendar_import.h"
#include "import/calendar_zone.h"
#include "temp_device.h"
#include "time_test_support.h"
#include "tools/blobs/civil_date.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/recurrence_series.h"
#include "tools/blobs/time_zone_blob.h"

namespace {

namespace fs = std::filesystem;
using namespace quorix;
constexpr std::size_t Compared = 200;

DWORD Dword(const std::vector<BYTE>& b, std::size_t at) {
  return at + 4 > b.size() ? 0 : DWORD{b[at]} | DWORD{b[at + 1]} << 8 | DWORD{b[at + 2]} << 16 | DWORD{b[at + 3]} << 24;
}
WORD Word(const std::vector<BYTE>& b, std::size_t at) { return at + 2 > b.size() ? 0 : static_cast<WORD>(b[at] | b[at + 1] << 8); }

// The exception records' new starts, as the find tool's walker delivers them.
class ExceptionStarts : public RecurrenceWalker {
 public:
  using RecurrenceWalker::RecurrenceWalker;
  int OnExceptionTimes(DWORD start, DWORD) override {
    starts.push_back(start);
    return VisitSkip;
  }
  std::vector<DWORD> starts;
};

// The device's occurrences of a pattern blob, up to horizon: the starts of a timed
// series moved from the appointment's zone (its zone data) into the device's, the
// days of an all-day series as they are.
std::vector<DWORD> DeviceOccurrences(const std::vector<BYTE>& blob, const std::vector<BYTE>& zone, bool allDay,
                                     DWORD horizon) {
  ZoneShift shift;
  if (!allDay && !FillZoneShift(shift, zone.data(), static_cast<DWORD>(zone.size()))) return {};
  const auto inDeviceZone = [&](DWORD minutes) { return allDay ? minutes : minutes + static_cast<DWORD>(ShiftAt(shift, minutes)); };
  const DWORD reach = horizon + 2 * blobs::MinutesPerDay;  // zones differ by less than a day
  const WORD frequency = Word(blob, 4), type = Word(blob, 6);
  const DWORD period = Dword(blob, 14);
  const std::size_t specific = type == blobs::PatternTypeMonthNth ? 8 : type == blobs::PatternTypeDay ? 0 : 4;
  blobs::SeriesRule rule;
  switch (type) {
    case blobs::PatternTypeDay:
      rule.frequency = blobs::SeriesFrequency::Daily;
      rule.interval = period / blobs::MinutesPerDay;
      break;
    case blobs::PatternTypeWeek:
      rule.frequency = blobs::SeriesFrequency::Weekly;
      rule.interval = period;
      rule.dayMask = Dword(blob, 22);
      break;
    default: {
      const bool yearly = frequency == blobs::RecurFrequencyYearly;
      const bool nth = type == blobs::PatternTypeMonthNth;
      rule.frequency = nth ? (yearly ? blobs::SeriesFrequency::YearlyNth : blobs::SeriesFrequency::MonthlyNth)
                           : (yearly ? blobs::SeriesFrequency::Yearly : blobs::SeriesFrequency::Monthly);
      rule.interval = yearly ? period / 12 : period;
      if (nth) {
        rule.dayMask = Dword(blob, 22);
        rule.week = Dword(blob, 26);
      } else {
        rule.dayOfMonth = Dword(blob, 22);
      }
    }
  }
  const std::size_t after = 22 + specific;
  const DWORD endType = Dword(blob, after);
  rule.firstDow = Dword(blob, after + 8);
  const DWORD deletedCount = Dword(blob, after + 12);
  std::vector<DWORD> deleted;
  for (DWORD i = 0; i < deletedCount; ++i) deleted.push_back(Dword(blob, after + 16 + 4 * i));
  const std::optional<SeriesDates> dates = ReadSeriesDates(blob.data(), static_cast<DWORD>(blob.size()));
  if (!dates) return {};
  rule.from = dates->startDate;
  std::vector<DWORD> out;
  std::vector<DWORD> exceptionDays;
  ExceptionStarts exceptions(blob.data(), static_cast<DWORD>(blob.size()));
  exceptions.Walk();
  for (DWORD day = dates->startDate; day + dates->startOffset <= reach; day += blobs::MinutesPerDay) {
    if (endType != blobs::EndTypeNever && day > dates->endDate) break;
    if (blobs::IsSeriesDay(rule, day) && !std::binary_search(deleted.begin(), deleted.end(), day)) {
      out.push_back(inDeviceZone(day + dates->startOffset));
    }
  }
  for (const DWORD start : exceptions.starts) out.push_back(inDeviceZone(start));
  std::erase_if(out, [&](DWORD at) { return at > horizon; });
  std::sort(out.begin(), out.end());
  return out;
}

DWORD Minutes(const icaltimetype& t) {
  return *blobs::MidnightMinutes({t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)}) +
         static_cast<DWORD>(t.is_date ? 0 : t.hour * 60 + t.minute);
}

// A time in the device's zone as a minute value: a zoned time through its zone,
// read as iCalendar reads it (a wall time the zone skips takes the offset before
// the gap, one it shows twice the first of the two), a UTC time as it is, a
// floating time as the device's wall clock; a date (or any time of an all-day
// series, whose occurrences are named by their written day) is its midnight.
DWORD DeviceMinutes(icaltimetype t, icaltimezone* zone, bool allDay) {
  if (t.is_date || allDay) {
    t.is_date = 1;
    return Minutes(t);
  }
  const std::int64_t utc = device_tool::UtcSeconds(t, icaltime_is_utc(t) ? nullptr : zone);
  // From UTC into the device's zone by the device's own rules, as the find tool
  // moves a time of a UTC appointment.
  static const std::vector<BYTE> utcZone = blobs::WriteTimeZoneBlob(blobs::TimeZoneDescriptionFrom(TIME_ZONE_INFORMATION{}));
  ZoneShift shift;
  if (!FillZoneShift(shift, utcZone.data(), static_cast<DWORD>(utcZone.size()))) return 0;
  const auto minutes = static_cast<DWORD>(device_tool::FileTimeOfSeconds(utc) / 600'000'000);
  return minutes + static_cast<DWORD>(ShiftAt(shift, minutes));
}

// The same for a date or date-time property of the file.
DWORD DeviceMinutes(icalproperty* property, icalcomponent* calendar, bool allDay) {
  const icaltimetype t = icalvalue_isa(icalproperty_get_value(property)) == ICAL_DATETIMEPERIOD_VALUE
                             ? icalvalue_get_datetimeperiod(icalproperty_get_value(property)).time
                             : icalvalue_get_datetime(icalproperty_get_value(property));
  icaltimezone* zone = nullptr;
  if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    zone = device_tool::FindZone(calendar, icalparameter_get_tzid(tzid));
  }
  return DeviceMinutes(t, zone, allDay);
}

// libical's expansion of the series with UID uid in the device's zone, minus
// EXDATEs, plus its changed occurrences at their own times, up to Compared
// occurrences of the rule. Two things libical 3.0's iterator does against
// RFC 5545 are undone here:
// - given a zone, it moves an occurrence that falls in a daylight-saving gap to
//   the hour after it and then keeps that hour for following occurrences (a daily
//   02:15 in Sydney comes back at 03:15 the day after the change, a three-monthly
//   02:00 at 03:00 two years on); the series compared hold no times of day in their
//   rule, so each occurrence takes DTSTART's time of day on the day libical gives;
// - it leaves out a DTSTART that the rule itself does not give, where DTSTART is
//   always the first occurrence and counts towards COUNT.
std::vector<DWORD> LibicalOccurrences(icalcomponent* calendar, const std::string& uid, DWORD& horizon) {
  icalcomponent* master = nullptr;
  std::vector<icalcomponent*> changed;
  for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
       c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    if (uid != icalcomponent_get_uid(c)) continue;
    (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) ? changed.emplace_back(c) : master) = c;
  }
  if (!master) return {};
  icalproperty* dtstart = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
  icaltimezone* zone = nullptr;
  if (icalparameter* tzid = icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER)) {
    zone = device_tool::FindZone(calendar, icalparameter_get_tzid(tzid));
  }
  icaltimetype start = icalproperty_get_dtstart(dtstart);
  start.zone = zone;  // the zone attached: libical compares a UTC UNTIL with the instants
  if (icaltime_is_utc(icalvalue_get_datetime(icalproperty_get_value(dtstart)))) start.zone = icaltimezone_get_utc_timezone();
  const bool allDay = start.is_date;
  icalproperty* rrule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY);
  const icalrecurrencetype recur = rrule ? icalproperty_get_rrule(rrule) : icalrecurrencetype{};
  icalrecur_iterator* it = icalrecur_iterator_new(recur, start);
  const auto sameDay = [](const icaltimetype& a, const icaltimetype& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
  };
  std::vector<icaltimetype> days;
  for (icaltimetype t = icalrecur_iterator_next(it); it && !icaltime_is_null_time(t) && days.size() < Compared;
       t = icalrecur_iterator_next(it)) {
    t.hour = start.hour;
    t.minute = start.minute;
    t.second = start.second;
    // libical repeats a day that BYDAY names twice; a recurrence set holds it once.
    if (days.empty() || !sameDay(days.back(), t)) days.push_back(t);
  }
  icalrecur_iterator_free(it);
  if (days.empty() || !sameDay(days.front(), start)) {
    days.insert(days.begin(), start);
    if (recur.count > 0 && days.size() > static_cast<std::size_t>(recur.count)) days.resize(static_cast<std::size_t>(recur.count));
  }
  std::vector<DWORD> out;
  for (const icaltimetype& t : days) out.push_back(DeviceMinutes(t, zone, allDay));
  horizon = out.empty() ? 0 : out.back();
  const auto remove = [&](DWORD at) { std::erase(out, at); };
  for (icalproperty* p = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
    remove(DeviceMinutes(p, calendar, allDay));
  }
  for (icalcomponent* c : changed) {
    icalproperty* id = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    const DWORD original = DeviceMinutes(id, calendar, allDay);
    if (icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER)) {
      // A change to this and the later occurrences: those are stored apart from the pattern.
      std::erase_if(out, [&](DWORD at) { return at >= original; });
      horizon = std::min(horizon, original - 1);
      continue;
    }
    remove(original);
    if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) continue;
    const DWORD at = DeviceMinutes(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), calendar, false);
    if (at <= horizon) out.push_back(at);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every series of the text that the import stores as a pattern agrees with libical.
// Returns how many were compared.
int CompareSeries(const std::string& text, const std::string& what) {
  const device_tool::ParsedFile parsed = device_tool::ParseCalendar(text);
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  int compared = 0;
  for (const device_tool::ImportedItem& item : parsed.items) {
    const auto blob = std::find_if(item.properties.begin(), item.properties.end(),
                                   [](const device_tool::ImportedProperty& p) { return p.id == PropertyId::Recurrence; });
    if (blob == item.properties.end()) continue;
    const auto zone = std::find_if(item.properties.begin(), item.properties.end(), [](const device_tool::ImportedProperty& p) {
      return p.id == PropertyId::AppointmentTimeZone;
    });
    const auto allDay = std::find_if(item.properties.begin(), item.properties.end(),
                                     [](const device_tool::ImportedProperty& p) { return p.id == PropertyId::AllDayEvent; });
    if (zone == item.properties.end() || allDay == item.properties.end()) {
      ADD_FAILURE() << what << ": UID " << item.uid << " has a pattern without its zone or all-day state";
      continue;
    }
    DWORD horizon = 0;
    const std::vector<DWORD> expected = LibicalOccurrences(calendar, item.uid, horizon);
    EXPECT_EQ(DeviceOccurrences(blob->bytes, zone->bytes, allDay->number != 0, horizon), expected)
        << what << ": UID " << item.uid;
    ++compared;
  }
  icalcomponent_free(calendar);
  return compared;
}

TEST(RuleDifferential, FixtureSeriesAgreeWithLibical) {
  quorix::testing::TempDevice device;
  quorix::testing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  for (const fs::path& folder : {fs::path(QUORIX_IMPORT_FIXTURES), fs::path(QUORIX_CALENDAR_CASES)}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".ics") CompareSeries(device_tool_test::Slurp(entry.path()), entry.path().filename());
    }
  }
}

std::string GeneratedEvent(std::mt19937& random) {
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  static const char* const Zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo", "Australia/Sydney", "", "date"};
  static const char* const Days[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  static const char* const Frequencies[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  const std::string zone = Zones[pick(6)];
  const int year = 2015 + pick(15), month = 1 + pick(12), day = 1 + pick(28), hour = pick(24), minute = 15 * pick(4);
  char start[32];
  std::snprintf(start, sizeof start, "%04d%02d%02d", year, month, day);
  std::string dtstart = zone == "date" ? std::string("DTSTART;VALUE=DATE:") + start
                                       : (zone.empty() ? "DTSTART:" : "DTSTART;TZID=" + zone + ":") + start + "T" +
                                             (hour < 10 ? "0" : "") + std::to_string(hour) + (minute ? std::to_string(minute) : "00") + "00";
  std::string rule = std::string("FREQ=") + Frequencies[pick(4)];
  if (pick(2)) rule += ";INTERVAL=" + std::to_string(1 + pick(4));
  switch (pick(5)) {
    case 0: {
      rule += ";BYDAY=";
      const int n = 1 + pick(3);
      for (int i = 0; i < n; ++i) rule += std::string(i ? "," : "") + Days[pick(7)];
      break;
    }
    case 1: {
      static const char* const Positions[] = {"1", "2", "3", "4", "-1"};
      rule += std::string(";BYDAY=") + Positions[pick(5)] + Days[pick(7)];
      if (pick(3) == 0) rule += std::string(",") + Positions[pick(5)] + Days[pick(7)];
      break;
    }
    case 2:
      rule += ";BYMONTHDAY=" + std::to_string(pick(4) ? 1 + pick(31) : -1);
      break;
    case 3:
      rule += ";BYMONTH=" + std::to_string(month);
      break;
    default:
      break;
  }
  if (pick(2)) {
    rule += ";COUNT=" + std::to_string(1 + pick(60));
  } else if (pick(2)) {
    char until[32];
    std::snprintf(until, sizeof until, "%04d%02d%02dT%02d%02d00Z", year + pick(3), 1 + pick(12), 1 + pick(28), pick(24), 30 * pick(2));
    rule += std::string(";UNTIL=") + (zone == "date" ? std::string(until).substr(0, 8) : until);
  }
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:generated\r\nSUMMARY:Generated\r\n" + dtstart +
         "\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(RuleDifferential, GeneratedRulesAgreeWithLibical) {
  quorix::testing::TempDevice device;
  quorix::testing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // QUORIX_RULE_SEED repeats the rules of a printed seed.
  const char* given = std::getenv("QUORIX_RULE_SEED");
  const unsigned seed = given ? static_cast<unsigned>(std::stoul(given)) : std::random_device{}();
  std::mt19937 random(seed);
  for (int i = 0; i < 3000; ++i) {
    const std::string text = GeneratedEvent(random);
    CompareSeries(text, "seed " + std::to_string(seed) + ", rule " + std::to_string(i) + ":\n" + text);
    if (HasFailure()) break;  // one printed rule says enough
  }
}

}  // namespace
