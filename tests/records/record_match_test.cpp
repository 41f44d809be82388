// The record matcher over real databases: which properties are searched, where the
// walk stops, the category and notes tests, the search type and case options, and
// the scans and re-tests built on it.
#include "find/records/record_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include <thread>
#include <vector>

#include "damaged_records.h"
#include "find/records/property_ids.h"
#include "find/records/record_digests.h"
#include "find/records/text_match.h"
#include "record_search_test_base.h"

namespace {

using records_test::ScopedSearchOptions;
using records_test::TestDatabase;
using records_test::Values;

// Stores contact records in a test database, runs the matcher, the scan and both kinds of re-test
// over them, and compares the hits with rules spelled out in the tests. RecordMatchTest matches
// one record by itself; ScanTest adds a handle with the database's id, and its re-tests start from
// ids or digests that a scan delivered. A ScopedSearchOptions must be in place before the search
// text is folded and matched, since both follow its settings. Setting cancelled_ stops matches,
// scans and re-tests alike. The closing tests check the text search and the search switches
// without a database.
std::vector<BYTE> CategoryBits(std::initializer_list<int> bits, std::size_t bytes = 4) {
  std::vector<BYTE> set(bytes, 0);
  // Bit n goes to byte n / 8 at position n % 8, lowest first: bits 0 and 2 make the first byte
  // 0x05. A bit must be below bytes * 8, which is 32 by default.
  for (int bit : bits) set[bit / 8] |= static_cast<BYTE>(1 << (bit % 8));
  return set;
}

class RecordMatchTest : public records_test::RecordSearchTestBase {
 protected:
  // Stores one record in a fresh contacts database and matches it the way a
  // re-test does: seek by id, then match.
  struct Outcome {
    bool matched = false;
    RecordHit hit;
  };
  // Lets a test pass a temporary built in place. The named parameter is an lvalue in here, so the
  // call picks the overload below and does not recurse.
  Outcome Match(Values&& values, WideStringView typed) { return Match(values, typed); }
  Outcome Match(Values& values, WideStringView typed) {
    const CEOID record = store_.Add(values);
    DatabaseHandle database = OpenDatabaseByName(u"Contacts Database", 0, true, nullptr);
    // A test that calls Match several times adds each record to the same store, so the seek by id,
    // and not the position of a newly opened handle, chooses the record to match.
    EXPECT_TRUE(SeekRecord(database.get(), record));
    Outcome outcome;
    outcome.matched = MatchRecord(context_, database.get(), Folded(typed), outcome.hit);
    if (outcome.matched) {
      EXPECT_EQ(outcome.hit.recordId, record);
    }
    // The hit is handed back after a failed match too: the walk may have filled in fields such as
    // recurring before it found nothing, and a test reads them.
    return outcome;
  }
};

TEST_F(RecordMatchTest, EveryOneOfThe44TextPropertiesIsSearched) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  std::vector<CEPROPID> searched = {PropertyId::Subject,
                                    PropertyId::Location,
                                    PropertyId::NameSuffix,
                                    PropertyId::FirstName,
                                    PropertyId::BusinessTelephone,
                                    PropertyId::HomeTelephone,
                                    PropertyId::LastName,
                                    PropertyId::Company,
                                    PropertyId::JobTitle,
                                    PropertyId::Department,
                                    PropertyId::OfficeLocation,
                                    PropertyId::MobileTelephone,
                                    PropertyId::RadioTelephone,
                                    PropertyId::CarTelephone,
                                    PropertyId::BusinessFax,
                                    PropertyId::HomeFax,
                                    PropertyId::SecondHomeTelephone,
                                    PropertyId::ContactText4002,
                                    PropertyId::ContactText4004,
                                    PropertyId::ContactText4006,
                                    PropertyId::ContactDetail4007,
                                    PropertyId::ContactText4008,
                                    PropertyId::ContactDetail4009,
                                    PropertyId::ContactText400A,
                                    PropertyId::FileAs,
                                    PropertyId::ContactText4023,
                                    PropertyId::Email1,
                                    PropertyId::Email2,
                                    PropertyId::Email3};
  // A property id has its number in the high word and its type in the low word, so adding 0x10000
  // moves to the next number and keeps the type. The range adds 15 address texts to the 29 ids
  // listed above.
  for (CEPROPID id = PropertyId::PostalAddressFirst; id <= PropertyId::PostalAddressLast; id += 0x10000) {
    searched.push_back(id);
  }
  // Guards the loop below: with an id missing from the list, the test would still pass while
  // leaving that property unchecked.
  ASSERT_EQ(searched.size(), 44u);
  for (CEPROPID id : searched) {
    Outcome outcome = Match(Values().Text(id, u"Quarterly Review"), u"review");
    EXPECT_TRUE(outcome.matched) << std::hex << id;
    EXPECT_EQ(outcome.hit.matchFlags, MatchText) << std::hex << id;
  }
}

