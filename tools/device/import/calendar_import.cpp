// Events and tasks of an iCalendar file as device items.
#include "calendar_import.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "calendar_rule.h"
#include "calendar_zone.h"
#include "find/records/property_ids.h"
#include "import_keys.h"
#include "import_parse.h"
#include "note_files.h"
#include "tools/blobs/civil_date.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/time_zone_blob.h"

namespace quorix::device_tool {
namespace {

namespace Id = PropertyId;

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentFree>;

std::string Str(const char* text) { return text ? text : ""; }

std::string TextOf(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* property = icalcomponent_get_first_property(component, kind);
  if (!property) return {};
  icalvalue* value = icalproperty_get_value(property);
  if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE) return Str(icalvalue_get_text(value));
  return Str(icalproperty_get_value_as_string(property));
}

// libical's own note about a line it could not read, for messages.
std::string ParserComplaint(icalcomponent* component) {
  icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY);
  return error ? " (" + Str(icalproperty_get_xlicerror(error)) + ")" : "";
}

std::vector<std::string> CategoriesOf(icalcomponent* component) {
  std::vector<std::string> names;
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_CATEGORIES_PROPERTY); p;
       p = icalcomponent_get_next_property(component, ICAL_CATEGORIES_PROPERTY)) {
    const std::string list = Str(icalproperty_get_categories(p));
    std::size_t from = 0;
    while (from <= list.size()) {
      const std::size_t comma = std::min(list.find(',', from), list.size());
      std::string name = list.substr(from, comma - from);
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      from = comma + 1;
    }
  }
  return names;
}

// A date or date-time with the zone its TZID names (null: floating, UTC or a date).
struct Moment {
  icaltimetype time = icaltime_null_time();
  icaltimezone* zone = nullptr;
  std::string unknownZone;  // a TZID that neither the file nor the host knows

  // An existing date and time of any year (libical's own check stops at 3000).
  bool valid() const {
    if (icaltime_is_null_time(time) || time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12) return false;
    icaltimetype sameInLeapYear = time;
    sameInLeapYear.year = blobs::IsLeapYear(time.year) ? 2000 : 2001;
    return icaltime_is_valid_time(sameInLeapYear);
  }
  // The device's dates run from 1601 (its minute values) to 4500 (the last day a
  // recurrence pattern holds; 4501-01-01 is its "no date").
  bool inDeviceRange() const { return time.year >= 1601 && time.year <= 4500; }
  bool usable() const { return valid() && inDeviceRange(); }
  bool isDate() const { return time.is_date != 0; }
};

Moment MomentOf(icalcomponent* calendar, icalproperty* property) {
  Moment moment;
  if (!property) return moment;
  icalvalue* value = icalproperty_get_value(property);
  if (!value) return moment;
  const icalvalue_kind kind = icalvalue_isa(value);
  if (kind == ICAL_DATE_VALUE) {
    moment.time = icalvalue_get_date(value);
  } else if (kind == ICAL_DATETIME_VALUE) {
    moment.time = icalvalue_get_datetime(value);
  } else if (kind == ICAL_DATETIMEPERIOD_VALUE) {
    moment.time = icalvalue_get_datetimeperiod(value).time;
  } else {
    return moment;
  }
  if (icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER)) {
    const std::string name = Str(icalparameter_get_tzid(tzid));
    if (!moment.isDate() && !icaltime_is_utc(moment.time)) {
      moment.zone = FindZone(calendar, name);
      if (!moment.zone) moment.unknownZone = name;
    }
  }
  return moment;
}

Moment FirstMoment(icalcomponent* calendar, icalcomponent* component, icalproperty_kind kind) {
  return MomentOf(calendar, icalcomponent_get_first_property(component, kind));
}

// Which of two copies of one calendar object (same UID and RECURRENCE-ID) is the
// newer: the higher SEQUENCE, then the later DTSTAMP or LAST-MODIFIED; on a tie
// the later one in the file, as it would replace the earlier on a second import.
struct Version {
  int sequence = 0;
  std::int64_t stamp = 0;
};

Version VersionOf(icalcomponent* component) {
  Version version;
  if (icalproperty* sequence = icalcomponent_get_first_property(component, ICAL_SEQUENCE_PROPERTY)) {
    version.sequence = icalproperty_get_sequence(sequence);
  }
  for (const icalproperty_kind kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
    if (icalproperty* stamp = icalcomponent_get_first_property(component, kind)) {
      const icaltimetype time = icalvalue_get_datetime(icalproperty_get_value(stamp));
      if (!icaltime_is_null_time(time)) version.stamp = std::max(version.stamp, UtcSeconds(time, nullptr));
    }
  }
  return version;
}

