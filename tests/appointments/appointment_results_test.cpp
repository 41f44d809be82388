// BuildAppointmentResults and BuildExceptionResults over real appointment records:
// what each hit shows, how it is dated in device local time, and what a stop, a
// missing record or missing time-zone data leave in the list.
#include "find/records/appointment_results.h"

#include <gtest/gtest.h>

#include "appointment_fixture.h"
#include "find/dates/calendar.h"
#include "find/dates/first_occurrence.h"
#include "find/records/exception_scanner.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"
#include "platform/file_time.h"

namespace appointments_test {
namespace {

using records_test::ScopedSearchOptions;

// The appointment's own zone in the series cases: UTC, two hours behind the device.
constexpr const char* SeriesZone = "UTC0";

// The two texts differ, so the label check in ExpectResult can tell which of them was picked for a
// result.
const AppointmentLabels Labels{u"Appointment", u"All day"};

// What one row of the result list should hold. The label is left out because ExpectResult derives
// it from the kind. The start and the detail text are given separately since they can differ: an
// all-day row's detail shows just the day even where its date carries a time, such as 10:00 on
// 2004-03-01.
struct Expected {
  ItemKind kind;
  WideString description;
  SYSTEMTIME start;  // device local time
  WideString detail;
};

// Compares one result with what is expected, with `what` added to each failure message. The texts
// go through WideToUtf8 so that a failure prints them readably. The ASSERT inside leaves this
// helper alone, so the calling test goes on after it fails.
void ExpectResult(const FindResult& result, CEOID id, const Expected& expected, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(result.RecordId(), id);
  EXPECT_EQ(result.kind, expected.kind);
  EXPECT_EQ(WideToUtf8(result.description), WideToUtf8(expected.description));
  EXPECT_EQ(WideToUtf8(result.label),
            WideToUtf8(expected.kind == ItemKind::AllDayAppointment ? Labels.allDay : Labels.timed));
  EXPECT_EQ(WideToUtf8(result.detail), WideToUtf8(expected.detail));
  DATE date = 0;
  ASSERT_TRUE(SystemTimeToVariantTime(&expected.start, &date));
  // Variant dates count days, so the tolerance of 1e-7 is under a hundredth of a second: enough
  // for rounding, while a start that is one minute off still fails.
  EXPECT_NEAR(result.date, date, 1e-7);
}

// Works on its own copy, so a call can wrap ChangedOccurrence directly. An exception that does not
// pass through here has no subject of its own.
ExceptionDescription WithSubject(ExceptionDescription exception, WideStringView subject) {
  exception.subject = WideString(subject);
  return exception;
}

class AppointmentResultsTest : public AppointmentTest {
 protected:
  // Builds the results of a hit on record id with the search text as typed.
  bool Build(CEOID id, DWORD flags, WideStringView text, FindResultList& results) {
    // The database is opened anew for each build, and the open call fills in the id that is handed
    // on beside the handle. The text is folded here because the matching takes folded text when
    // case is ignored, which is how the tests of this file set their search options.
    CEOID databaseId = 0;
    DatabaseHandle database = OpenDatabaseByName(AppointmentsDatabaseName, 0, false, &databaseId);
    EXPECT_TRUE(database.IsOpen());
    return BuildAppointmentResults(Context(), Labels, CaseFolded(text), database.get(), databaseId, id, flags,
                                   results);
  }

