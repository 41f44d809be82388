// Re-tests on the digests a scan keeps: for every hit of a shorter text, the
// digest of its record answers a longer text as reading the record again does,
// over contacts, notes, categories and repeating appointments with changed
// occurrences, under every search type and both cases; and the limits on what
// is kept.
#include "find/records/record_digests.h"

#include <gtest/gtest.h>

#include <set>

#include "appointment_fixture.h"
#include "find/records/category_table.h"
#include "find/records/text_match.h"
#include "find/settings/find_options.h"

namespace appointments_test {
namespace {

using records_test::ScopedSearchOptions;

ExceptionDescription WithSubject(ExceptionDescription exception, WideStringView subject) {
  exception.subject = WideString(subject);
  return exception;
}

// Builds a category set with one bit per category number: number n is bit n % 8 of byte n / 8. For
// {0, 2} the first byte becomes 1 + 4 = 5. The set has four bytes, so the numbers must lie between
// 0 and 31.
std::vector<BYTE> CategoryBits(std::initializer_list<int> bits) {
  std::vector<BYTE> set(4, 0);
  for (int bit : bits) set[bit / 8] |= static_cast<BYTE>(1 << (bit % 8));
  return set;
}

class RetestDigestTest : public AppointmentTest {
 protected:
  // The two names are stored before the table is opened and loaded, so that it finds them. The
  // numbers 0 and 2 are the ones that CategoryBits sets for the "Book flights" record. EXPECT is
  // used because ASSERT cannot be used in a constructor.
  RetestDigestTest() {
    categoryStore_.Add(Values().Text(PropertyId::CategoryName, u"Work").Short(PropertyId::CategoryNumber, 0));
    categoryStore_.Add(Values().Text(PropertyId::CategoryName, u"Holidays").Short(PropertyId::CategoryNumber, 2));
    EXPECT_TRUE(categories_.Open());
    EXPECT_TRUE(categories_.Reload());
  }

  // Adds the category names to the fixture's context, which also carries the stop flag. It holds
  // pointers to members, so a context must not outlive the fixture.
  RecordSearchContext SearchContext() {
    RecordSearchContext context = Context();
    context.categories = &categories_;
    return context;
  }

  // Reads the search options in force at the moment of the call, so it must run after
  // ScopedSearchOptions has set them. "Ma" stays "Ma" when case counts and is folded like any
  // other text when it does not.
  static WideString Folded(WideStringView typed) {
    return GlobalFindOptions().searchCase != 0 ? WideString(typed) : CaseFolded(typed);
  }