TEST(TextPropertyRules, OnlyThe44TextsAreSearchedAndOnlySubjectAndLocationLetTheWalkGoOn) {
  // Every property number, as a text and as a blob: the rules the matcher's
  // look-up gives, against the ids the walk must search.
  std::vector<CEPROPID> goOn, stop;
  // The counter is wider than a WORD on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end. With three types for each number this makes 196608 look-ups, met in rising
  // order of number.
  for (std::uint32_t number = 0; number <= 0xFFFF; ++number) {
    for (const WORD type : {WORD{CEVT_LPWSTR}, WORD{CEVT_BLOB}, WORD{CEVT_I2}}) {
      const CEPROPID id = MakePropertyId(static_cast<WORD>(number), type);
      switch (RuleForTextProperty(id)) {
        case TextPropertyRule::MatchAndGoOn:
          goOn.push_back(id);
          break;
        case TextPropertyRule::MatchAndStop:
          stop.push_back(id);
          break;
        case TextPropertyRule::NotSearched:
          break;
      }
    }
  }
  EXPECT_EQ(goOn, (std::vector<CEPROPID>{PropertyId::Subject, PropertyId::Location}));
  std::vector<CEPROPID> expectedStop = {
      PropertyId::NameSuffix,        PropertyId::FirstName,       PropertyId::BusinessTelephone,
      PropertyId::HomeTelephone,     PropertyId::LastName,        PropertyId::Company,
      PropertyId::JobTitle,          PropertyId::Department,      PropertyId::OfficeLocation,
      PropertyId::MobileTelephone,   PropertyId::RadioTelephone,  PropertyId::CarTelephone,
      PropertyId::BusinessFax,       PropertyId::HomeFax,         PropertyId::SecondHomeTelephone,
      PropertyId::ContactText4002,   PropertyId::ContactText4004, PropertyId::ContactText4006,
      PropertyId::ContactDetail4007, PropertyId::ContactText4008, PropertyId::ContactDetail4009,
      PropertyId::ContactText400A,   PropertyId::FileAs,          PropertyId::ContactText4023,
      PropertyId::Email1,            PropertyId::Email2,          PropertyId::Email3};
  for (CEPROPID id = PropertyId::PostalAddressFirst; id <= PropertyId::PostalAddressLast; id += 0x10000) {
    expectedStop.push_back(id);
  }
  // The loop collected its ids in rising order, the number being the high word, so the expected
  // list is put in the same order. Comparing whole vectors then shows a missing id, an extra one,
  // and one accepted under a second type.
  std::sort(expectedStop.begin(), expectedStop.end());
  EXPECT_EQ(stop, expectedStop);
}

TEST_F(RecordMatchTest, TextOutsideThe44PropertiesIsNotSearched) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const CEPROPID notSearched[] = {MakePropertyId(0x3A07, CEVT_LPWSTR),
                                  MakePropertyId(0x4003, CEVT_LPWSTR),
                                  MakePropertyId(0x404F, CEVT_LPWSTR),
                                  MakePropertyId(0x403F, CEVT_LPWSTR),
                                  PropertyId::CategoryName,
                                  MakePropertyId(0x0037, CEVT_BLOB)};
  for (CEPROPID id : notSearched) {
    EXPECT_EQ(RuleForTextProperty(id), TextPropertyRule::NotSearched) << std::hex << id;
    Values values;
    // The same words are stored as a string or as blob bytes, whichever the id's type calls for,
    // so nothing but the property itself can explain the missing match.
    if (TypeFromPropertyId(id) == CEVT_LPWSTR) {
      values.Text(id, u"Quarterly Review");
    } else {
      values.TextBlob(id, "Quarterly Review");
    }
    // The look-up's answer alone would not prove this: the full walk could still reach the value
    // through its handling of categories or notes.
    EXPECT_FALSE(Match(values, u"review").matched) << std::hex << id;
  }
}

TEST_F(RecordMatchTest, AMatchOnAContactPropertyEndsTheWalk) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // The recurring value after the company is never reached.
  Outcome outcome = Match(Values()
                              .Text(PropertyId::Company, u"Acme Tools")
                              .Short(PropertyId::Recurring, 1)
                              .TextBlob(PropertyId::Notes, "acme notes"),
                          u"acme");
  EXPECT_TRUE(outcome.matched);
  // The notes hold "acme" as well, yet the flags name the text alone, because one kind of match is
  // reported and not the sum of them.
  EXPECT_EQ(outcome.hit.matchFlags, MatchText);
  EXPECT_EQ(outcome.hit.recurring, 0);
}