  // A timed weekly series at 10:00 in UTC from Monday 2004-03-01.
  CEOID AddSeries(WideStringView subject, std::vector<ExceptionDescription> exceptions, bool withZone = true) {
    // The stored start and the pattern have to agree: offset 600 is 600 / 60 = 10:00, the same
    // hour as the start value. Without the zone the record simply has no time-zone value, which is
    // what the tests of undatable series need.
    Appointment series;
    series.subject = WideString(subject);
    series.start = MakeFileTime(2004, 3, 1, 10);
    series.recurring = 1;
    series.allDay = 0;
    series.pattern = WeeklyPattern(600, std::move(exceptions));
    if (withZone) series.timeZone = ZoneBlob(SeriesZone);
    return Add(series);
  }
};

TEST_F(AppointmentResultsTest, SingleAppointmentsInDeviceLocalTime) {
  // The options hold until the end of the test; the second value, 0, means that case is ignored.
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  // The timed case checks the plain shift: 14:30 UTC plus two hours is 16:30 on the device.
  Appointment timed;
  timed.subject = u"Dentist";
  timed.start = MakeFileTime(2004, 5, 6, 14, 30);
  const CEOID timedId = Add(timed);
  Appointment allDay;
  allDay.subject = u"Holiday";
  allDay.start = MakeFileTime(2004, 5, 5, 22);  // local midnight of 2004-05-06 in UTC+2
  allDay.allDay = 1;
  const CEOID allDayId = Add(allDay);

  FindResultList results;
  ASSERT_TRUE(Build(timedId, MatchText, u"dent", results));
  ASSERT_EQ(results.size(), 1u);
  ExpectResult(*results[0], timedId,
               {ItemKind::Appointment, u"Dentist", MakeTime(2004, 5, 6, 16, 30), u"2004-05-06  16:30"},
               "timed at 14:30 UTC");

  // Emptied so that the count below is of the second build alone.
  results.clear();
  ASSERT_TRUE(Build(allDayId, MatchText, u"holi", results));
  ASSERT_EQ(results.size(), 1u);
  ExpectResult(*results[0], allDayId, {ItemKind::AllDayAppointment, u"Holiday", MakeTime(2004, 5, 6), u"2004-05-06"},
               "all-day stored the evening before");
}

// The test passes MatchText itself, so the build is told that the record's text matched, as it
// does through the location. With no subject stored the answer is still false, and no half-filled
// row may be left behind.
TEST_F(AppointmentResultsTest, AppointmentWithoutSubjectShowsNothing) {
  Appointment appointment;
  appointment.location = u"Harbour";
  const CEOID id = Add(appointment);
  FindResultList results;
  EXPECT_FALSE(Build(id, MatchText, u"harb", results));
  EXPECT_TRUE(results.empty());
}

// Three exceptions, of which one gives a row. "Budget" does not contain the text. The second,
// moved from March 8 to March 9, has no subject of its own and must not show up merely because the
// series' subject matches. "Planning review" matches, and its 14:00 UTC becomes 16:00. The series'
// own row comes first in the list.
TEST_F(AppointmentResultsTest, SeriesAndItsMatchingException) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const CEOID id = AddSeries(u"Planning", {WithSubject(ChangedOccurrence(0, 600, MakeTime(2004, 3, 1, 11)), u"Budget"),
                                           ChangedOccurrence(1, 600, MakeTime(2004, 3, 9, 10)),
                                           WithSubject(ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 14)),
                                                       u"Planning review")});
  FindResultList results;
  ASSERT_TRUE(Build(id, MatchText | MatchException, u"plan", results));
  ASSERT_EQ(results.size(), 2u);
  ExpectResult(*results[0], id,
               {ItemKind::Appointment, u"Planning", MakeTime(2004, 3, 1, 12), u"2004-03-01  12:00"},
               "the series, dated by its first occurrence");
  ExpectResult(*results[1], id,
               {ItemKind::Appointment, u"Planning review", MakeTime(2004, 3, 15, 16), u"2004-03-15  16:00"},
               "the third exception, with its own start and subject");
}

