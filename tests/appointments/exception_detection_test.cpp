// The exception search in detecting mode, as the record matcher runs it: which
// repeating appointments get MatchException, alone or joined to their own match.
#include "find/records/exception_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "appointment_fixture.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"

namespace appointments_test {
namespace {

using records_test::ScopedSearchOptions;

// Checks when a changed occurrence turns a repeating appointment into a hit. FlagsFor stores one
// appointment, scans the database, deletes the record again and returns the flags of the hit, so
// several calls in one test do not see each other's records. The stop test leaves the database out
// and runs DetectExceptionMatch on a scanner that raises the fixture's cancelled_ flag at a chosen
// exception and counts the fields it is given.
class ExceptionDetectionTest : public AppointmentTest {
 protected:
  // The match flags of the one appointment in the database, 0 when it is no hit.
  // The text is folded as the worker folds it.
  DWORD FlagsFor(const Appointment& appointment, WideStringView text) {
    // Folding depends on the option in force at this moment, so a test must create its
    // ScopedSearchOptions before it calls this method.
    const WideString searchText = GlobalFindOptions().searchCase != 0 ? WideString(text) : CaseFolded(text);
    const CEOID id = Add(appointment);
    CEOID databaseId = 0;
    DatabaseHandle database = OpenDatabaseByName(AppointmentsDatabaseName, 0, true, &databaseId);
    EXPECT_TRUE(database.IsOpen());
    RecordHitList hits;
    ScanDatabase(Context(), database.get(), databaseId, searchText, hits);
    // Deleted before the checks, so the next call starts from an empty database even when one of
    // them fails.
    appointments_.Delete(id);
    if (hits.empty()) return 0;
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].recordId, id);
    return hits[0].matchFlags;
  }
};

ExceptionDescription WithSubject(ExceptionDescription exception, WideStringView subject) {
  exception.subject = WideString(subject);
  return exception;
}
ExceptionDescription WithLocation(ExceptionDescription exception, WideStringView location) {
  exception.location = WideString(location);
  return exception;
}
ExceptionDescription WithNotes(ExceptionDescription exception, std::string_view notes) {
  // Notes are stored as single bytes, unlike the subject and location, which are wide strings.
  exception.notes = std::vector<BYTE>(notes.begin(), notes.end());
  return exception;
}

TEST_F(ExceptionDetectionTest, ChangedOccurrencesAddMatchException) {
  const ExceptionDescription third = ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 14));
  struct Case {
    const char* name;
    DWORD searchType;
    WideString subject;
    std::vector<ExceptionDescription> exceptions;
    SHORT recurring;
    const char16_t* text;
    DWORD expected;
  };
  // Some cases differ in one setting only. The notes about the zebra are a hit when notes are
  // searched and give 0 with fields only. "Sync with Anna" is found in a repeating appointment and
  // ignored when the Recurring value is 0, although the pattern is stored all the same.
  const Case cases[] = {
      {"exception subject", SearchTypeFieldsOnly, u"Weekly sync",
       {ChangedOccurrence(0, 600, MakeTime(2004, 3, 1, 11)), WithSubject(third, u"Sync with Anna")}, 1, u"ANNA",
       MatchException},
      {"series and exception subject: flags 9", SearchTypeFieldsOnly, u"Planning",
       {WithSubject(third, u"Planning review")}, 1, u"plan", MatchText | MatchException},
      {"series subject only", SearchTypeFieldsOnly, u"Planning", {WithSubject(third, u"Budget")}, 1, u"plan",
       MatchText},
      {"exception location", SearchTypeFieldsOnly, u"Weekly sync", {WithLocation(third, u"Room Lisbon")}, 1,
       u"lisbon", MatchException},
      {"exception notes, notes searched", SearchTypeFieldsAndNotes, u"Weekly sync",
       {WithNotes(third, "bring the Zebra slides")}, 1, u"zebra", MatchException},
      {"exception notes, fields only", SearchTypeFieldsOnly, u"Weekly sync",
       {WithNotes(third, "bring the Zebra slides")}, 1, u"zebra", 0},
      {"exception subject, notes only", SearchTypeNotesOnly, u"Weekly sync", {WithSubject(third, u"Anna")}, 1,
       u"anna", 0},
      {"not repeating: the pattern is not searched", SearchTypeFieldsOnly, u"Weekly sync",
       {WithSubject(third, u"Sync with Anna")}, 0, u"anna", 0},
      {"exception without a match", SearchTypeFieldsOnly, u"Weekly sync", {WithSubject(third, u"Budget")}, 1,
       u"anna", 0},
  };
  for (const Case& c : cases) {
    ScopedSearchOptions options(c.searchType, 0);
    Appointment appointment;
    appointment.subject = c.subject;
    appointment.recurring = c.recurring;
    appointment.pattern = WeeklyPattern(600, c.exceptions);
    EXPECT_EQ(FlagsFor(appointment, c.text), c.expected) << c.name;
  }
}

TEST_F(ExceptionDetectionTest, MatchCaseAppliesToExceptionTexts) {
  const ExceptionDescription changed =
      WithSubject(ChangedOccurrence(1, 600, MakeTime(2004, 3, 8, 9)), u"Sync with Anna");
  Appointment appointment;
  appointment.subject = u"Weekly sync";
  appointment.recurring = 1;
  appointment.pattern = WeeklyPattern(600, {changed});
  ScopedSearchOptions options(SearchTypeFieldsOnly, 1);
  // With case matching on, FlagsFor passes the text unfolded: "Anna" occurs in the exception's
  // subject, "anna" in neither text.
  EXPECT_EQ(FlagsFor(appointment, u"Anna"), DWORD{MatchException});
  EXPECT_EQ(FlagsFor(appointment, u"anna"), 0u);
}