bool Supersedes(const Version& later, const Version& earlier) {
  if (later.sequence != earlier.sequence) return later.sequence > earlier.sequence;
  return later.stamp >= earlier.stamp;
}

std::string OlderCopyText(const char* kind, const std::string& key, const Version& older, const Version& newer) {
  return std::string("an older copy (SEQUENCE ") + std::to_string(older.sequence) + ") of the " + kind +
         " with the UID " + key + ": the newer one (SEQUENCE " + std::to_string(newer.sequence) + ") is imported";
}

// A VEVENT's own values.
struct Event {
  icalcomponent* component = nullptr;
  std::string key;
  std::string summary, location, description;
  std::vector<std::string> categories;
  Moment start;
  std::int64_t durationSeconds = 0;  // timed events
  int durationDays = 1;              // all-day events
  bool cancelled = false;
  Moment recurrenceId;
  bool thisAndFuture = false;  // RANGE=THISANDFUTURE: the change holds for the later occurrences too
  Version version;
  std::string Name() const { return "VEVENT '" + summary + "'"; }
};

Event ReadEvent(icalcomponent* calendar, icalcomponent* component, const std::string& key) {
  Event event;
  event.component = component;
  event.key = key;
  event.summary = TextOf(component, ICAL_SUMMARY_PROPERTY);
  event.location = TextOf(component, ICAL_LOCATION_PROPERTY);
  event.description = TextOf(component, ICAL_DESCRIPTION_PROPERTY);
  event.categories = CategoriesOf(component);
  event.start = FirstMoment(calendar, component, ICAL_DTSTART_PROPERTY);
  event.recurrenceId = FirstMoment(calendar, component, ICAL_RECURRENCEID_PROPERTY);
  event.cancelled = icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED;
  event.version = VersionOf(component);
  if (icalproperty* id = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY)) {
    icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER);
    event.thisAndFuture = range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
  }
  if (!event.start.usable()) return event;
  const Moment end = FirstMoment(calendar, component, ICAL_DTEND_PROPERTY);
  icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
  if (event.start.isDate()) {
    const auto startDay = OwnWallMinutes(event.start.time), endDay = OwnWallMinutes(end.time);
    if (end.usable() && startDay && endDay && *endDay > *startDay) {
      event.durationDays = static_cast<int>(std::min<DWORD>((*endDay - *startDay) / blobs::MinutesPerDay, 366));
    } else if (duration) {
      event.durationDays = std::clamp(icaldurationtype_as_int(icalproperty_get_duration(duration)) / 86400, 1, 366);
    }
  } else if (end.usable() && !end.isDate()) {
    event.durationSeconds = UtcSeconds(end.time, end.zone) - UtcSeconds(event.start.time, event.start.zone);
  } else if (duration) {
    event.durationSeconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
  }
  event.durationSeconds = std::clamp<std::int64_t>(event.durationSeconds, 0, 366LL * 86400);
  return event;
}

std::string OccurrenceText(const icaltimetype& time) { return Str(icaltime_as_ical_string(time)); }

// The zone an event's times are kept in on the device.
EventZone ZoneOf(const Moment& start) {
  EventZone zone;
  if (start.zone) {
    zone.zone = start.zone;
    zone.information = ZoneInformationOf(start.zone, start.time.year, UtcSeconds(start.time, start.zone));
  } else {
    zone.information = DeviceZoneInformation();
  }
  return zone;
}

std::vector<BYTE> ZoneBlob(const EventZone& zone) {
  return blobs::WriteTimeZoneBlob(blobs::TimeZoneDescriptionFrom(zone.information));
}

// A moment on the wall clock of the series' zone, as a minute value. Dates and
// floating times are wall clock times already.
DWORD SeriesWall(const Moment& moment, const EventZone& series) {
  // A time written in the series' own zone is its wall time as written, also one
  // that the clocks skip or show twice.
  const bool ownClock = !icaltime_is_utc(moment.time) && moment.zone == series.zone;
  if (moment.isDate() || ownClock) return OwnWallMinutes(moment.time).value_or(0);
  return WallMinutes(UtcSeconds(moment.time, moment.zone), series.zone);
}

DWORD Midnight(DWORD minutes) { return minutes - minutes % blobs::MinutesPerDay; }

// Where an occurrence named by a RECURRENCE-ID, EXDATE or RDATE lies on the
// series' wall clock. Those of an all-day series name a day: whatever time and zone
// they are written with (calendar servers write date-times there), their own date
// is the day, not the date the device's zone would give.
DWORD OccurrenceAt(const Moment& moment, const Event& master, const EventZone& zone) {
  if (master.start.isDate()) return Midnight(OwnWallMinutes(moment.time).value_or(0));
  return SeriesWall(moment, zone);
}