  // Declared before the table so that the store exists when the table is set up and is destroyed
  // after it.
  TestDatabase categoryStore_{u"\\Categories Database", PropertyId::CategoryName};
  CategoryTable categories_;
};

TEST_F(RetestDigestTest, ADigestAnswersALongerTextAsTheRecordDoes) {
  // The occurrence of March 15, moved from 10:00 to 14:00; the two series below give it different
  // subjects.
  const ExceptionDescription third = ChangedOccurrence(2, 600, MakeTime(2004, 3, 15, 14));
  // Whatever a record kind stores, the matcher takes every record alike: one
  // database holds them all.
  TestDatabase& store = appointments_;
  store.Add(Values()
                .Text(PropertyId::FileAs, u"Andersson, Margit")
                .Text(PropertyId::FirstName, u"Margit")
                .Text(PropertyId::LastName, u"Andersson")
                .Text(PropertyId::Company, u"Ordning AB")
                .Text(PropertyId::Email1, u"margit@example.org"));
  // A contact text that matches ends the walk before the Recurring value and the notes.
  store.Add(Values()
                .Text(PropertyId::Company, u"Acme Tools")
                .Short(PropertyId::Recurring, 1)
                .TextBlob(PropertyId::Notes, "acme notes about the invoice"));
  // This series adds the Recurring value before the pattern and the next one adds it after, so
  // both orders are covered.
  store.Add(Values()
                .Text(PropertyId::Subject, u"Weekly sync")
                .Short(PropertyId::Recurring, 1)
                .Blob(PropertyId::Recurrence, WeeklyPattern(600, {WithSubject(third, u"Sync with Anna")})));
  store.Add(Values()
                .Text(PropertyId::Subject, u"Planning")
                .Text(PropertyId::Location, u"Room Ord")
                .Blob(PropertyId::Recurrence, WeeklyPattern(600, {WithSubject(third, u"Planning with Margit")}))
                .Short(PropertyId::Recurring, 1));
  // Neither "work" nor "holi" occurs in the subject, so a match on them has to come from the
  // category names.
  store.Add(Values().Text(PropertyId::Subject, u"Book flights").Blob(PropertyId::Categories, CategoryBits({0, 2})));
  store.Add(Values().Text(PropertyId::FileAs, u"Smith, Ann").TextBlob(PropertyId::Notes, "Call about the Invoice"));
  // Texts beyond one byte per unit, a narrow and a wide text in one record, an
  // empty text, and capitals that fold to Latin-1.
  store.Add(Values().Text(PropertyId::Subject, u"Встреча с Марией").Text(PropertyId::Location, u"Ørestad"));
  store.Add(Values()
                .Text(PropertyId::FirstName, u"")
                .Text(PropertyId::LastName, u"Łukasz Ortiz")
                .Text(PropertyId::Company, u"ÄRGER Ordnung"));
  store.Add(Values().Text(PropertyId::Subject, u"MaR check").Text(PropertyId::Email1, u"MARGIT@EXAMPLE.ORG"));

  struct Keystroke {
    const char16_t* before;
    const char16_t* after;
  };
  // Each second text begins with the first, so a record that holds the longer one also holds the
  // shorter, and the hits of the first scan are enough to re-test. Some pairs are meant to lose
  // records: "Andersson" contains "an" but not "anna", while "Sync with Anna" contains both. With
  // case kept, "Margit" and "MaR check" both contain "Ma", but just the latter contains "MaR".
  const Keystroke keystrokes[] = {
      {u"or", u"ord"},  {u"ma", u"marg"}, {u"an", u"anna"},   {u"ho", u"holi"}, {u"in", u"invoice"},
      {u"вс", u"встр"}, {u"ł", u"łuk"},   {u"ä", u"ärg"},     {u"Ma", u"MaR"},  {u"wo", u"work"},
      {u"ac", u"acme"}, {u"sy", u"sync w"}, {u"ør", u"øre"}, {u"e", u"ex"},    {u"pl", u"plann"},
  };

  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabaseByName(AppointmentsDatabaseName, 0, true, &databaseId);
  ASSERT_TRUE(database.IsOpen());
  std::size_t kept = 0, dropped = 0;
  std::set<DWORD> flagsKept;
  // Three search types, two case settings and fifteen pairs make 90 scans, each with digests of
  // its own.
  for (DWORD searchType : {SearchTypeFieldsAndNotes, SearchTypeFieldsOnly, SearchTypeNotesOnly}) {
    for (DWORD searchCase : {0, 1}) {
      // Has to come before the texts are folded and the digest options are read below, since both
      // depend on the current settings.
      ScopedSearchOptions options(searchType, searchCase);
      for (const Keystroke& keystroke : keystrokes) {
        const WideString before = Folded(keystroke.before), after = Folded(keystroke.after);
        const std::string label = WideToUtf8(keystroke.before) + ">" + WideToUtf8(keystroke.after) + " type " +
                                  std::to_string(searchType) + " case " + std::to_string(searchCase);
        DatabaseStamp stamp;
        ASSERT_TRUE(ReadDatabaseStamp(databaseId, stamp));
        // Made afresh for each pair, tied to the stamp just read and to the options of this round,
        // so no digest from other settings can answer.
        RecordDigests digests(stamp, CurrentDigestOptions());
        RecordHitList hits;
        ScanDatabase(SearchContext(), database.get(), databaseId, before, hits, &digests);
        const DigestSearch search(after, searchCase != 0);
        for (const RecordHit& hit : hits) {
          // A hit without a digest could not be re-tested at all. The records are small enough
          // that each hit is expected to have one.
          ASSERT_NE(hit.digest, RecordDigests::kNone) << label;
          RecordHit fromStore, fromDigest;
          // Reading the record again gives the reference answer; the digest is then asked the same
          // question for the same hit.
          const bool stored =
              RetestRecord(SearchContext(), database.get(), databaseId, hit.recordId, after, &fromStore);
          const bool digested = RetestDigest(SearchContext(), digests, hit, search, fromDigest);
          // Stops the test on a mismatch, since the fields compared further down mean something
          // only when both sides found a match.
          ASSERT_EQ(digested, stored) << label << " record " << hit.recordId;
          if (!stored) {
            ++dropped;
            continue;
          }
          ++kept;
          flagsKept.insert(fromStore.matchFlags);
          EXPECT_EQ(fromDigest.recordId, fromStore.recordId) << label;
          EXPECT_EQ(fromDigest.matchFlags, fromStore.matchFlags) << label << " record " << hit.recordId;
          EXPECT_EQ(fromDigest.recurring, fromStore.recurring) << label << " record " << hit.recordId;
        }
      }
    }
  }
  // The table reaches both answers and every kind of match.
  EXPECT_GT(kept, 0u);
  EXPECT_GT(dropped, 0u);
  // The set holds whole flag values, so each of these must have occurred exactly as written: a hit
  // with MatchText and MatchException together does not count for either one alone.
  for (DWORD flags : {DWORD{MatchText}, DWORD{MatchCategories}, DWORD{MatchNotes}, DWORD{MatchException},
                      DWORD{MatchText | MatchException}}) {
    EXPECT_TRUE(flagsKept.count(flags)) << "no re-test kept a hit with flags " << flags;
  }
}

TEST_F(RetestDigestTest, AStoppedRetestOnADigestReportsNoMatch) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  appointments_.Add(Values().Text(PropertyId::Subject, u"Weekly sync").TextBlob(PropertyId::Notes, "sync notes"));
  CEOID databaseId = 0;
  DatabaseHandle database = OpenDatabaseByName(AppointmentsDatabaseName, 0, true, &databaseId);
  DatabaseStamp stamp;
  ASSERT_TRUE(ReadDatabaseStamp(databaseId, stamp));
  RecordDigests digests(stamp, CurrentDigestOptions());
  RecordHitList hits;
  ASSERT_TRUE(ScanDatabase(SearchContext(), database.get(), databaseId, u"sy", hits, &digests));
  // Raised after the scan, so the hit and its digest are complete. "Weekly sync" does contain
  // "syn", so the false answer can come from the stop and not from the text.
  cancelled_ = 1;
  RecordHit retested;
  EXPECT_FALSE(RetestDigest(SearchContext(), digests, hits[0], DigestSearch(u"syn", false), retested));
}

// Adds values straight from memory, so no database is needed and an empty stamp will do.
TEST(RecordDigests, KeepNothingBeyondTheirBudgetOrForAnOversizedRecord) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const DigestOptions digestOptions = CurrentDigestOptions();
  Values small;
  small.Text(PropertyId::Subject, u"Lunch with Margit");
  // A budget of one chunk holds a few thousand small digests, then no more.
  RecordDigests digests(DatabaseStamp{}, digestOptions, 64 << 10);
  // More than 1000 digests in 65536 bytes means that each takes about 65 bytes at most. The loop
  // ends at the first refusal.
  std::size_t added = 0;
  while (digests.Add(small.Get()) != RecordDigests::kNone) ++added;
  EXPECT_GT(added, 1000u);
  EXPECT_EQ(digests.Bytes(), std::size_t{64} << 10);
  // A further try is refused as well: once the budget is used up, asking again does not make room.
  EXPECT_EQ(digests.Add(small.Get()), RecordDigests::kNone);

  // Uses the default budget, so that the refusal below is due to the size of the one record and
  // not to a full store.
  RecordDigests roomy(DatabaseStamp{}, digestOptions);
  Values large;
  // The notes alone are as long as the limit, and the subject comes on top of that.
  large.Text(PropertyId::Subject, u"Lunch")
      .TextBlob(PropertyId::Notes, std::string(RecordDigests::kMaxDigestBytes, 'x'));
  EXPECT_EQ(roomy.Add(large.Get()), RecordDigests::kNone);
  // Values the matcher never looks at take no room, however large.
  Values ignored;
  ignored.Text(PropertyId::Subject, u"Lunch")
      .Blob(PropertyId::AppointmentTimeZone, std::vector<BYTE>(RecordDigests::kMaxDigestBytes, 1));
  EXPECT_NE(roomy.Add(ignored.Get()), RecordDigests::kNone);
}

}  // namespace
}  // namespace appointments_test