TEST_F(RecordMatchTest, ASubjectOrLocationMatchLetsTheWalkGoOn) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  for (CEPROPID id : {PropertyId::Subject, PropertyId::Location}) {
    Outcome outcome = Match(
        Values().Text(id, u"Team meeting").Short(PropertyId::Recurring, -2).Blob(PropertyId::Recurrence, {1, 2, 3}),
        u"meeting");
    EXPECT_TRUE(outcome.matched);
    EXPECT_EQ(outcome.hit.matchFlags, MatchText);
    // The same 16 bits read without a sign would give 65534.
    EXPECT_EQ(outcome.hit.recurring, -2) << std::hex << id;  // sign-extended
  }
  // Without a match the walk reaches the end as well.
  Outcome none = Match(Values().Text(PropertyId::Subject, u"Lunch").Short(PropertyId::Recurring, 1), u"x");
  EXPECT_FALSE(none.matched);
  // The recurring value stands after the subject and is filled in although nothing matched, so a
  // caller must go by the returned bool and not by what the hit contains.
  EXPECT_EQ(none.hit.recurring, 1);
}

TEST_F(RecordMatchTest, CategoriesMatchOnlyWhenFieldsAreSearched) {
  struct Case {
    DWORD searchType;
    bool matched;
  };
  // Type 0 searches fields and notes, 1 fields, 2 notes and 3 neither, so categories must follow
  // the fields switch. The subject does not hold "holi"; only the name behind bit 2 does, which
  // makes the category the sole possible source of a match.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
    ScopedSearchOptions options(c.searchType, 0);
    Outcome outcome =
        Match(Values().Text(PropertyId::Subject, u"Book flights").Blob(PropertyId::Categories, CategoryBits({0, 2})),
              u"holi");
    EXPECT_EQ(outcome.matched, c.matched) << c.searchType;
    if (c.matched) {
      EXPECT_EQ(outcome.hit.matchFlags, MatchCategories);
    }
  }
}

TEST_F(RecordMatchTest, CategoryBlobsMustHoldWholeWords) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  // Six bytes are one and a half 32-bit words, so the blob is passed over although bit 2 is set in
  // its first, complete word. Eight bytes are two words and count; an empty blob has no words and
  // matches nothing.
  EXPECT_FALSE(Match(Values().Blob(PropertyId::Categories, CategoryBits({2}, 6)), u"holi").matched);
  EXPECT_FALSE(Match(Values().Blob(PropertyId::Categories, {}), u"holi").matched);
  EXPECT_TRUE(Match(Values().Blob(PropertyId::Categories, CategoryBits({2}, 8)), u"holi").matched);
  // A set bit whose number has no name joins nothing to match.
  EXPECT_FALSE(Match(Values().Blob(PropertyId::Categories, CategoryBits({1})), u"holi").matched);
}

TEST_F(RecordMatchTest, NotesMatchOnlyWhenNotesAreSearched) {
  struct Case {
    DWORD searchType;
    bool matched;
  };
  // Type 5 checks that a number other than 0 and 2 leaves the notes out, instead of falling back
  // to searching everything. Both notes properties are tried under each type, since either may
  // carry the text.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{5, false}}) {
    for (CEPROPID notes : {PropertyId::Notes, PropertyId::SecondNotes}) {
      ScopedSearchOptions options(c.searchType, 0);
      Outcome outcome =
          Match(Values().Text(PropertyId::FileAs, u"Smith, Ann").TextBlob(notes, "Call about the Invoice"), u"invoice");
      EXPECT_EQ(outcome.matched, c.matched) << c.searchType << " " << std::hex << notes;
      if (c.matched) {
        EXPECT_EQ(outcome.hit.matchFlags, MatchNotes);
      }
    }
  }
}

TEST_F(RecordMatchTest, ALaterNotesBlobReplacesAnEarlierOne) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  auto record = [] {
    Values values;
    values.TextBlob(PropertyId::Notes, "first words").TextBlob(PropertyId::SecondNotes, "second words");
    return values;
  };
  // Only the blob met last is compared with the search text, so "first" is not found although it
  // is stored in the record.
  EXPECT_FALSE(Match(record(), u"first").matched);
  EXPECT_TRUE(Match(record(), u"second").matched);
}

TEST_F(RecordMatchTest, SearchTypeNotesOnlyTestsNeitherTextNorCategories) {
  ScopedSearchOptions options(SearchTypeNotesOnly, 0);
  // The three records take different ways through the matcher: a text that lets the walk go on, a
  // text that ends it, and a category blob. Notes-only must silence each of them.
  EXPECT_FALSE(Match(Values().Text(PropertyId::Subject, u"Budget"), u"budget").matched);
  EXPECT_FALSE(Match(Values().Text(PropertyId::Email1, u"budget@x.example"), u"budget").matched);
  EXPECT_FALSE(Match(Values().Blob(PropertyId::Categories, CategoryBits({0})), u"work").matched);
  Outcome notes = Match(Values().Text(PropertyId::Subject, u"Budget").TextBlob(PropertyId::Notes, "budget"), u"budget");
  EXPECT_TRUE(notes.matched);
  // The subject holds the word too, so a flag for the notes alone shows that the text was left
  // untested and did not merely lose to the notes.
  EXPECT_EQ(notes.hit.matchFlags, MatchNotes);
}