// A moment as a time on the start's own clock: the same zone's wall clock, UTC,
// or floating (the device's wall clock); a date for an all-day start.
icaltimetype OnClockOf(const Moment& moment, const Moment& start) {
  if (start.isDate()) return WallFields(Midnight(OwnWallMinutes(moment.time).value_or(0)), true);
  if (moment.isDate() || (!icaltime_is_utc(moment.time) && !moment.zone)) {
    icaltimetype time = moment.time;
    time.zone = nullptr;
    time.is_date = 0;
    return time;
  }
  const std::int64_t utc = UtcSeconds(moment.time, moment.zone);
  if (icaltime_is_utc(start.time)) {
    icaltimetype time = UtcFields(utc);
    time.zone = nullptr;
    return time;
  }
  return WallFields(WallMinutes(utc, start.zone), false);
}

// The start's own clock as a floating time, for libical's iterator.
icaltimetype OwnClock(const Moment& start) {
  icaltimetype time = start.time;
  time.zone = nullptr;
  return time;
}

void AddCommon(ImportedItem& item, const Event& event) {
  item.kind = PimKind::Appointments;
  item.title = event.summary;
  item.categories = event.categories;
  if (!event.summary.empty()) item.Text(Id::Subject, Utf8ToWide(event.summary));
  if (!event.location.empty()) item.Text(Id::Location, Utf8ToWide(event.location));
}

void AddNotes(ImportedItem& item, const std::string& description) {
  if (!description.empty()) item.Blob(Id::Notes, EncodeNoteText(description, ""));
}

// One appointment of its own: the event itself, one occurrence of an expanded
// series (start given), or a changed occurrence taken alone.
ImportedItem SingleAppointment(const Event& event, const Moment& start, const std::string& key) {
  ImportedItem item;
  item.uid = key;
  AddCommon(item, event);
  const EventZone zone = ZoneOf(start);
  if (start.isDate()) {
    item.Time(Id::AppointmentStart, DeviceLocalMinutesToUtcFileTime(OwnWallMinutes(start.time).value_or(0)));
    item.Integer(Id::AllDayEvent, 1);
  } else {
    item.Time(Id::AppointmentStart, FileTimeOfSeconds(UtcSeconds(start.time, start.zone)));
    item.Integer(Id::AllDayEvent, 0);
  }
  item.Blob(Id::AppointmentTimeZone, ZoneBlob(zone));
  AddNotes(item, event.description);
  return item;
}

// The overrides of a series that an occurrence's change applies to, and how.
struct LaterChange {
  const Event* values = nullptr;  // RANGE=THISANDFUTURE: these texts and times
  std::int64_t from = 0;          // for the occurrences from this instant (UTC seconds) on
  std::int64_t shift = 0;         // moved by this many seconds
  // Without values: only the occurrences before this instant (the part of a split
  // series before its change).
  std::optional<std::int64_t> before;
};

class CalendarReader {
 public:
  CalendarReader(icalcomponent* calendar, ParsedFile& out) : calendar_(calendar), out_(out) {}