// With MatchException alone the series gets no row, so the four results are the four exceptions in
// the order of the pattern. Each covers a different way to find the text or the start.
TEST_F(AppointmentResultsTest, ExceptionsAloneAndTheirStarts) {
  // Notes have to be searched here, because the first exception has the text nowhere else.
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  ExceptionDescription notes = ChangedOccurrence(1, 600, MakeTime(2004, 3, 8, 9));
  const std::string zebra = "bring the Zebra slides";
  notes.notes = std::vector<BYTE>(zebra.begin(), zebra.end());
  ExceptionDescription startZero = WithSubject(ChangedOccurrence(3, 600, MakeTime(2004, 3, 22, 9)), u"Zebra call");
  // Set after the builder has worked out a start, so that the original start still names week 3
  // while the changed start is 0. The row is then dated by the series, 10:00 UTC on March 1 shown
  // as 12:00, and not by March 22.
  startZero.start = 0;
  // Midnight of March 29 would turn into 02:00 if it were shifted like a timed start, so the
  // expected date tells the two treatments apart.
  ExceptionDescription allDay = WithSubject(ChangedOccurrence(4, 600, MakeTime(2004, 3, 29)), u"Zebra day");
  allDay.allDay = 1;
  // Placed right after the all-day exception on purpose: if that one's kind were carried over,
  // this row would come out as all-day instead of timed at 08:00 + 2 = 10:00.
  ExceptionDescription afterAllDay = WithSubject(ChangedOccurrence(5, 600, MakeTime(2004, 4, 5, 8)), u"Zebra again");
  const CEOID id = AddSeries(u"Weekly sync", {notes, startZero, allDay, afterAllDay});

  FindResultList results;
  ASSERT_TRUE(Build(id, MatchException, u"zebra", results));
  ASSERT_EQ(results.size(), 4u);
  ExpectResult(*results[0], id,
               {ItemKind::Appointment, u"Weekly sync", MakeTime(2004, 3, 8, 11), u"2004-03-08  11:00"},
               "match in the notes: the series subject, the exception's start");
  ExpectResult(*results[1], id,
               {ItemKind::Appointment, u"Zebra call", MakeTime(2004, 3, 1, 12), u"2004-03-01  12:00"},
               "start 0: the series' first start, shifted");
  ExpectResult(*results[2], id, {ItemKind::AllDayAppointment, u"Zebra day", MakeTime(2004, 3, 29), u"2004-03-29"},
               "all-day exception: its day, not shifted");
  ExpectResult(*results[3], id,
               {ItemKind::Appointment, u"Zebra again", MakeTime(2004, 4, 5, 10), u"2004-04-05  10:00"},
               "an exception after an all-day one keeps the series' kind");
}

TEST_F(AppointmentResultsTest, AllDaySeriesException) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  // Ten days from March 1, each filling the whole day from offset 0 to 1440. With a start offset
  // of 0, an occurrence's start and its day are the same number, so the original start can be used
  // unchanged in the deleted and modified lists below.
  RecurrenceDescription daily;
  daily.startDate = Minutes(MakeTime(2004, 3, 1));
  daily.endDate = daily.startDate + 9 * 1440;
  daily.startTimeOffset = 0;
  daily.endTimeOffset = 1440;
  // Stands for March 2, one day after the series begins, but gets no changed start. The expected
  // row is therefore dated March 1: the fallback is the first day of the series, not the day the
  // exception replaces.
  ExceptionDescription zero;
  zero.subject = u"Conference day";
  zero.originalStart = daily.startDate + 1440;
  daily.deletedDates = {zero.originalStart};
  daily.modifiedDates = {zero.originalStart};
  daily.exceptions = {zero};
  Appointment series;
  series.subject = u"Conference";
  series.allDay = 1;
  series.recurring = 1;
  // 22:00 UTC on February 29 is midnight of March 1 on the device; 2004 is a leap year.
  series.start = MakeFileTime(2004, 2, 29, 22);
  // If the pattern could not be written, an empty one would be stored and the count of two results
  // below would fail.
  series.pattern = quorix::blobs::WriteRecurrenceBlob(daily).value_or(std::vector<BYTE>{});
  series.timeZone = ZoneBlob(SeriesZone);
  const CEOID id = Add(series);

  FindResultList results;
  ASSERT_TRUE(Build(id, MatchText | MatchException, u"conference", results));
  ASSERT_EQ(results.size(), 2u);
  ExpectResult(*results[0], id, {ItemKind::AllDayAppointment, u"Conference", MakeTime(2004, 3, 1), u"2004-03-01"},
               "the all-day series");
  ExpectResult(*results[1], id,
               {ItemKind::AllDayAppointment, u"Conference day", MakeTime(2004, 3, 1), u"2004-03-01"},
               "all-day exception with start 0: the series' first day, not shifted");
}