TEST_F(RecordMatchTest, TextWinsOverCategoriesAndCategoriesOverNotes) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // The subject is added last, behind two blobs that also hold "work", and still decides the flag.
  // The matcher therefore cannot settle for a blob when it meets one; it has to wait until no text
  // has matched.
  Outcome text = Match(Values()
                           .Blob(PropertyId::Categories, CategoryBits({0}))
                           .TextBlob(PropertyId::Notes, "work notes")
                           .Text(PropertyId::Subject, u"Work party"),
                       u"work");
  EXPECT_EQ(text.hit.matchFlags, MatchText);
  // The same idea one step lower: the notes are added first and match, but the category decides
  // the flag.
  Outcome categories = Match(
      Values().TextBlob(PropertyId::Notes, "work notes").Blob(PropertyId::Categories, CategoryBits({0})), u"work");
  EXPECT_EQ(categories.hit.matchFlags, MatchCategories);
}

TEST_F(RecordMatchTest, MatchCaseDecidesWhetherTheTypedCaseCounts) {
  struct Case {
    DWORD searchCase;
    const char16_t* typed;
    bool matched;
  };
  const Case cases[] = {
      {0, u"eet", true}, {0, u"EET", true},  {0, u"Meet", true},  {0, u"\u00C4rger", true},
      {1, u"eet", true}, {1, u"EET", false}, {1, u"meet", false}, {1, u"Meet", true},
  };
  for (const Case& c : cases) {
    ScopedSearchOptions options(SearchTypeFieldsOnly, c.searchCase);
    Outcome outcome = Match(Values().Text(PropertyId::Subject, u"Meeting about \u00C4rger"), c.typed);
    EXPECT_EQ(outcome.matched, c.matched) << c.searchCase << " " << WideToUtf8(c.typed);
  }
  // The same rule holds for category names and notes.
  ScopedSearchOptions caseOn(SearchTypeFieldsAndNotes, 1);
  EXPECT_FALSE(Match(Values().Blob(PropertyId::Categories, CategoryBits({0})), u"work").matched);
  EXPECT_TRUE(Match(Values().Blob(PropertyId::Categories, CategoryBits({0})), u"Work").matched);
  EXPECT_FALSE(Match(Values().TextBlob(PropertyId::Notes, "Invoice"), u"invoice").matched);
}

TEST_F(RecordMatchTest, AStoppedMatchReportsNoMatch) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // Set before the match begins. Both records would match otherwise, so the result alone cannot
  // tell a stopped match from a real miss; a caller has to look at the stop flag as well.
  cancelled_ = 1;
  EXPECT_FALSE(Match(Values().Text(PropertyId::Subject, u"Meeting"), u"meeting").matched);
  EXPECT_FALSE(Match(Values().TextBlob(PropertyId::Notes, "meeting"), u"meeting").matched);
}

// ---- scans and re-tests ------------------------------------------------------

class ScanTest : public RecordMatchTest {
 protected:
  // Also fills storeId_, which scans and re-tests take beside the handle, so a test has to call
  // this before it passes storeId_ on.
  DatabaseHandle OpenStore() { return OpenDatabaseByName(u"Contacts Database", 0, true, &storeId_); }
  CEOID storeId_ = 0;
};

TEST_F(ScanTest, CollectsEveryMatchingRecordInStoreOrder) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const CEOID ann = store_.Add(Values().Text(PropertyId::FileAs, u"Ann Holt"));
  store_.Add(Values().Text(PropertyId::FileAs, u"Bob Hill"));
  const CEOID cat = store_.Add(Values().Blob(PropertyId::Categories, CategoryBits({2})));  // Holidays
  store_.Add(Values().Text(PropertyId::FileAs, u"Dora"));
  const CEOID eve = store_.Add(Values().TextBlob(PropertyId::Notes, "met at the hotel"));

  DatabaseHandle database = OpenStore();
  RecordHitList hits;
  // "ho" occurs in "Holt", in the category name behind bit 2 and in "hotel", which gives one hit
  // of each kind. The search text is written in its folded form, as match case is off. "hol" below
  // drops "hotel" and keeps the other two.
  EXPECT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"ho", hits));
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].recordId, ann);
  EXPECT_EQ(hits[0].matchFlags, MatchText);
  EXPECT_EQ(hits[1].recordId, cat);
  EXPECT_EQ(hits[1].matchFlags, MatchCategories);
  EXPECT_EQ(hits[2].recordId, eve);
  EXPECT_EQ(hits[2].matchFlags, MatchNotes);

  // A second scan of the same handle starts from the first record again.
  RecordHitList again;
  EXPECT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"hol", again));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].recordId, ann);
  EXPECT_EQ(again[1].recordId, cat);

  RecordHitList none;
  // False means here that nothing matched; a stopped scan returns false as well, even when its
  // list holds hits.
  EXPECT_FALSE(ScanDatabase(context_, database.get(), storeId_, u"zzz", none));
  EXPECT_TRUE(none.empty());
}

