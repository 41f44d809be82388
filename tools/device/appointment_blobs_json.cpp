// Recurrence and time-zone descriptions in JSON, checked key by key and turned
// into the blobs an appointment record carries.
#include "appointment_blobs_json.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include "note_files.h"
#include "platform/time_zone.h"
#include "tool_error.h"
#include "tools/blobs/civil_date.h"
#include "tools/blobs/recurrence_blob.h"
#include "tools/blobs/recurrence_series.h"
#include "tools/blobs/time_zone_blob.h"

namespace quorix::device_tool {
namespace {

using blobs::MinutesPerDay;

// Reads a recurrence or a time zone from JSON and returns the bytes of its blob. Input that
// already holds raw bytes is returned early; otherwise CheckKeys refuses unknown keys, small
// readers such as Whole, LocalDay and DayOfWeek convert and check single values, and the filled
// description goes to the blob writers. For a recurrence the rule must be read before the
// exceptions, because their times are worked out from its offsets. Checks on single values happen
// here, while those on the rule as a whole are left to DescribeSeries. The readers keep no state
// and complain through Fail, which puts the place in the description before the reason.
constexpr std::uint64_t TicksPerMinute = 600000000;

// Being noreturn, it can stand as the last statement of functions that return a value, such as
// DayOfWeek and Frequency.
[[noreturn]] void Fail(const std::string& where, const std::string& what) { throw ToolError(where + ": " + what); }

std::string Quoted(const char* key) { return std::string("\"") + key + "\""; }

// Refusing unknown keys turns a misspelt optional key into an error instead of a value silently
// left at its default. It also establishes that the value is an object, which the key lookups
// after it rely on.
void CheckKeys(const Json& object, std::initializer_list<const char*> known, const std::string& where) {
  if (!object.is_object()) Fail(where, "an object was expected, not " + object.dump());
  for (const auto& [key, value] : object.items()) {
    const std::string& given = key;  // clang 14 does not capture structured bindings
    if (std::none_of(known.begin(), known.end(), [&](const char* name) { return given == name; })) {
      std::string names;
      for (const char* name : known) names += (names.empty() ? "" : ", ") + std::string(name);
      Fail(where, "unknown key \"" + key + "\" (known: " + names + ")");
    }
  }
}

std::int64_t Whole(const Json& value, const char* key, std::int64_t low, std::int64_t high, const std::string& where) {
  // true and false count as 1 and 0, so flags such as allDay and reminderSet can be given either
  // way.
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  // The unsigned comparison has to come before the signed ones: 18446744073709551615 read as a
  // signed number would be -1 and pass for a bias. Casting high is sound because no caller passes
  // a negative one. A number written with a fraction, even 1.0, is not an integer here.
  if (!value.is_number_integer() ||
      (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)) ||
      value.get<std::int64_t>() < low || value.get<std::int64_t>() > high) {
    Fail(where, Quoted(key) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                    ", not " + value.dump());
  }
  return value.get<std::int64_t>();
}

std::string Text(const Json& value, const char* key, const std::string& where) {
  if (!value.is_string()) Fail(where, Quoted(key) + " needs a text, not " + value.dump());
  return value.get<std::string>();
}

// A date-time of the appointment's own zone as a minute value. The text is read
// like the UTC times of other fields, but it names no zone.
DWORD LocalMinutes(const Json& value, const char* key, const std::string& where) {
  // Reading the value as text first keeps numbers and other JSON types from reaching
  // ParseFileTime.
  const std::string text = Text(value, key, where);
  if (!text.empty() && text.back() == 'Z') {
    Fail(where, Quoted(key) + " is in the appointment's own local time: leave out the Z of '" + text + "'");
  }
  std::uint64_t ticks = 0;
  try {
    ticks = ParseFileTime(value);
  } catch (const ToolError& error) {
    // The reader's own message does not know which key it was reading, so it is thrown again with
    // the place and the key in front.
    Fail(where, Quoted(key) + ": " + error.what());
  }
  // A tick is 100 nanoseconds, so a minute holds 60 * 10,000,000 of them. A remainder means
  // seconds or fractions, which a minute value cannot hold.
  if (ticks % TicksPerMinute != 0) Fail(where, Quoted(key) + " must be on a whole minute: '" + text + "'");
  // Checked before the cast, which would otherwise drop the high bits and give some other date.
  if (ticks / TicksPerMinute > std::numeric_limits<DWORD>::max()) Fail(where, Quoted(key) + " lies too far ahead");
  return static_cast<DWORD>(ticks / TicksPerMinute);
}

DWORD LocalDay(const Json& value, const char* key, const std::string& where) {
  const DWORD minutes = LocalMinutes(value, key, where);
  // Midnight alone is not enough: "2024-05-06T00:00" has no minutes left over but still names a
  // time, so the text is searched for a separator as well.
  if (minutes % MinutesPerDay != 0 || value.get<std::string>().find_first_of("T ") != std::string::npos) {
    Fail(where, Quoted(key) + " is a date (YYYY-MM-DD), not " + value.dump());
  }
  return minutes;
}

// Minutes from midnight: "HH:MM" or a number of minutes (which may pass a day,
// for an occurrence that ends on a later day).
DWORD TimeOfDay(const Json& value, const char* key, const std::string& where) {
  // The limit is 100 days, or 144,000 minutes.
  if (value.is_number()) return static_cast<DWORD>(Whole(value, key, 0, 100 * MinutesPerDay, where));
  const std::string text = Text(value, key, where);
  int hour = -1, minute = -1, used = 0;
  // %n stores how many characters were read and is not counted in the result, hence the 2.
  // Comparing it with the length refuses trailing text as in "10:30pm". A sign can still be read
  // as part of a number, so "-1:30" is left to the range test.
  if (std::sscanf(text.c_str(), "%2d:%2d%n", &hour, &minute, &used) != 2 || static_cast<std::size_t>(used) != text.size() ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    Fail(where, Quoted(key) + " is a time \"HH:MM\" or a number of minutes, not " + value.dump());
  }
  return static_cast<DWORD>(hour * 60 + minute);
}

std::string Lower(std::string text) {
  // tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
  // negative as plain char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A day of the week by name ("monday" or "mon") or number (0 Sunday to 6 Saturday).
unsigned DayOfWeek(const Json& value, const char* key, const std::string& where) {
  static constexpr const char* Names[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
  if (value.is_number()) return static_cast<unsigned>(Whole(value, key, 0, 6, where));
  const std::string name = Lower(Text(value, key, where));
  for (unsigned day = 0; day < 7; ++day) {
    const std::string full = Names[day];
    // An abbreviation has exactly three letters, which suffice because no two names begin with the
    // same three; "thur" is refused. The index returned is also the day's bit number in a day
    // mask.
    if (name == full || (name.size() == 3 && full.compare(0, 3, name) == 0)) return day;
  }
  Fail(where, Quoted(key) + ": '" + name + "' is not a day of the week");
}

// Pairs a spelling of "type" with its frequency. A new frequency needs an entry in the table below
// and a mention in the message of Frequency, which lists the names separately.
struct NamedFrequency {
  const char* name;
  blobs::SeriesFrequency frequency;
};
constexpr NamedFrequency Frequencies[] = {
    {"daily", blobs::SeriesFrequency::Daily},          {"weekly", blobs::SeriesFrequency::Weekly},
    {"monthly", blobs::SeriesFrequency::Monthly},      {"monthlyNth", blobs::SeriesFrequency::MonthlyNth},
    {"yearly", blobs::SeriesFrequency::Yearly},        {"yearlyNth", blobs::SeriesFrequency::YearlyNth},
};

// Unlike the names of days, these are matched with their case, so "monthlynth" is refused.
blobs::SeriesFrequency Frequency(const Json& value, const std::string& where) {
  const std::string name = Text(value, "type", where);
  for (const auto& named : Frequencies) {
    if (name == named.name) return named.frequency;
  }
  Fail(where, "\"type\" '" + name + "' is not one of daily, weekly, monthly, monthlyNth, yearly, yearlyNth");
}

// A plain text is encoded as a note, with an empty second argument to EncodeNoteText; an object
// has to pass IsBlobSource before its bytes are fetched.
std::vector<BYTE> NotesBytes(const Json& value, const std::filesystem::path& baseDir, const std::string& where) {
  if (value.is_string()) return EncodeNoteText(value.get<std::string>(), "");
  if (!IsBlobSource(value)) Fail(where, "\"notes\" is a text or an object with \"hex\", \"file\" or \"text\"");
  return BlobFromSource(value, baseDir);
}

// A name's position in the table is the value stored, so "busy" gives 2. Names are matched with
// their case.
DWORD BusyStatus(const Json& value, const std::string& where) {
  static constexpr const char* Names[] = {"free", "tentative", "busy", "outOfOffice"};
  if (value.is_number()) return static_cast<DWORD>(Whole(value, "busyStatus", 0, 3, where));
  const std::string name = Text(value, "busyStatus", where);
  for (DWORD status = 0; status < 4; ++status) {
    if (name == Names[status]) return status;
  }
  Fail(where, "\"busyStatus\" is free, tentative, busy, outOfOffice or 0 to 3, not '" + name + "'");
}

// Builds one changed occurrence. Optional values whose keys are absent stay unset, so the record
// carries no override for them and the occurrence keeps what the series says. rule must already
// hold its start and end offsets.
blobs::ExceptionDescription ExceptionFromJson(const Json& item, const blobs::SeriesRule& rule,
                                              const std::filesystem::path& baseDir, const std::string& where) {
  CheckKeys(item, {"date", "start", "end", "subject", "location", "notes", "allDay", "reminder", "reminderSet",
                   "busyStatus", "meetingType"},
            where);
  if (!item.contains("date")) Fail(where, "\"date\" (the day the occurrence had before it was changed) is missing");
  blobs::ExceptionDescription exception;
  const DWORD day = LocalDay(item["date"], "date", where);
  // DescribeSeries subtracts the same offset again to get back to the day, so the two must stay in
  // step.
  exception.originalStart = day + rule.startOffset;
  // A number is taken as the stored minute value itself.
  const auto when = [&](const char* key, DWORD otherwise) -> DWORD {
    if (!item.contains(key)) return otherwise;
    const Json& value = item[key];
    if (value.is_number()) return static_cast<DWORD>(Whole(value, key, 0, std::numeric_limits<DWORD>::max(), where));
    return LocalMinutes(value, key, where);
  };
  exception.start = when("start", exception.originalStart);
  // Based on the new start, so an occurrence that is only moved keeps its length: with offsets 600
  // and 630, a start moved to 14:00 ends at 14:30. The start must therefore be settled first.
  exception.end = when("end", exception.start + (rule.endOffset - rule.startOffset));
  if (exception.end < exception.start) Fail(where, "the occurrence ends before it starts");
  if (item.contains("subject")) exception.subject = Utf8ToWide(Text(item["subject"], "subject", where));
  if (item.contains("location")) exception.location = Utf8ToWide(Text(item["location"], "location", where));
  if (item.contains("notes")) exception.notes = NotesBytes(item["notes"], baseDir, where);
  if (item.contains("allDay")) exception.allDay = static_cast<DWORD>(Whole(item["allDay"], "allDay", 0, 1, where));
  if (item.contains("reminder")) {
    // The upper limit is the largest LONG, so the cast loses nothing. Giving the minutes does not
    // set reminderSet, which has its own key.
    exception.reminderDelta = static_cast<LONG>(Whole(item["reminder"], "reminder", 0, 0x7FFFFFFF, where));
  }
  if (item.contains("reminderSet")) {
    exception.reminderSet = static_cast<DWORD>(Whole(item["reminderSet"], "reminderSet", 0, 1, where));
  }
  if (item.contains("busyStatus")) exception.busyStatus = BusyStatus(item["busyStatus"], where);
  if (item.contains("meetingType")) {
    exception.meetingType = static_cast<DWORD>(Whole(item["meetingType"], "meetingType", 0, 0xFFFFFFFF, where));
  }
  return exception;
}

// Checks each key by itself. Whether the keys fit together, such as a weekly series having days or
// lastDate and count not both being given, is found by DescribeSeries. recurrence must already be
// known to be an object.
blobs::SeriesRule RuleFromJson(const Json& recurrence, const std::string& where) {
  blobs::SeriesRule rule;
  if (!recurrence.contains("type")) Fail(where, "\"type\" is missing");
  rule.frequency = Frequency(recurrence["type"], where);
  if (recurrence.contains("period")) rule.interval = static_cast<DWORD>(Whole(recurrence["period"], "period", 1, 999, where));
  if (recurrence.contains("days")) {
    const Json& days = recurrence["days"];
    if (!days.is_array() || days.empty()) Fail(where, "\"days\" is a list of days of the week");
    // Monday and Wednesday give 0x02 | 0x08 = 0x0A; naming a day twice changes nothing.
    for (const Json& day : days) rule.dayMask |= 1u << DayOfWeek(day, "days", where);
  }
  if (recurrence.contains("dayOfMonth")) {
    rule.dayOfMonth = static_cast<DWORD>(Whole(recurrence["dayOfMonth"], "dayOfMonth", 1, 31, where));
  }
  if (recurrence.contains("week")) {
    const Json& week = recurrence["week"];
    // A number simply compares unequal to "last" and goes on to Whole, which also refuses any
    // other text.
    rule.week = week == "last" ? 5 : static_cast<DWORD>(Whole(week, "week", 1, 5, where));
  }
  if (recurrence.contains("firstDayOfWeek")) rule.firstDow = DayOfWeek(recurrence["firstDayOfWeek"], "firstDayOfWeek", where);
  if (!recurrence.contains("firstDate")) Fail(where, "\"firstDate\" (the day the series begins) is missing");
  rule.from = LocalDay(recurrence["firstDate"], "firstDate", where);
  if (recurrence.contains("lastDate")) rule.until = LocalDay(recurrence["lastDate"], "lastDate", where);
  if (recurrence.contains("count")) rule.count = static_cast<DWORD>(Whole(recurrence["count"], "count", 1, 999, where));
  if (!recurrence.contains("startTime")) Fail(where, "\"startTime\" is missing");
  rule.startOffset = TimeOfDay(recurrence["startTime"], "startTime", where);
  // Without an end the occurrence has no length. One that passes midnight needs a number: 23:00 to
  // 01:00 ends at 1500, since "01:00" would be 60 and lie before the start.
  rule.endOffset = recurrence.contains("endTime") ? TimeOfDay(recurrence["endTime"], "endTime", where) : rule.startOffset;
  return rule;
}

// Raw bytes given instead of a description: a hex text or {"hex"} / {"file"}.
std::optional<std::vector<BYTE>> RawBytes(const Json& value, const std::filesystem::path& baseDir) {
  // A bare text is taken as hex digits, so a POSIX zone rule has to be given as an object with
  // "posix".
  if (value.is_string()) return ParseHex(value.get<std::string>());
  if (value.is_object() && (value.contains("hex") || value.contains("file"))) {
    if (value.size() != 1) throw ToolError("raw bytes are given by \"hex\" or \"file\" alone");
    return BlobFromSource(value, baseDir);
  }
  // Tells the caller to read the value as a description instead.
  return std::nullopt;
}

// Reads one changeover between standard and daylight time as a SYSTEMTIME. The last Sunday of
// October at 3:00 becomes month 10, wDay 5, wDayOfWeek 0 and hour 3.
SYSTEMTIME TransitionFromJson(const Json& date, const char* key, const std::string& where) {
  const std::string inner = where + ": " + Quoted(key);
  CheckKeys(date, {"year", "month", "week", "dayOfWeek", "hour", "minute"}, inner);
  SYSTEMTIME time{};
  // An absent key gives 0, which stands for a yearly rule in the year and for midnight in the hour
  // and minute.
  const auto field = [&](const char* name, std::int64_t low, std::int64_t high) -> WORD {
    return date.contains(name) ? static_cast<WORD>(Whole(date[name], name, low, high, inner)) : WORD{0};
  };
  time.wYear = field("year", 0, 30827);
  time.wMonth = field("month", 1, 12);
  // These two may not fall back to 0: month and week count from 1, and month 0 in a zone's
  // transition date means that there is no transition.
  if (!date.contains("month") || !date.contains("week")) Fail(inner, "a transition needs \"month\" and \"week\"");
  time.wDay = field("week", 1, 5);
  // Sunday when the key is absent.
  time.wDayOfWeek = date.contains("dayOfWeek") ? static_cast<WORD>(DayOfWeek(date["dayOfWeek"], "dayOfWeek", inner)) : 0;
  time.wHour = field("hour", 0, 23);
  time.wMinute = field("minute", 0, 59);
  return time;
}

}  // namespace

// Has to match the test in RawBytes: an object with "hex" or "file" is raw there and so not a
// description here.
bool IsDescribedRecurrence(const Json& recurrence) {
  return recurrence.is_object() && !recurrence.contains("hex") && !recurrence.contains("file");
}

std::vector<BYTE> RecurrenceBlobFromJson(const Json& recurrence, const std::filesystem::path& baseDir) {
  const std::string where = "recurrence";
  // Must come before CheckKeys, whose list has neither "hex" nor "file" and would refuse them. Raw
  // bytes do not pass through DescribeSeries or the writer.
  if (auto raw = RawBytes(recurrence, baseDir)) return *raw;
  CheckKeys(recurrence, {"type", "period", "days", "dayOfMonth", "week", "firstDayOfWeek", "firstDate", "lastDate",
                         "count", "startTime", "endTime", "deleted", "exceptions"},
            where);
  // Read before the exceptions, which take their default start and length from it.
  const blobs::SeriesRule rule = RuleFromJson(recurrence, where);

  std::vector<DWORD> deleted;
  if (recurrence.contains("deleted")) {
    if (!recurrence["deleted"].is_array()) Fail(where, "\"deleted\" is a list of dates");
    for (const Json& day : recurrence["deleted"]) deleted.push_back(LocalDay(day, "deleted", where));
  }
  std::vector<blobs::ExceptionDescription> exceptions;
  if (recurrence.contains("exceptions")) {
    const Json& list = recurrence["exceptions"];
    if (!list.is_array()) Fail(where, "\"exceptions\" is a list of changed occurrences");
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Exceptions are numbered from 1 in messages, so list[0] is reported as "recurrence
      // exception 1".
      exceptions.push_back(ExceptionFromJson(list[i], rule, baseDir, where + " exception " + std::to_string(i + 1)));
    }
  }

  blobs::RecurrenceDescription description;
  std::string error;
  // The exceptions are moved into the description here and must not be used afterwards.
  if (!blobs::DescribeSeries(rule, deleted, std::move(exceptions), description, error)) Fail(where, error);
  std::optional<std::vector<BYTE>> blob = blobs::WriteRecurrenceBlob(description);
  // The writer's refusals over pattern type and override flags cannot arise here: DescribeSeries
  // picks only day, week, month and month-nth patterns, and otherFlags keeps its 0.
  if (!blob) Fail(where, "a subject or location is too long for the pattern");
  return std::move(*blob);
}

// Accepts raw bytes, a POSIX rule or single fields. The last two both end in a
// TimeZoneDescription, so they share one writer.
std::vector<BYTE> TimeZoneBlobFromJson(const Json& zone, const std::filesystem::path& baseDir) {
  const std::string where = "timeZone";
  if (auto raw = RawBytes(zone, baseDir)) return *raw;
  CheckKeys(zone, {"posix", "bias", "standardBias", "daylightBias", "standardDate", "daylightDate"}, where);
  if (zone.contains("posix")) {
    // Separate biases or dates beside the rule could contradict it, so they are refused rather
    // than ignored.
    if (zone.size() != 1) Fail(where, "\"posix\" describes the whole zone and stands alone");
    const std::string rule = Text(zone["posix"], "posix", where);
    TIME_ZONE_INFORMATION information{};
    if (!TimeZoneFromPosixRule(rule, information)) Fail(where, "'" + rule + "' is not a POSIX zone rule");
    return blobs::WriteTimeZoneBlob(blobs::TimeZoneDescriptionFrom(information));
  }
  if (!zone.contains("bias")) Fail(where, "\"bias\" (minutes: UTC = local time + bias) is missing");
  // Comparing the two answers catches one date without the other. With neither, both dates stay
  // zero, and month 0 marks a zone without daylight saving.
  if (zone.contains("standardDate") != zone.contains("daylightDate")) {
    Fail(where, "give both \"standardDate\" and \"daylightDate\", or neither for a zone without daylight saving");
  }
  blobs::TimeZoneDescription description;
  // The sign is that of the platform, not of everyday UTC offsets: a zone one hour ahead of UTC
  // has bias -60, and a daylightBias of -60 makes it -120 in summer.
  description.bias = static_cast<LONG>(Whole(zone["bias"], "bias", -1440, 1440, where));
  if (zone.contains("standardBias")) description.standardBias = static_cast<LONG>(Whole(zone["standardBias"], "standardBias", -1440, 1440, where));
  if (zone.contains("daylightBias")) description.daylightBias = static_cast<LONG>(Whole(zone["daylightBias"], "daylightBias", -1440, 1440, where));
  if (zone.contains("standardDate")) {
    description.standardDate = TransitionFromJson(zone["standardDate"], "standardDate", where);
    description.daylightDate = TransitionFromJson(zone["daylightDate"], "daylightDate", where);
    // The structure stores each year beside its date as well as inside it, so both are set from
    // the same value, as TimeZoneDescriptionFrom does.
    description.standardYear = description.standardDate.wYear;
    description.daylightYear = description.daylightDate.wYear;
  }
  return blobs::WriteTimeZoneBlob(description);
}

}  // namespace quorix::device_tool