// Without time-zone data the exceptions of a timed series cannot be dated. The two halves differ
// in whether the series itself also matched, and that decides whether anything is shown.
TEST_F(AppointmentResultsTest, NothingShownWhenExceptionsCannotBeBuilt) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const ExceptionDescription changed =
      WithSubject(ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 14)), u"Planning review");
  const CEOID withoutZone = AddSeries(u"Weekly sync", {changed}, false);
  FindResultList results;
  EXPECT_FALSE(Build(withoutZone, MatchException, u"plan", results)) << "only exceptions, no time-zone data";
  EXPECT_TRUE(results.empty());

  // The series matched by itself: its own result stays although the exceptions
  // cannot be dated.
  const CEOID subjectToo = AddSeries(u"Planning", {changed}, false);
  ASSERT_TRUE(Build(subjectToo, MatchText | MatchException, u"plan", results));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(WideToUtf8(results[0]->description), "Planning");
  EXPECT_NEAR(results[0]->date, NoDateVariantTime, 1e-7) << "a timed series without zone data has no date";
}

// A series' own row is dated by its first occurrence, worked out from the
// values the row was built from: the same start the record gives when it is
// read again, for timed and all-day series, a stored all-day value other than
// 1 (a timed row, but its first day is not shifted), and the failures that
// leave the no-date value.
TEST_F(AppointmentResultsTest, SeriesRowsAreDatedByTheRecordsFirstOccurrence) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const std::vector<BYTE> weekly = WeeklyPattern(600, {});
  struct Case {
    const char* name;
    std::optional<LONG> allDay;
    std::optional<std::vector<BYTE>> pattern;
    bool withZone;
    Expected expected;
  };
  // The date that stands for "no date"; it also appears as text in the detail of such rows.
  const SYSTEMTIME noDate = MakeTime(4501, 1, 1);
  // The first three cases share one pattern and differ in the stored all-day value. With 0 the
  // start moves from 10:00 to 12:00; with 1 or 2 it stays at 10:00. Just the value 1 gives the
  // all-day kind, so 2 yields a timed row with an unshifted start. The last two cases lack the
  // zone or most of the pattern's bytes, and still give a row, but without a date.
  const Case cases[] = {
      {"timed, moved from its zone into the device's", 0, weekly, true,
       {ItemKind::Appointment, u"Planning", MakeTime(2004, 3, 1, 12), u"2004-03-01  12:00"}},
      {"all-day: its first day and offset, not shifted", 1, weekly, true,
       {ItemKind::AllDayAppointment, u"Planning", MakeTime(2004, 3, 1, 10), u"2004-03-01"}},
      {"all-day value 2: a timed row whose first day is not shifted", 2, weekly, true,
       {ItemKind::Appointment, u"Planning", MakeTime(2004, 3, 1, 10), u"2004-03-01  10:00"}},
      {"timed without zone data", 0, weekly, false,
       {ItemKind::Appointment, u"Planning", noDate, u"4501-01-01  00:00"}},
      {"a broken pattern", 0, std::vector<BYTE>(weekly.begin(), weekly.begin() + 20), true,
       {ItemKind::Appointment, u"Planning", noDate, u"4501-01-01  00:00"}},
  };
  for (const Case& c : cases) {
    Appointment series;
    series.subject = u"Planning";
    series.start = MakeFileTime(2004, 3, 1, 10);
    series.recurring = 1;
    series.allDay = c.allDay;
    series.pattern = c.pattern;
    if (c.withZone) series.timeZone = ZoneBlob(SeriesZone);
    const CEOID id = Add(series);
    FindResultList results;
    ASSERT_TRUE(Build(id, MatchText, u"plan", results)) << c.name;
    ASSERT_EQ(results.size(), 1u) << c.name;
    ExpectResult(*results[0], id, c.expected, c.name);
    // Takes nothing but the record id, so it works from the stored record and not from the result
    // just built. Both ways of dating a series have to agree, also where the answer is the no-date
    // value.
    const SYSTEMTIME reread = FirstOccurrence(id);
    DATE rereadDate = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&reread, &rereadDate)) << c.name;
    EXPECT_NEAR(results[0]->date, rereadDate, 1e-7) << c.name << ": the record read again dates it alike";
  }
}