// A scan keeps its hits' records for the seeks that build their rows: the seeks
// read the records as they are, the kept copies while nothing changed, and
// what a write left once something did.
TEST_F(ScanTest, SeeksAfterAScanReadTheRecordsAsTheyAreNow) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  std::vector<CEOID> ids;
  for (const char16_t* name : {u"Ann Holt", u"Bob Hill", u"Cy Holm", u"Dora"})
    ids.push_back(store_.Add(Values().Text(PropertyId::FileAs, name)));
  DatabaseHandle database = OpenStore();
  // Reads through the same handle the scan used. A failed seek and a record that does not hold
  // exactly one value come back as marker texts, so a failing comparison shows which step went
  // wrong.
  const auto nameAt = [&](CEOID record) {
    if (!SeekRecord(database.get(), record)) return WideString(u"(not found)");
    const CurrentRecord read = ReadCurrentRecord(database.get());
    return read && read.count == 1 ? WideString(WideView(read.Values()[0].val.lpwstr)) : WideString(u"(unread)");
  };

  RecordHitList hits;
  ASSERT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"ho", hits));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(nameAt(ids[0]), u"Ann Holt");
  EXPECT_EQ(nameAt(ids[2]), u"Cy Holm");
  EXPECT_EQ(nameAt(ids[1]), u"Bob Hill");  // not a hit, read from the store

  // Scans once more so that copies are kept again right before the writes; the seeks after them
  // must then notice that those copies are out of date. The list is emptied first because the scan
  // is given the same one.
  hits.clear();
  ASSERT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"ho", hits));
  // CeOpenDatabase takes the id through a pointer to non-const, so it gets a copy and storeId_
  // stays as it was.
  CEOID writable = storeId_;
  HANDLE writer = CeOpenDatabase(&writable, nullptr, 0, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  Values renamed;
  renamed.Text(PropertyId::FileAs, u"Ann Rewritten");
  // The changes go through a second handle, so no call on the scanning handle announces them. One
  // hit is rewritten and the other deleted, to cover both ways a kept copy can become wrong.
  EXPECT_EQ(CeWriteRecordProps(writer, ids[0], 1, renamed.Get().data()), ids[0]);
  EXPECT_TRUE(CeDeleteRecord(writer, ids[2]));
  CloseHandle(writer);
  EXPECT_EQ(nameAt(ids[0]), u"Ann Rewritten");
  EXPECT_EQ(nameAt(ids[2]), u"(not found)");
}

// A record that cannot be read is passed over and counted: the records after
// it are still searched, and so is a damaged record at the very end.
TEST_F(ScanTest, AnUnreadableRecordDoesNotEndTheScan) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const CEOID ann = store_.Add(Values().Text(PropertyId::FileAs, u"Ann Holt"));
  const CEOID broken = store_.Add(Values().Text(PropertyId::FileAs, u"Hope Broken"));
  const CEOID hal = store_.Add(Values().Text(PropertyId::FileAs, u"Hal Hope"));
  const CEOID last = store_.Add(Values().Text(PropertyId::FileAs, u"Holly Last"));
  // Must come after the records are added, as each update has to change one row, and before the
  // scan opens its handle. One damaged record lies between readable ones, the other at the end.
  records_test::DamageRecords(device_.path(), {broken, last});

  DatabaseHandle database = OpenStore();
  RecordHitList hits;
  DWORD unreadable = 0;
  EXPECT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"ho", hits, nullptr, &unreadable));
  std::vector<CEOID> found;
  for (const RecordHit& hit : hits) found.push_back(hit.recordId);
  // Both damaged names held "ho" when they were stored, so they would appear here if the damage
  // had not taken effect. Finding hal shows that the scan went on past the broken record in front
  // of it.
  EXPECT_EQ(found, (std::vector<CEOID>{ann, hal}));
  EXPECT_EQ(unreadable, 2u);
}

