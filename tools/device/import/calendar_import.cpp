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

struct IteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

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

  bool valid() const { return !icaltime_is_null_time(time) && icaltime_is_valid_time(time) && time.year >= 1601; }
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
  if (!event.start.valid()) return event;
  const Moment end = FirstMoment(calendar, component, ICAL_DTEND_PROPERTY);
  icalproperty* duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
  if (event.start.isDate()) {
    const auto startDay = OwnWallMinutes(event.start.time), endDay = OwnWallMinutes(end.time);
    if (end.valid() && startDay && endDay && *endDay > *startDay) {
      event.durationDays = static_cast<int>(std::min<DWORD>((*endDay - *startDay) / blobs::MinutesPerDay, 366));
    } else if (duration) {
      event.durationDays = std::clamp(icaldurationtype_as_int(icalproperty_get_duration(duration)) / 86400, 1, 366);
    }
  } else if (end.valid() && !end.isDate()) {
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
  if (moment.isDate() || (!icaltime_is_utc(moment.time) && !moment.zone)) return OwnWallMinutes(moment.time).value_or(0);
  return WallMinutes(UtcSeconds(moment.time, moment.zone), series.zone);
}

DWORD Midnight(DWORD minutes) { return minutes - minutes % blobs::MinutesPerDay; }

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
    number = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(calendar_, ICAL_VTODO_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar_, ICAL_VTODO_COMPONENT)) {
      ReadTask(c, ++number);
    }
  }

 private:
  void Skip(const std::string& item, const std::string& reason) { out_.skipped.push_back({item, reason}); }
  void Notice(const std::string& item, const std::string& text) { out_.notices.push_back({item, text}); }

  void ZoneNotice(const Event& event, const Moment& moment) {
    if (!moment.unknownZone.empty()) {
      Notice(event.Name(), "unknown time zone '" + moment.unknownZone + "': its times are taken in the device's zone");
    }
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
      ZoneNotice(event, event.start);
      if (event.recurrenceId.valid()) {
        overrides.push_back(std::move(event));
      } else if (!master) {
        master = std::move(event);
      } else {
        Skip(event.Name(), "a second event with the UID " + key);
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
    icalproperty* rrule = icalcomponent_get_first_property(master->component, ICAL_RRULE_PROPERTY);
    if (!rrule) {
      out_.items.push_back(SingleAppointment(*master, master->start, key));
      return;
    }
    const icalrecurrencetype recur = icalproperty_get_rrule(rrule);
    std::string whyNot;
    if (icalcomponent_get_first_property(master->component, ICAL_RDATE_PROPERTY)) {
      whyNot = "extra dates (RDATE)";
    } else if (icalcomponent_get_next_property(master->component, ICAL_RRULE_PROPERTY)) {
      whyNot = "more than one RRULE";
    } else if (auto series = SeriesItem(*master, recur, overrides, whyNot)) {
      out_.items.push_back(std::move(*series));
      return;
    }
    Expand(*master, recur, overrides, whyNot);
  }

  std::optional<ImportedItem> SeriesItem(const Event& master, const icalrecurrencetype& recur,
                                         const std::vector<Event>& overrides, std::string& whyNot) {
    const EventZone zone = ZoneOf(master.start);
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
      Moment until;
      until.time = recur.until;
      untilDay = Midnight(SeriesWall(until, zone));
    }
    std::optional<blobs::SeriesRule> rule = SeriesRuleOf(recur, start, untilDay, whyNot);
    if (!rule) return std::nullopt;

    std::set<DWORD> deleted;
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_EXDATE_PROPERTY)) {
      const Moment excluded = MomentOf(calendar_, p);
      if (!excluded.valid()) continue;
      const DWORD day = Midnight(SeriesWall(excluded, zone));
      if (blobs::IsSeriesDay(*rule, day)) deleted.insert(day);
    }
    std::vector<blobs::ExceptionDescription> exceptions;
    std::set<DWORD> changedDays;
    for (const Event& changed : overrides) {
      const DWORD day = Midnight(SeriesWall(changed.recurrenceId, zone));
      if (!blobs::IsSeriesDay(*rule, day) || deleted.count(day) || changedDays.count(day)) {
        Notice(changed.Name(), "a changed occurrence (RECURRENCE-ID " + OccurrenceText(changed.recurrenceId.time) +
                                   ") that is not an occurrence of its series: left out");
        continue;
      }
      if (changed.cancelled) {
        deleted.insert(day);
        continue;
      }
      changedDays.insert(day);
      exceptions.push_back(ExceptionOf(master, changed, *rule, day, zone));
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

  // The occurrences one by one, as single appointments, within the bound.
  void Expand(const Event& master, const icalrecurrencetype& recur, const std::vector<Event>& overrides,
              const std::string& whyNot) {
    const EventZone zone = ZoneOf(master.start);
    std::set<DWORD> excluded;
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_EXDATE_PROPERTY)) {
      const Moment moment = MomentOf(calendar_, p);
      if (moment.valid()) excluded.insert(SeriesWall(moment, zone));
    }
    std::map<DWORD, const Event*> changedAt;
    for (const Event& changed : overrides) changedAt.emplace(SeriesWall(changed.recurrenceId, zone), &changed);

    std::vector<Moment> occurrences;
    std::unique_ptr<icalrecur_iterator, IteratorFree> iterator(icalrecur_iterator_new(recur, master.start.time));
    if (!iterator) {
      Skip(master.Name(), "a repeat rule (RRULE) that cannot be read" + ParserComplaint(master.component));
      return;
    }
    icaltimetype limit = master.start.time;
    limit.year += ExpansionYears;
    bool bounded = false;
    for (icaltimetype next = icalrecur_iterator_next(iterator.get()); !icaltime_is_null_time(next);
         next = icalrecur_iterator_next(iterator.get())) {
      if (static_cast<int>(occurrences.size()) >= ExpansionLimit || icaltime_compare(next, limit) > 0) {
        bounded = true;
        break;
      }
      Moment occurrence = master.start;
      occurrence.time = next;
      occurrences.push_back(occurrence);
    }
    for (icalproperty* p = icalcomponent_get_first_property(master.component, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(master.component, ICAL_RDATE_PROPERTY)) {
      const Moment extra = MomentOf(calendar_, p);
      if (extra.valid() && static_cast<int>(occurrences.size()) < ExpansionLimit) occurrences.push_back(extra);
    }
    int made = 0;
    std::set<DWORD> done;
    for (const Moment& occurrence : occurrences) {
      const DWORD at = SeriesWall(occurrence, zone);
      if (excluded.count(at) || !done.insert(at).second) continue;
      const auto changed = changedAt.find(at);
      const std::string key = master.key + "#" + OccurrenceText(occurrence.time);
      if (changed == changedAt.end()) {
        out_.items.push_back(SingleAppointment(master, occurrence, key));
      } else if (!changed->second->cancelled) {
        out_.items.push_back(SingleAppointment(*changed->second, changed->second->start, key));
      } else {
        continue;
      }
      ++made;
    }
    if (made == 0) {
      Skip(master.Name(), "its repeat rule gives no occurrence (" + whyNot + ")");
      return;
    }
    Notice(master.Name(), "its repeat rule cannot be stored as the device's recurrence pattern (" + whyNot +
                              "): stored as " + std::to_string(made) + " single appointments" +
                              (bounded ? " (from the first " + std::to_string(ExpansionLimit) + " occurrences within " +
                                             std::to_string(ExpansionYears) + " years; later ones are left out)"
                                       : ""));
  }

  void ReadTask(icalcomponent* component, int number) {
    const std::string summary = TextOf(component, ICAL_SUMMARY_PROPERTY);
    if (summary.empty()) {
      Skip("VTODO " + std::to_string(number), "no subject (SUMMARY)" + ParserComplaint(component));
      return;
    }
    ImportedItem item;
    item.kind = PimKind::Tasks;
    item.title = summary;
    item.uid = Str(icalcomponent_get_uid(component));
    if (item.uid.empty()) item.uid = KeyWithoutUid("vtodo", {summary, TextOf(component, ICAL_DUE_PROPERTY), std::to_string(number)});
    out_.calendarKeys.push_back(item.uid);
    item.categories = CategoriesOf(component);
    item.Text(Id::Subject, Utf8ToWide(summary));
    // Task dates are kept on the device's wall clock, as the device shows them.
    const auto wallTime = [&](icalproperty_kind kind, CEPROPID id) {
      const Moment moment = FirstMoment(calendar_, component, kind);
      if (moment.valid()) item.Time(id, FileTimeOfMinutes(SeriesWall(moment, EventZone{})));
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