TEST_F(AppointmentResultsTest, MissingDatabaseOrRecord) {
  const CEOID id = AddSeries(u"Planning", {});
  FindResultList results;
  // A null handle and INVALID_HANDLE_VALUE are tried separately, since either can stand for a
  // database that is not open.
  EXPECT_FALSE(BuildAppointmentResults(Context(), Labels, u"plan", nullptr, 0, id, MatchText, results));
  EXPECT_FALSE(BuildAppointmentResults(Context(), Labels, u"plan", INVALID_HANDLE_VALUE, 0, id, MatchText, results));
  appointments_.Delete(id);
  EXPECT_FALSE(Build(id, MatchText, u"plan", results)) << "the record is gone";
  EXPECT_TRUE(results.empty());
}

// Raises the stop flag once the first exception result has been made.
class StoppingScanner : public ExceptionScanner {
 public:
  // The flag passed as `cancelled` must be the one that the context points to, otherwise raising
  // it would stop nothing. The test uses the fixture's cancelled_ for both.
  StoppingScanner(const RecordSearchContext& context, WideStringView text, const std::vector<BYTE>& pattern,
                  const std::vector<BYTE>& zone, std::atomic<int>& cancelled)
      : ExceptionScanner(context, text, pattern.data(), static_cast<DWORD>(pattern.size()), zone.data(),
                         static_cast<DWORD>(zone.size())),
        cancelled_(cancelled) {}
  // The base class runs first, so the exception's result has been made before the flag goes up.
  // Its answer is returned unchanged, which leaves the flag as the sole sign of the stop.
  int OnExceptionEnd() override {
    const int answer = ExceptionScanner::OnExceptionEnd();
    cancelled_ = 1;
    ++ends;
    return answer;
  }
  int ends = 0;

 private:
  std::atomic<int>& cancelled_;
};

TEST_F(AppointmentResultsTest, StopWhileResultsAreBuilt) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  // Both exceptions match "plan", so a stop that went unnoticed would show as a second call of
  // OnExceptionEnd.
  const std::vector<ExceptionDescription> exceptions = {
      WithSubject(ChangedOccurrence(1, 600, MakeTime(2004, 3, 8, 9)), u"Planning A"),
      WithSubject(ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 9)), u"Planning B")};
  const std::vector<BYTE> pattern = WeeklyPattern(600, exceptions);
  const std::vector<BYTE> zone = ZoneBlob(SeriesZone);

  // Stopped after the first exception result was made: the build gives up and
  // removes it, and leaves what was in the list before alone.
  FindResultList results;
  // Stands for a result of an earlier record. After the stop the list must be back to this one
  // entry, neither longer nor empty.
  results.push_back(std::make_unique<FindResult>());
  const RecordSearchContext context = Context();
  StoppingScanner scanner(context, u"plan", pattern, zone, cancelled_);
  EXPECT_FALSE(BuildExceptionResults(scanner, u"Weekly sync", false, 7, Labels, results));
  EXPECT_EQ(scanner.ends, 1) << "the walk ends at the first field after the stop";
  EXPECT_EQ(results.size(), 1u);

  // A stop raised before the build: nothing for the record.
  Appointment series;
  series.subject = u"Planning";
  series.recurring = 1;
  series.pattern = pattern;
  series.timeZone = zone;
  const CEOID id = Add(series);
  results.clear();
  cancelled_ = 1;
  EXPECT_FALSE(Build(id, MatchText | MatchException, u"plan", results));
  EXPECT_TRUE(results.empty());
  // The same record with the flag lowered gives the series and both exceptions, three rows, which
  // shows that the empty list before was due to the stop and not to the record.
  cancelled_ = 0;
  ASSERT_TRUE(Build(id, MatchText | MatchException, u"plan", results));
  EXPECT_EQ(results.size(), 3u);
}

}  // namespace
}  // namespace appointments_test