TEST_F(ScanTest, FindsNothingInAMissingOrEmptyDatabase) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  RecordHitList hits;
  // Null and INVALID_HANDLE_VALUE both stand for a database that is not there, and both must be
  // turned away. The cast gives the two list elements one type, without which the loop's list
  // could not be deduced.
  for (HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    EXPECT_FALSE(ScanDatabase(context_, missing, store_.id(), u"a", hits));
    EXPECT_FALSE(RetestRecord(context_, missing, store_.id(), 1, u"a"));
  }
  DatabaseHandle database = OpenStore();
  EXPECT_FALSE(ScanDatabase(context_, database.get(), storeId_, u"a", hits));
  EXPECT_TRUE(hits.empty());
}

TEST_F(ScanTest, AStoppedScanReturnsFalseAndKeepsTheHitsCollected) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const CEOID first = store_.Add(Values().Text(PropertyId::FileAs, u"Ann"));
  store_.Add(Values().Text(PropertyId::FileAs, u"Anna"));
  DatabaseHandle database = OpenStore();

  RecordHitList hits;
  ASSERT_TRUE(ScanDatabase(context_, database.get(), storeId_, u"ann", hits));
  ASSERT_EQ(hits.size(), 2u);
  cancelled_ = 1;
  EXPECT_FALSE(ScanDatabase(context_, database.get(), storeId_, u"ann", hits));
  // The stopped scan was given the list with its 2 earlier hits and must neither clear it nor add
  // to it.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].recordId, first);
  EXPECT_FALSE(RetestRecord(context_, database.get(), storeId_, first, u"ann"));
}

// A stop from another thread may land before, during or after the scan; whenever
// it lands, what the list holds is the start of the full result, in store order.
TEST_F(ScanTest, AStopAtAnyMomentLeavesTheHitsFoundBeforeIt) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  // Every third record is an "Ann", which makes 1000 matches spread evenly over the store, so a
  // stop in the middle of the scan leaves a partial list to check.
  constexpr int kRecords = 3000;
  std::vector<CEOID> matching;
  for (int i = 0; i < kRecords; ++i) {
    const CEOID id = store_.Add(Values().Text(PropertyId::FileAs, i % 3 == 0 ? u"Ann" : u"Bob"));
    if (i % 3 == 0) matching.push_back(id);
  }
  DatabaseHandle database = OpenStore();
  RecordHitList hits;
  bool found = false;
  std::thread scan([&] { found = ScanDatabase(context_, database.get(), storeId_, u"ann", hits); });
  // Set without waiting for the thread to start, so how far the scan gets differs from run to run.
  // The checks below therefore have to hold for each outcome and cannot expect a fixed number of
  // hits.
  cancelled_ = 1;
  // The scan thread writes found and hits, which are plain variables; they may be read only after
  // the join, which orders those writes before the checks.
  scan.join();

  if (found) {
    EXPECT_EQ(hits.size(), matching.size());
  } else {
    EXPECT_LT(hits.size(), matching.size());
  }
  // Compares from the front, so a skipped match or a hit out of order shifts the ids and shows at
  // the first index it touches.
  for (std::size_t i = 0; i < hits.size() && i < matching.size(); ++i) EXPECT_EQ(hits[i].recordId, matching[i]) << i;
}

TEST_F(ScanTest, ARetestMatchesOneRecordAgainstALongerText) {
  ScopedSearchOptions options(SearchTypeFieldsAndNotes, 0);
  const CEOID ann = store_.Add(Values().Text(PropertyId::FileAs, u"Ann Lake"));
  const CEOID anna = store_.Add(Values().Text(PropertyId::FileAs, u"Anna"));
  const CEOID gone = store_.Add(Values().Text(PropertyId::FileAs, u"Annie"));
  // The id was noted before the delete, like a hit whose record vanishes between two keystrokes.
  // The re-test must answer false for it instead of matching whatever record lies nearby.
  store_.Delete(gone);
  DatabaseHandle database = OpenStore();

  // Both names hold "ann", but only "Ann Lake" also holds "ann l": one more letter narrows the
  // earlier hits and cannot add new ones.
  EXPECT_TRUE(RetestRecord(context_, database.get(), storeId_, ann, u"ann l"));
  EXPECT_FALSE(RetestRecord(context_, database.get(), storeId_, anna, u"ann l"));
  EXPECT_TRUE(RetestRecord(context_, database.get(), storeId_, anna, u"anna"));
  EXPECT_FALSE(RetestRecord(context_, database.get(), storeId_, gone, u"ann"));
}