  void Read() {
    // Events grouped by UID: the series (no RECURRENCE-ID) and its changed occurrences.
    std::map<std::string, std::vector<icalcomponent*>> groups;
    std::vector<std::string> order;
    int number = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar_, ICAL_VEVENT_COMPONENT)) {
      ++number;
      std::string key = Str(icalcomponent_get_uid(c));
      if (key.empty()) key = KeyWithoutUid("vevent", {TextOf(c, ICAL_SUMMARY_PROPERTY), TextOf(c, ICAL_DTSTART_PROPERTY),
                                                      std::to_string(number)});
      if (!groups.count(key)) order.push_back(key);
      groups[key].push_back(c);
    }
    for (const std::string& key : order) ReadEventGroup(key, groups[key]);
    ReadTasks();
  }

 private:
  void Skip(const std::string& item, const std::string& reason) { out_.skipped.push_back({item, reason}); }
  void Notice(const std::string& item, const std::string& text) { out_.notices.push_back({item, text}); }

  void ZoneNotice(const Event& event, const Moment& moment) {
    if (!moment.unknownZone.empty()) {
      Notice(event.Name(), "unknown time zone '" + moment.unknownZone + "': its times are taken in the device's zone");
    }
  }

  // Of two copies of one event, the newer stays in kept; the older is reported.
  void KeepNewer(Event& kept, Event&& other) {
    if (Supersedes(other.version, kept.version)) std::swap(kept, other);
    Skip(other.Name(), OlderCopyText("event", kept.key, other.version, kept.version));
  }

  void NotAnOccurrence(const Event& changed) {
    Notice(changed.Name(), "a changed occurrence (RECURRENCE-ID " + OccurrenceText(changed.recurrenceId.time) +
                               ") that is not an occurrence of its series: left out");
  }

  void ReadEventGroup(const std::string& key, const std::vector<icalcomponent*>& components) {
    std::optional<Event> master;
    std::vector<Event> overrides;
    for (icalcomponent* component : components) {
      Event event = ReadEvent(calendar_, component, key);
      if (!event.start.valid()) {
        Skip(event.Name(), "no valid start (DTSTART)" + ParserComplaint(component));
        continue;
      }
      if (!event.start.inDeviceRange()) {
        Skip(event.Name(), "a start (DTSTART) in the year " + std::to_string(event.start.time.year) +
                               ", outside the years the device holds (1601 to 4500)");
        continue;
      }
      ZoneNotice(event, event.start);
      if (event.recurrenceId.usable()) {
        const std::string id = OccurrenceText(event.recurrenceId.time);
        const auto same = std::find_if(overrides.begin(), overrides.end(),
                                       [&](const Event& e) { return OccurrenceText(e.recurrenceId.time) == id; });
        if (same == overrides.end()) {
          overrides.push_back(std::move(event));
        } else {
          KeepNewer(*same, std::move(event));
        }
      } else if (!master) {
        master = std::move(event);
      } else {
        KeepNewer(*master, std::move(event));
      }
    }
    if (!master) {
      // Changed occurrences without their series (an invitation's update of
      // one occurrence): each stands alone and replaces only what an earlier
      // import stored under its own key, never the series of its UID.
      for (const Event& changed : overrides) {
        const std::string occurrence = OccurrenceText(changed.recurrenceId.time);
        if (changed.cancelled) {
          Notice(changed.Name(), "a cancelled occurrence (RECURRENCE-ID " + occurrence +
                                     ") without its series in the file: a series stored before keeps it");
          continue;
        }
        out_.calendarKeys.push_back(key + "#" + occurrence);
        out_.items.push_back(SingleAppointment(changed, changed.start, out_.calendarKeys.back()));
        Notice(changed.Name(), "a changed occurrence (RECURRENCE-ID " + occurrence +
                                   ") without its series in the file: stored as an appointment of its own; a series "
                                   "stored before keeps its occurrence of that day");
      }
      return;
    }
    out_.calendarKeys.push_back(key);
    if (master->cancelled) {
      Skip(master->Name(), "the event is cancelled");
      return;
    }
    const EventZone zone = ZoneOf(master->start);
    std::optional<icalrecurrencetype> rule;
    if (icalproperty* rrule = icalcomponent_get_first_property(master->component, ICAL_RRULE_PROPERTY)) {
      rule = icalproperty_get_rrule(rrule);
      if (!icaltime_is_null_time(rule->until) && UntilWall(*rule, *master, zone) < SeriesWall(master->start, zone)) {
        // DTSTART is always the first occurrence, whatever the rule says.
        Notice(master->Name(), "its repeat rule ends (UNTIL " + OccurrenceText(rule->until) +
                                   ") before its start: the start is its one occurrence");
        rule.reset();
      }
    }
    const bool extraDates = icalcomponent_get_first_property(master->component, ICAL_RDATE_PROPERTY) != nullptr;
    if (!rule && !extraDates) {
      StoreAlone(*master, overrides, zone);
      return;
    }
    // A change to this and the later occurrences splits the series there.
    const Event* later = nullptr;
    for (const Event& changed : overrides) {
      if (changed.thisAndFuture && (!later || Instant(changed.recurrenceId) < Instant(later->recurrenceId))) later = &changed;
    }
    if (!later) {
      StoreSeries(*master, rule, overrides, zone, extraDates, {});
      return;
    }
    LaterChange change{later, Instant(later->recurrenceId), Instant(later->start) - Instant(later->recurrenceId), {}};
    std::vector<Event> before, after;
    for (const Event& changed : overrides) {
      if (&changed != later) (Instant(changed.recurrenceId) < change.from ? before : after).push_back(changed);
    }
    if (change.from > Instant(master->start)) {
      std::optional<icalrecurrencetype> head = rule;
      if (head) {
        head->count = 0;
        head->until = master->start.isDate() ? WallFields(Midnight(OccurrenceAt(later->recurrenceId, *master, zone)) -
                                                              blobs::MinutesPerDay, true)
                                             : UtcFields(change.from - 1);
      }
      StoreSeries(*master, head, before, zone, extraDates, LaterChange{nullptr, 0, 0, change.from});
    }
    Expand(*master, rule, after, "a change to this and the later occurrences (RANGE=THISANDFUTURE) from " +
                                      OccurrenceText(later->recurrenceId.time),
           change);
  }

  // An instant in UTC seconds; a date or floating time in the device's zone.
  static std::int64_t Instant(const Moment& moment) {
    if (moment.isDate()) return UtcSeconds(WallFields(OwnWallMinutes(moment.time).value_or(0), false), nullptr);
    return UtcSeconds(moment.time, moment.zone);
  }

  // The rule's UNTIL on the series' wall clock (a day for an all-day series).
  static DWORD UntilWall(const icalrecurrencetype& rule, const Event& master, const EventZone& zone) {
    Moment until;
    until.time = rule.until;
    return OccurrenceAt(until, master, zone);
  }

  // An event that does not repeat; a changed occurrence of it replaces it.
  void StoreAlone(const Event& master, const std::vector<Event>& overrides, const EventZone& zone) {
    const Event* instead = nullptr;
    for (const Event& changed : overrides) {
      if (OccurrenceAt(changed.recurrenceId, master, zone) == OccurrenceAt(master.start, master, zone)) {
        instead = &changed;
      } else {
        NotAnOccurrence(changed);
      }
    }
    if (!instead) {
      out_.items.push_back(SingleAppointment(master, master.start, master.key));
    } else if (!instead->cancelled) {
      ImportedItem item = SingleAppointment(*instead, instead->start, master.key);
      out_.items.push_back(std::move(item));
    } else {
      Skip(master.Name(), "its one occurrence is cancelled");
    }
  }

  void StoreSeries(const Event& master, const std::optional<icalrecurrencetype>& rule, const std::vector<Event>& overrides,
                   const EventZone& zone, bool extraDates, const LaterChange& change) {
    std::string whyNot;
    if (extraDates) {
      whyNot = "extra dates (RDATE)";
    } else if (icalcomponent_get_next_property(master.component, ICAL_RRULE_PROPERTY)) {
      whyNot = "more than one RRULE";
    } else if (!rule) {
      whyNot = "no repeat rule (RRULE)";
    } else if (auto series = SeriesItem(master, *rule, overrides, zone, whyNot)) {
      out_.items.push_back(std::move(*series));
      return;
    }
    Expand(master, rule, overrides, whyNot, change);
  }

  std::optional<ImportedItem> SeriesItem(const Event& master, const icalrecurrencetype& recur,
                                         const std::vector<Event>& overrides, const EventZone& zone, std::string& whyNot) {
    const bool allDay = master.start.isDate();
    const DWORD wallStart = SeriesWall(master.start, zone);
    SeriesStart start;
    start.day = Midnight(wallStart);
    start.month = blobs::DateOfMinutes(start.day).month;
    start.startOffset = wallStart - start.day;
    start.endOffset = start.startOffset + (allDay ? static_cast<DWORD>(master.durationDays) * blobs::MinutesPerDay
                                                  : static_cast<DWORD>(master.durationSeconds / 60));
    std::optional<DWORD> untilDay;
    if (!icaltime_is_null_time(recur.until)) {
      // UNTIL bounds the starts: the last day is the one whose start is not later.
      const DWORD until = std::max(UntilWall(recur, master, zone), wallStart);
      untilDay = Midnight(until - start.startOffset);
    }
    std::optional<blobs::SeriesRule> rule = SeriesRuleOf(recur, start, untilDay, whyNot);
    if (!rule) return std::nullopt;
    // The last day of a series that ends: EXDATEs and RECURRENCE-IDs past it name no occurrence.
    std::optional<DWORD> lastDay;
    blobs::RecurrenceDescription plain;
    if (blobs::DescribeSeries(*rule, {}, {}, plain, whyNot) && plain.endType != blobs::EndTypeNever) lastDay = plain.endDate;
    const auto isOccurrence = [&](DWORD day) { return blobs::IsSeriesDay(*rule, day) && (!lastDay || day <= *lastDay); };

    std::set<DWORD> deleted;
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_EXDATE_PROPERTY)) {
      const Moment excluded = MomentOf(calendar_, p);
      if (!excluded.usable()) continue;
      const DWORD day = Midnight(OccurrenceAt(excluded, master, zone));
      if (isOccurrence(day)) deleted.insert(day);  // any other takes nothing away
    }
    std::vector<blobs::ExceptionDescription> exceptions;
    std::set<DWORD> changedDays;
    for (const Event& changed : overrides) {
      const DWORD day = Midnight(OccurrenceAt(changed.recurrenceId, master, zone));
      if (!isOccurrence(day) || deleted.count(day) || changedDays.count(day)) {
        NotAnOccurrence(changed);
        continue;
      }
      if (changed.cancelled) {
        deleted.insert(day);
        continue;
      }
      changedDays.insert(day);
      exceptions.push_back(ExceptionOf(master, changed, *rule, day, zone));
    }
    // Occurrences whose start the zone skips are moved past the gap, where
    // iCalendar puts them; the pattern alone would place them a gap earlier.
    if (!allDay) {
      const std::optional<DaylightGap> gap = DaylightGapOf(zone.information, blobs::DateOfMinutes(rule->from).year);
      const std::optional<std::vector<DWORD>> skipped = SkippedStarts(*rule, lastDay, gap);
      if (!skipped) {
        whyNot = "a start time that the clocks skip for daylight saving on some of its days";
        return std::nullopt;
      }
      for (const DWORD day : *skipped) {
        if (deleted.count(day) || changedDays.count(day)) continue;
        blobs::ExceptionDescription moved;
        moved.originalStart = day + rule->startOffset;
        moved.start = moved.originalStart + gap->length;
        moved.end = moved.start + (rule->endOffset - rule->startOffset);
        exceptions.push_back(moved);
      }
      std::sort(exceptions.begin(), exceptions.end(),
                [](const auto& a, const auto& b) { return a.originalStart < b.originalStart; });
    }
    blobs::RecurrenceDescription description;
    if (!blobs::DescribeSeries(*rule, std::vector<DWORD>(deleted.begin(), deleted.end()), std::move(exceptions),
                               description, whyNot)) {
      return std::nullopt;
    }
    std::optional<std::vector<BYTE>> pattern = blobs::WriteRecurrenceBlob(description);
    if (!pattern) {
      whyNot = "a text too long for the pattern";
      return std::nullopt;
    }
    ImportedItem item;
    item.uid = master.key;
    AddCommon(item, master);
    // The series starts on DTSTART (the rule was checked to give that day).
    if (allDay) {
      item.Time(Id::AppointmentStart, DeviceLocalMinutesToUtcFileTime(description.startDate));
    } else {
      item.Time(Id::AppointmentStart, FileTimeOfSeconds(UtcSeconds(master.start.time, master.start.zone)));
    }
    item.Integer(Id::AllDayEvent, allDay ? 1 : 0);
    item.Integer(Id::Recurring, 1);
    item.Blob(Id::Recurrence, std::move(*pattern));
    item.Blob(Id::AppointmentTimeZone, ZoneBlob(zone));
    AddNotes(item, master.description);
    return item;
  }

  // The days of a series whose start falls in the hour its zone's clocks skip
  // for daylight saving, up to the series' last day; nothing when there are such
  // days and the series has no end or more of them than a pattern should carry.
  static std::optional<std::vector<DWORD>> SkippedStarts(const blobs::SeriesRule& rule, std::optional<DWORD> lastDay,
                                                         const std::optional<DaylightGap>& gap) {
    std::vector<DWORD> days;
    if (!gap || rule.startOffset < gap->start || rule.startOffset >= gap->start + gap->length) return days;
    const DWORD end = lastDay.value_or(blobs::NeverEndingEndDate);
    for (DWORD month = gap->days.from; month <= end;) {
      // The day of the change is one of the days of its month.
      for (DWORD day = month; day < month + 31 * blobs::MinutesPerDay && day <= end; day += blobs::MinutesPerDay) {
        if (!blobs::IsSeriesDay(gap->days, day)) continue;
        if (day >= rule.from && blobs::IsSeriesDay(rule, day)) days.push_back(day);
        break;
      }
      const blobs::CivilDate at = blobs::DateOfMinutes(month);
      const std::optional<DWORD> next = blobs::MidnightMinutes({at.year + 1, at.month, 1});
      if (!next) break;
      month = *next;
    }
    if (!days.empty() && (!lastDay || days.size() > static_cast<std::size_t>(ExpansionLimit))) return std::nullopt;
    return days;
  }

  // A changed occurrence: its own times, and each text or all-day state that
  // differs from the series.
  static blobs::ExceptionDescription ExceptionOf(const Event& master, const Event& changed, const blobs::SeriesRule& rule,
                                                DWORD day, const EventZone& zone) {
    blobs::ExceptionDescription exception;
    exception.originalStart = day + rule.startOffset;
    const DWORD start = SeriesWall(changed.start, zone);
    exception.start = start;
    exception.end = start + (changed.start.isDate() ? static_cast<DWORD>(changed.durationDays) * blobs::MinutesPerDay
                                                    : static_cast<DWORD>(changed.durationSeconds / 60));
    if (changed.summary != master.summary) exception.subject = Utf8ToWide(changed.summary);
    if (changed.location != master.location) exception.location = Utf8ToWide(changed.location);
    if (changed.description != master.description) exception.notes = EncodeNoteText(changed.description, "");
    if (changed.start.isDate() != master.start.isDate()) exception.allDay = changed.start.isDate() ? 1 : 0;
    return exception;
  }

  // The occurrences one by one, as single appointments, within the bound. With a
  // later change, only the occurrences from its instant on, moved and renamed as it says.
  void Expand(const Event& master, const std::optional<icalrecurrencetype>& recur, const std::vector<Event>& overrides,
              const std::string& whyNot, const LaterChange& change) {
    const EventZone zone = ZoneOf(master.start);
    std::set<DWORD> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_EXDATE_PROPERTY)) {
      const Moment moment = MomentOf(calendar_, p);
      if (moment.usable()) excluded.insert(OccurrenceAt(moment, master, zone));
    }
    std::map<DWORD, const Event*> changedAt;
    for (const Event& changed : overrides) changedAt.emplace(OccurrenceAt(changed.recurrenceId, master, zone), &changed);

    RuleWalk walk;
    if (recur) {
      std::optional<icaltimetype> until;
      if (!icaltime_is_null_time(recur->until)) {
        Moment end;
        end.time = recur->until;
        until = OnClockOf(end, master.start);
      }
      walk = WalkRule(*recur, OwnClock(master.start), until, ExpansionLimit, ExpansionYears);
      if (walk.unreadable) {
        Skip(master.Name(), "a repeat rule (RRULE) that cannot be read" + ParserComplaint(master.component));
        return;
      }
    } else {
      walk.times.push_back(OwnClock(master.start));
    }
    std::vector<Moment> occurrences;
    for (icaltimetype time : walk.times) {
      Moment occurrence = master.start;
      time.zone = master.start.time.zone;  // UTC stays UTC
      occurrence.time = time;
      occurrences.push_back(occurrence);
    }
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_RDATE_PROPERTY)) {
      const Moment extra = MomentOf(calendar_, p);
      if (!extra.usable()) continue;
      if (static_cast<int>(occurrences.size()) >= ExpansionLimit) {
        walk.cut = true;
        break;
      }
      occurrences.push_back(extra);
    }
    int made = 0;
    std::set<DWORD> done;
    for (const Moment& occurrence : occurrences) {
      const DWORD at = OccurrenceAt(occurrence, master, zone);
      if (change.values && Instant(occurrence) < change.from) continue;
      if (change.before && Instant(occurrence) >= *change.before) continue;
      if (excluded.count(at) || !done.insert(at).second) continue;
      const auto changed = changedAt.find(at);
      const std::string key = master.key + "#" + OccurrenceText(occurrence.time);
      if (changed != changedAt.end()) {
        if (changed->second->cancelled) continue;
        out_.items.push_back(SingleAppointment(*changed->second, changed->second->start, key));
      } else if (change.values) {
        out_.items.push_back(SingleAppointment(*change.values, Moved(occurrence, change.shift, zone), key));
      } else {
        out_.items.push_back(SingleAppointment(master, occurrence, key));
      }
      ++made;
    }
    // A change whose occurrence the rule does not give, or lies past the bound of
    // the expansion, is said, not dropped in silence.
    DWORD reached = 0;
    for (const Moment& occurrence : occurrences) reached = std::max(reached, OccurrenceAt(occurrence, master, zone));
    for (const auto& [at, changed] : changedAt) {
      if (done.count(at) || excluded.count(at)) continue;
      if (walk.cut && at > reached) {
        Notice(changed->Name(), "a changed occurrence (RECURRENCE-ID " + OccurrenceText(changed->recurrenceId.time) +
                                    ") later than the occurrences stored (the first " + std::to_string(ExpansionLimit) +
                                    " within " + walk.within + "): left out");
      } else {
        NotAnOccurrence(*changed);
      }
    }
    if (made == 0) {
      Skip(master.Name(), "its repeat rule gives no occurrence (" + whyNot + ")");
      return;
    }
    const std::string stored = change.values ? whyNot + ": the series is split there; the later occurrences are stored as "
                                             : "its repeat rule cannot be stored as the device's recurrence pattern (" +
                                                   whyNot + "): stored as ";
    Notice(master.Name(), stored + std::to_string(made) + " single appointments" +
                              (walk.cut ? " (from the first " + std::to_string(ExpansionLimit) + " occurrences within " +
                                              walk.within + "; later ones are left out)"
                                        : ""));
  }

  // An occurrence moved by a number of seconds (whole days for an all-day one), on
  // the series' wall clock.
  static Moment Moved(const Moment& occurrence, std::int64_t seconds, const EventZone& zone) {
    Moment moved;
    if (occurrence.isDate()) {
      const std::int64_t days = seconds / 86400;
      moved.time = WallFields(static_cast<DWORD>(OwnWallMinutes(occurrence.time).value_or(0) + days * blobs::MinutesPerDay), true);
      return moved;
    }
    moved.zone = zone.zone;
    const DWORD wall = WallMinutes(UtcSeconds(occurrence.time, occurrence.zone) + seconds, zone.zone);
    moved.time = WallFields(wall, false);
    return moved;
  }

  // To-dos by UID (and RECURRENCE-ID): the newest copy of each is taken.
  void ReadTasks() {
    std::map<std::string, std::pair<icalcomponent*, int>> newest;
    std::vector<std::string> order;
    int number = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar_, ICAL_VTODO_COMPONENT)) {
      ++number;
      std::string key = Str(icalcomponent_get_uid(c));
      if (key.empty()) {
        ReadTask(c, number, "");
        continue;
      }
      const std::string id = TextOf(c, ICAL_RECURRENCEID_PROPERTY);
      if (!id.empty()) key += "#" + id;
      const auto [at, first] = newest.try_emplace(key, c, number);
      if (first) {
        order.push_back(key);
        continue;
      }
      icalcomponent* older = at->second.first;
      if (Supersedes(VersionOf(c), VersionOf(older))) {
        at->second = {c, number};
        std::swap(c, older);
      }
      Skip("VTODO '" + TextOf(c, ICAL_SUMMARY_PROPERTY) + "'",
           OlderCopyText("to-do", Str(icalcomponent_get_uid(c)), VersionOf(c), VersionOf(older)));
    }
    for (const std::string& key : order) ReadTask(newest[key].first, newest[key].second, key);
  }

  void ReadTask(icalcomponent* component, int number, const std::string& key) {
    const std::string summary = TextOf(component, ICAL_SUMMARY_PROPERTY);
    if (summary.empty()) {
      Skip("VTODO " + std::to_string(number), "no subject (SUMMARY)" + ParserComplaint(component));
      return;
    }
    const std::string name = "VTODO '" + summary + "'";
    if (icalcomponent_get_status(component) == ICAL_STATUS_CANCELLED) {
      Skip(name, "the to-do is cancelled");
      return;
    }
    ImportedItem item;
    item.kind = PimKind::Tasks;
    item.title = summary;
    item.uid = key;
    if (item.uid.empty()) item.uid = KeyWithoutUid("vtodo", {summary, TextOf(component, ICAL_DUE_PROPERTY), std::to_string(number)});
    out_.calendarKeys.push_back(item.uid);
    item.categories = CategoriesOf(component);
    item.Text(Id::Subject, Utf8ToWide(summary));
    // Task dates are kept on the device's wall clock, as the device shows them.
    const auto wallTime = [&](icalproperty_kind kind, CEPROPID id) {
      const Moment moment = FirstMoment(calendar_, component, kind);
      if (moment.usable()) item.Time(id, FileTimeOfMinutes(SeriesWall(moment, EventZone{})));
    };
    wallTime(ICAL_DTSTART_PROPERTY, Id::TaskStartDate);
    wallTime(ICAL_DUE_PROPERTY, Id::TaskDueDate);
    if (icalproperty* priority = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY)) {
      item.Integer(ImportPropertyId::Priority, std::clamp(icalproperty_get_priority(priority), 0, 9));
    }
    const bool completed = icalcomponent_get_status(component) == ICAL_STATUS_COMPLETED ||
                           icalcomponent_get_first_property(component, ICAL_COMPLETED_PROPERTY) != nullptr;
    item.Integer(ImportPropertyId::Completed, completed ? 1 : 0);
    wallTime(ICAL_COMPLETED_PROPERTY, ImportPropertyId::CompletedAt);
    AddNotes(item, TextOf(component, ICAL_DESCRIPTION_PROPERTY));
    if (icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)) {
      // The device's tasks do not repeat.
      Notice(name, "its repeat rule (RRULE) is not kept: the device's tasks do not repeat; stored as its first occurrence");
    }
    out_.items.push_back(std::move(item));
  }
  icalcomponent* calendar_;
  ParsedFile& out_;
};

}  // namespace

ParsedFile ParseCalendar(std::string_view text) {
  ParsedFile out;
  ComponentPtr root(ParseICalendarTree(text));
  if (!root) {
    out.fileError = "no iCalendar data could be read (no BEGIN:VCALENDAR ... END:VCALENDAR)";
    return out;
  }
  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
  }
  if (calendars.empty()) {
    out.fileError = "the file holds no VCALENDAR";
    return out;
  }
  for (icalcomponent* calendar : calendars) CalendarReader(calendar, out).Read();
  return out;
}

}  // namespace quorix::device_tool