TEST_F(ExceptionDetectionTest, RepeatingAppointmentWithoutPatternOrWithBrokenOne) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const std::vector<BYTE> full =
      WeeklyPattern(600, {WithSubject(ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 14)), u"Sync with Anna")});
  Appointment noPattern;
  noPattern.subject = u"Anna weekly";
  noPattern.recurring = 1;
  EXPECT_EQ(FlagsFor(noPattern, u"anna"), DWORD{MatchText}) << "no recurrence blob: no exception search";
  noPattern.subject = u"Weekly sync";
  // Repeating, but with neither a pattern nor a matching subject: a missing pattern is no hit and
  // no error.
  EXPECT_EQ(FlagsFor(noPattern, u"anna"), 0u);

  // Cut inside the exception's subject text: the pattern is malformed and no
  // exception counts, while the series' own subject still does.
  const BYTE anna[] = {'A', 0, 'n', 0, 'n', 0, 'a', 0};
  const auto at = std::search(full.begin(), full.end(), std::begin(anna), std::end(anna));
  // The cuts below step forward from this position, so it must have been found; stepping past the
  // end of the vector would be undefined.
  ASSERT_NE(at, full.end());
  Appointment cut;
  cut.subject = u"Weekly sync";
  cut.recurring = 1;
  // Four bytes keep "An" and lose "na", so the text stops before its stated length is reached.
  cut.pattern = std::vector<BYTE>(full.begin(), at + 4);
  EXPECT_EQ(FlagsFor(cut, u"anna"), 0u) << "pattern cut inside the exception subject";
  // Eight bytes keep the whole word, and with it the whole subject. The match counts although
  // nothing follows it in the pattern.
  cut.pattern = std::vector<BYTE>(full.begin(), at + 8);
  EXPECT_EQ(FlagsFor(cut, u"anna"), DWORD{MatchException}) << "pattern ending right after the subject";
  cut.subject = u"Anna weekly";
  cut.pattern = std::vector<BYTE>(full.begin(), at + 4);
  EXPECT_EQ(FlagsFor(cut, u"anna"), DWORD{MatchText}) << "malformed pattern, matching series subject";
}

// Raises the stop flag when the exception with the given index (from 0) begins,
// and notes every field the walk still delivers.
class StopAtException : public ExceptionScanner {
 public:
  // No time-zone data is handed over; detection finds its matches without it.
  StopAtException(const RecordSearchContext& context, WideStringView text, const std::vector<BYTE>& pattern,
                  std::atomic<int>& cancelled, int stopAt)
      : ExceptionScanner(context, text, pattern.data(), static_cast<DWORD>(pattern.size())),
        cancelled_(cancelled),
        stopAt_(stopAt) {}
  int OnExceptionBegin() override {
    // Compares the index before counting up: with stopAt 1 the first exception compares 0 and the
    // second compares 1 and raises the flag. A stopAt of -1 is never reached.
    if (begun_++ == stopAt_) cancelled_ = 1;
    return ExceptionScanner::OnExceptionBegin();
  }
  int OnExceptionField(const BYTE* data, DWORD length, DWORD type) override {
    // Counted before the base class answers, so the field at which the walk ends is included.
    ++fields;
    return ExceptionScanner::OnExceptionField(data, length, type);
  }
  int fields = 0;

 private:
  std::atomic<int>& cancelled_;
  int stopAt_;
  int begun_ = 0;
};

TEST_F(ExceptionDetectionTest, AStopEndsDetectionWithoutAMatch) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // The matching exception comes second, after one that does not match.
  const std::vector<BYTE> pattern =
      WeeklyPattern(600, {WithSubject(ChangedOccurrence(1, 600, MakeTime(2004, 3, 8, 9)), u"Budget"),
                          WithNotes(WithSubject(ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 9)), u"Sync with Anna"),
                                    "Anna again")});
  // Traced without a stop: the subject "Budget" is field 1, "Sync with Anna" is field 2 and
  // matches, and the walk ends before the notes, which would be field 3. A stop at the first
  // exception ends the walk at field 1, and one raised before detection lets no field through.
  struct Case {
    const char* name;
    int stopAt;          // the exception whose beginning raises the stop; -1: none
    bool stoppedBefore;  // the stop is up before detection starts
    bool found;
    int fields;  // fields delivered to the scanner
  } cases[] = {
      {"no stop", -1, false, true, 2},
      {"stop raised before detection", -1, true, false, 0},
      {"stop raised at the first exception", 0, false, false, 1},
      {"stop raised at the matching exception", 1, false, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each case, because the scanner of the previous case may have left the flag up.
    cancelled_ = c.stoppedBefore ? 1 : 0;
    const RecordSearchContext context = Context();
    StopAtException scanner(context, u"anna", pattern, cancelled_, c.stopAt);
    // The runs without a stop and with a stop at the matching exception both deliver two fields;
    // only this answer tells them apart.
    EXPECT_EQ(DetectExceptionMatch(scanner), c.found);
    EXPECT_EQ(scanner.fields, c.fields) << "the first field after the stop ends the walk";
  }
  cancelled_ = 0;
}

}  // namespace
}  // namespace appointments_test