// Scans, re-tests from the store and re-tests from a scan's digests answer as
// the plain rule does on random contacts: a record matches when one of its
// searched texts, folded unit by unit unless match case is on, holds the search
// text. The texts mix both cases with units beyond ASCII that fold into it (the
// Kelvin sign, the capital I with dot), lengths from none to several blocks,
// and texts of a property that is not searched.
TEST_F(ScanTest, ScansAndRetestsAgreeWithFoldingEachTextOnRandomRecords) {
  const WideString alphabet = u"aAkK\u212A rRoO\u00c4\u00e4\u0130i";
  const CEPROPID searched[] = {PropertyId::FileAs, PropertyId::FirstName, PropertyId::Company, PropertyId::Email1,
                               PropertyId::Subject, MakePropertyId(0x4044, CEVT_LPWSTR)};
  const CEPROPID notSearched = MakePropertyId(0x3A07, CEVT_LPWSTR);
  // The seed is fixed, so the same records come up in each run with the same library and a failure
  // can be repeated.
  std::mt19937 random(41);
  // What the plain rule needs to know of a record. Text of the property that is not searched goes
  // into the store but not in here, so a match on it would show up as a hit too many.
  struct Stored {
    CEOID id = 0;
    std::vector<WideString> searchedTexts;
  };
  std::vector<Stored> stored;
  for (int i = 0; i < 400; ++i) {
    Values values;
    Stored record;
    // Each property once in a record, in an order of its own.
    std::vector<CEPROPID> ids(std::begin(searched), std::end(searched));
    ids.push_back(notSearched);
    std::shuffle(ids.begin(), ids.end(), random);
    // There are seven ids, so the remainder is 0 to 6: some records can end up without any
    // property, and none holds all seven. Cutting after the shuffle varies which properties stay,
    // not just how many.
    ids.resize(random() % ids.size());
    for (const CEPROPID id : ids) {
      WideString text;
      // The length is drawn once, in the loop's initialiser. About one text in three gets 0 to 39
      // units and the others 0 to 7, so texts shorter than a block of eight are common and longer
      // ones still occur.
      for (std::size_t length = random() % 3 == 0 ? random() % 40 : random() % 8; text.size() < length;) {
        text.push_back(alphabet[random() % alphabet.size()]);
      }
      values.Text(id, text);
      if (id != notSearched) record.searchedTexts.push_back(text);
    }
    record.id = store_.Add(values);
    stored.push_back(std::move(record));
  }
  DatabaseHandle database = OpenStore();
  // Each shorter text is scanned, and its hits re-tested for the longer one.
  struct Keystroke {
    const char16_t* shorter;
    const char16_t* longer;
  };
  const Keystroke keystrokes[] = {{u"k", u"ka"},         {u"K", u"K\u212A"}, {u"\u00e4", u"\u00e4r"}, {u"o", u"or"},
                                  {u"i", u"i\u0130"},   {u"\u0130", u"\u0130i"}, {u"r", u"rro"},   {u"a", u"ak"}, {u" ", u" o"}};
  for (const DWORD searchCase : {0u, 1u}) {
    ScopedSearchOptions options(SearchTypeFieldsOnly, searchCase);
    // The rule written out plainly, to judge the faster paths by. With match case off it folds
    // each text as a whole and searches the copy; the search text has to arrive already folded,
    // which Folded does under the same options.
    const auto reference = [&](const Stored& record, WideStringView search) {
      return std::any_of(record.searchedTexts.begin(), record.searchedTexts.end(), [&](const WideString& text) {
        return searchCase ? text.find(search) != WideString::npos
                          : !text.empty() && CaseFolded(text).find(search) != WideString::npos;
      });
    };
    for (const Keystroke& keystroke : keystrokes) {
      const WideString shorter = Folded(keystroke.shorter), longer = Folded(keystroke.longer);
      const std::string label = WideToUtf8(longer) + " case " + std::to_string(searchCase);
      DatabaseStamp stamp;
      ASSERT_TRUE(ReadDatabaseStamp(storeId_, stamp));
      // Digests belong to one state of the database and one set of options, so each keystroke
      // reads a stamp and starts a new collection inside the scope of its own options.
      RecordDigests digests(stamp, CurrentDigestOptions());
      RecordHitList hits;
      // Passing the digests makes the scan keep one for each hit. The returned bool is left aside,
      // since the list of ids is compared in full below.
      ScanDatabase(context_, database.get(), storeId_, shorter, hits, &digests);
      std::vector<CEOID> expected;
      for (const Stored& record : stored) {
        if (reference(record, shorter)) expected.push_back(record.id);
      }
      std::vector<CEOID> found;
      for (const RecordHit& hit : hits) {
        found.push_back(hit.recordId);
        EXPECT_EQ(hit.matchFlags, DWORD{MatchText}) << label;
      }
      // Ends the test on a difference, because the loop below looks up each hit in stored and
      // dereferences what it finds; an id that is not there would give the end iterator.
      ASSERT_EQ(found, expected) << WideToUtf8(shorter) << " case " << searchCase;
      // Prepared once from the longer text and then used for every hit of this keystroke.
      const DigestSearch search(longer, searchCase != 0);
      std::size_t kept = 0;
      for (const RecordHit& hit : hits) {
        const auto record = std::find_if(stored.begin(), stored.end(), [&](const Stored& s) { return s.id == hit.recordId; });
        const bool matches = reference(*record, longer);
        // Counts by the plain rule, not by the code under test, so the closing checks describe the
        // data: with all hits kept or all dropped, a re-test that gave one fixed answer would pass
        // unnoticed.
        kept += matches ? 1 : 0;
        EXPECT_EQ(RetestRecord(context_, database.get(), storeId_, hit.recordId, longer), matches)
            << label << " record " << hit.recordId;
        ASSERT_NE(hit.digest, RecordDigests::kNone);
        RecordHit retested;
        // Works from the digests and the hit in place of a database handle and id, and must still
        // give the same answer as the re-test from the store above.
        EXPECT_EQ(RetestDigest(context_, digests, hit, search, retested), matches)
            << "digest, " << label << " record " << hit.recordId;
      }
      // Both answers occur: the longer text drops some hits and keeps others.
      EXPECT_GT(kept, 0u) << label;
      EXPECT_LT(kept, hits.size()) << label;
    }
  }
}

// ---- text matching -----------------------------------------------------------

TEST(TextContains, FollowsTheMatchCaseOption) {
  struct Case {
    DWORD searchCase;
    const char16_t* text;
    const char16_t* search;
    bool found;
  };
  // The empty text is where the two modes part: with case 0 it holds nothing, not even an empty
  // search, while with case 1 the empty search is found in it. Searches for case 0 are given
  // folded, and the Greek row shows a capital sigma meeting its small form.
  const Case cases[] = {
      {0, u"Meeting", u"eet", true},
      {0, u"Meeting", u"meeting", true},
      {0, u"MEETING", u"meeting", true},
      {0, u"", u"", false},
      {0, u"Meeting", u"", true},
      {0, u"Meeting", u"x", false},
      {1, u"Meeting", u"Meet", true},
      {1, u"Meeting", u"meet", false},
      {1, u"", u"", true},
      {0, u"\u0391\u03A3", u"\u03C3", true},
  };
  for (const Case& c : cases) {
    ScopedSearchOptions options(SearchTypeFieldsOnly, c.searchCase);
    EXPECT_EQ(TextContains(c.text, c.search), c.found) << WideToUtf8(c.text) << " / " << WideToUtf8(c.search);
  }
}

// Texts are tested eight units at a time where they can be: a match at every
// offset, across the blocks' edges and in the tail, in either case, behind units
// beyond ASCII (the Kelvin sign folds to "k", "\u00c4" to "\u00e4"), agrees with
// the plain test of a folded copy.
TEST(TextContains, AgreesWithTheFoldedCopyAtEveryOffset) {
  ScopedSearchOptions options(SearchTypeFieldsOnly, 0);
  const std::vector<WideString> searches = {u"k", u"ka", u"kar", u"\u00e4b", u"x", u"-1"};
  const std::vector<WideString> fills = {u"zzzzzzzz", u"\u00c4\u00c4\u00c4", u"Zz-9"};
  const std::vector<WideString> inserts = {u"K", u"kA", u"KAR", u"\u212Aar", u"\u00c4B", u"-1", u"k\u212A"};
  for (const WideString& fill : fills) {
    for (const WideString& insert : inserts) {
      // Up to 20 units of filling cover two whole blocks of eight and a tail of four. The insert
      // adds 1 to 3 units at each position, so it also comes to lie across the edges at 8 and 16.
      for (std::size_t length = 0; length <= 20; ++length) {
        for (std::size_t at = 0; at <= length; ++at) {
          WideString text;
          while (text.size() < length) text += fill;
          // The fills are 8, 3 and 4 units long and can overshoot, so the text is cut back to the
          // exact length. The insert follows afterwards and is never cut.
          text.resize(length);
          text.insert(at, insert);
          const WideString folded = CaseFolded(text);
          for (const WideString& search : searches) {
            const bool expected = !text.empty() && folded.find(search) != WideString::npos;
            // Stops at the first of 29106 comparisons that disagrees, since one fault in the block
            // test would otherwise print a flood of similar failures.
            ASSERT_EQ(TextContains(text, search), expected) << WideToUtf8(text) << " / " << WideToUtf8(search);
          }
        }
      }
    }
  }
}

TEST(SearchSwitches, FollowTheSearchType) {
  struct Case {
    DWORD searchType;
    bool fields, notes;
  };
  // The types are plain numbers and not bit flags: 3 does not combine 1 and 2 but turns both
  // switches off, and so does the largest DWORD.
  for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                        Case{0xFFFFFFFF, false, false}}) {
    const SearchSwitches switches = SwitchesForSearchType(c.searchType);
    EXPECT_EQ(switches.fields, c.fields) << c.searchType;
    EXPECT_EQ(switches.notes, c.notes) << c.searchType;
  }
}

}  // namespace
