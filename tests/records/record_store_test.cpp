// Opening, counting, positioning on and reading records of the property databases,
// and the RecordReader's typed conversions.
#include "find/records/record_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/records/property_ids.h"
#include "find/records/record_reader.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

using records_test::TestDatabase;
using records_test::Values;

// Without auto-advance or a seek, the first read gives the first record added, so a freshly opened
// handle already stands there. The database is made under its fixed name and opened by kind alone,
// which ties each kind to its name.
TEST(RecordStore, OpensTheDatabaseOfEachKindAndStartsAtItsFirstRecord) {
  quorix::testing::TempDevice device;
  struct Case {
    DatabaseKind kind;
    LPCWSTR name;
  };
  for (const Case& c :
       {Case{DatabaseKind::Appointments, u"Appointments Database"}, Case{DatabaseKind::Contacts, u"Contacts Database"},
        Case{DatabaseKind::Tasks, u"Tasks Database"}}) {
    TestDatabase made(c.name);
    const CEOID first = made.Add(Values().Text(PropertyId::Subject, u"first"));
    made.Add(Values().Text(PropertyId::Subject, u"second"));

    CEOID id = 0;
    DatabaseHandle database = OpenDatabase(c.kind, 0, false, &id);
    ASSERT_TRUE(database.IsOpen()) << WideToUtf8(WideView(c.name));
    EXPECT_EQ(id, made.id());
    // The count is asked for by database id, not by handle, so the id that the open call wrote has
    // to be the real one.
    EXPECT_EQ(RecordCount(id), 2);
    CurrentRecord record = ReadCurrentRecord(database.get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record.id, first);
  }
}

TEST(RecordStore, KindsOutsideOneToThreeFailWithoutTouchingTheStore) {
  quorix::testing::TempDevice device;
  // A database is present so that a kind wrongly taken for Appointments would open and be noticed,
  // instead of failing for want of any database.
  TestDatabase appointments(u"Appointments Database");
  for (int kind : {0, 4, -1}) {
    CEOID id = 0xABCD;
    SetLastError(ERROR_ALREADY_EXISTS);  // a store call would have replaced it
    DatabaseHandle database = OpenDatabase(static_cast<DatabaseKind>(kind), 0, false, &id);
    EXPECT_FALSE(database.IsOpen()) << kind;
    // A handle object that is not open holds INVALID_HANDLE_VALUE, not null, so comparing get()
    // with null would miss the failure.
    EXPECT_EQ(database.get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(id, 0xABCDu);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  }
}

TEST(RecordStore, AMissingDatabaseFailsAndLeavesTheIdAlone) {
  quorix::testing::TempDevice device;
  CEOID id = 77;
  DatabaseHandle database = OpenDatabaseByName(u"Contacts Database", 0, true, &id);
  EXPECT_FALSE(database.IsOpen());
  EXPECT_EQ(id, 77u);
  // Neither id names a database, and both count as 0. A count of 0 therefore does not prove that a
  // database exists.
  EXPECT_EQ(RecordCount(0), 0);
  EXPECT_EQ(RecordCount(0x12345), 0);
}

TEST(RecordStore, AutoAdvanceReadsTheRecordsInStoreOrder) {
  quorix::testing::TempDevice device;
  TestDatabase made(u"Tasks Database");
  std::vector<CEOID> ids;
  // Each record holds its own index as its one value, so the reads below can check both the id and
  // the content against the order of adding.
  for (int i = 0; i < 3; ++i) ids.push_back(made.Add(Values().Long(PropertyId::AllDayEvent, i)));

  CEOID id = 0;
  // The true argument turns auto-advance on: each read leaves the handle at the next record, so
  // the loop needs no seek between reads.
  DatabaseHandle database = OpenDatabase(DatabaseKind::Tasks, 0, true, &id);
  ASSERT_TRUE(database.IsOpen());
  for (int i = 0; i < 3; ++i) {
    CurrentRecord record = ReadCurrentRecord(database.get());
    ASSERT_TRUE(record);
    EXPECT_EQ(record.id, ids[i]);
    ASSERT_EQ(record.Values().size(), 1u);
    EXPECT_EQ(record.Values()[0].val.lVal, i);
  }
  EXPECT_FALSE(ReadCurrentRecord(database.get()));  // past the last record
}

// Seeks one live record and three ids that must fail: one deleted, one living in another database,
// and 0.
TEST(RecordStore, SeekRecordFindsOnlyThatRecord) {
  quorix::testing::TempDevice device;
  TestDatabase contacts(u"Contacts Database");
  TestDatabase tasks(u"Tasks Database");
  const CEOID kept = contacts.Add(Values().Text(PropertyId::FileAs, u"Kept"));
  const CEOID gone = contacts.Add(Values().Text(PropertyId::FileAs, u"Gone"));
  // This record exists in the store but not in the opened database, so it shows that a seek is
  // bound to the database of its handle.
  const CEOID elsewhere = tasks.Add(Values().Text(PropertyId::Subject, u"Task"));
  contacts.Delete(gone);

  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Contacts, 0, false, &id);
  ASSERT_TRUE(database.IsOpen());
  EXPECT_TRUE(SeekRecord(database.get(), kept));
  EXPECT_EQ(ReadCurrentRecord(database.get()).id, kept);
  EXPECT_FALSE(SeekRecord(database.get(), gone));
  EXPECT_FALSE(SeekRecord(database.get(), elsewhere));
  EXPECT_FALSE(SeekRecord(database.get(), 0));
  // Null and INVALID_HANDLE_VALUE both count as no handle: the seek gives false and the read gives
  // an empty record.
  for (HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    EXPECT_FALSE(SeekRecord(missing, kept));
    EXPECT_FALSE(ReadCurrentRecord(missing));
  }
}

// A find posts its hits by seeking each in turn: seeks a few records apart read
// ahead in one go. Every seek must still land on and read its own record, at
// every distance, going back, across the end of what was read ahead, and after
// a record changed or went away since.
TEST(RecordStore, SeeksByIdInTurnReadEachSoughtRecordAtEveryDistance) {
  quorix::testing::TempDevice device;
  TestDatabase contacts(u"Contacts Database");
  std::vector<CEOID> ids;
  // The texts run from "c0" to "c1199", so each record's content can be worked out from its index.
  for (int i = 0; i < 1200; ++i) ids.push_back(contacts.Add(Values().Text(PropertyId::FileAs, u"c" + Utf8ToWide(std::to_string(i)))));

  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Contacts, 0, false, &id);
  ASSERT_TRUE(database.IsOpen());
  // Checks the text as well as the id, because a read served from what was read ahead could pair
  // the right id with another record's values.
  const auto readsItsOwn = [&](std::size_t at, const WideString& name) {
    if (!SeekRecord(database.get(), ids[at])) return false;
    const CurrentRecord record = ReadCurrentRecord(database.get());
    return record && record.id == ids[at] && record.count == 1 && WideView(record.Values()[0].val.lpwstr) == name;
  };
  const auto nameOf = [](std::size_t at) { return u"c" + Utf8ToWide(std::to_string(at)); };
  for (const std::ptrdiff_t stride : {1, 3, 8, 16, 17, 100, -1, -8}) {
    SCOPED_TRACE("stride " + std::to_string(stride));
    // Backward walks start at the last record, 1199. With stride -8 the walk ends at record 7, as
    // the next step gives -1.
    const std::size_t first = stride > 0 ? 0 : ids.size() - 1;
    // The index is signed so that a step below 0 ends the loop; an unsigned one would wrap round
    // to a huge value instead.
    for (auto at = static_cast<std::ptrdiff_t>(first); at >= 0 && at < static_cast<std::ptrdiff_t>(ids.size()); at += stride)
      ASSERT_TRUE(readsItsOwn(static_cast<std::size_t>(at), nameOf(static_cast<std::size_t>(at)))) << "record " << at;
  }

  // Read ahead from record 0; then a record ahead goes away and one is added
  // before the seeks reach them.
  ASSERT_TRUE(readsItsOwn(0, nameOf(0)));
  // Two seeks a few records apart set up reading ahead, so records further on may already be held
  // when the store changes below.
  ASSERT_TRUE(readsItsOwn(8, nameOf(8)));
  // Record 24 lies between the next two good seeks, 16 and 32. Its id stays in ids, so the later
  // indexes still match their names.
  const CEOID gone = ids[24];
  contacts.Delete(gone);
  // The new id lands at index 1200, where nameOf would give "c1200", so its check below passes the
  // text "added" outright.
  ids.push_back(contacts.Add(Values().Text(PropertyId::FileAs, u"added")));
  EXPECT_TRUE(readsItsOwn(16, nameOf(16)));
  // The deleted record must not be found even if it was read ahead while it still existed. The
  // seek to 32 that follows shows that this failure does not upset later ones.
  EXPECT_FALSE(SeekRecord(database.get(), gone));
  EXPECT_TRUE(readsItsOwn(32, nameOf(32)));
  EXPECT_TRUE(readsItsOwn(ids.size() - 1, u"added"));
}

// A scan reads every record into one CurrentRecord: its buffer is grown for a
// larger record and kept for smaller ones, and each read shows that record's
// values alone, never what a larger one left in the buffer.
TEST(RecordStore, ReadsIntoOneRecordReuseItsBufferAcrossRecordsOfEverySize) {
  quorix::testing::TempDevice device;
  TestDatabase contacts(u"Contacts Database");
  const WideString longName(3000, u'x');
  const std::vector<BYTE> notes(5000, 0x5A);
  // One record as stored: its id, its FileAs text and the number of properties it holds.
  struct Case {
    CEOID id;
    WideString fileAs;
    std::size_t values;
  };
  std::vector<Case> cases;
  // Puts FileAs in last, after whatever the caller gave. As values come back in stored order,
  // Values().back() is FileAs for records of every size.
  const auto add = [&](Values values, const WideString& fileAs, std::size_t count) {
    cases.push_back({contacts.Add(values.Text(PropertyId::FileAs, fileAs)), fileAs, count});
  };
  add(Values(), u"small", 1);
  add(Values().Blob(PropertyId::Notes, notes).Text(PropertyId::Company, longName), u"large", 3);
  add(Values(), u"after the large", 1);
  // The empty FileAs would show text left over from an earlier read if the value pointed at stale
  // bytes.
  add(Values().Text(PropertyId::Company, u"co"), u"", 2);
  // The text takes 12000 bytes against about 11000 for the large record's text and blob together,
  // so the buffer kept from that one may have to grow.
  add(Values().Text(PropertyId::Company, longName + longName), u"larger still", 2);

  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Contacts, 0, true, &id);
  ASSERT_TRUE(database.IsOpen());
  CurrentRecord record;
  // Kept only to compare addresses; the record goes on owning the buffer.
  const BYTE* afterLarge = nullptr;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    ASSERT_TRUE(ReadCurrentRecordInto(database.get(), record));
    ASSERT_TRUE(record);
    EXPECT_EQ(record.id, cases[i].id);
    ASSERT_EQ(record.Values().size(), cases[i].values);
    const CEPROPVAL& fileAs = record.Values().back();
    EXPECT_EQ(fileAs.propid, PropertyId::FileAs);
    EXPECT_EQ(WideView(fileAs.val.lpwstr), cases[i].fileAs);
    // The buffer is a local-heap block, which may be larger than the record just read but never
    // smaller.
    EXPECT_GE(LocalSize(record.buffer.get()), record.size);
    if (i == 1) {
      EXPECT_EQ(record.Values()[0].val.blob.dwCount, notes.size());
      EXPECT_EQ(std::vector<BYTE>(record.Values()[0].val.blob.lpb, record.Values()[0].val.blob.lpb + notes.size()), notes);
      EXPECT_EQ(WideView(record.Values()[1].val.lpwstr), longName);
      afterLarge = record.buffer.get();
    }
    // The records after the large one up to a larger one fit the buffer it was read into.
    if (i == 2 || i == 3) {
      // The same address means the smaller reads did not replace the buffer. Record 4 is left out
      // because growing may move it.
      EXPECT_EQ(record.buffer.get(), afterLarge);
    }
    if (i == 4) {
      EXPECT_EQ(WideView(record.Values()[0].val.lpwstr), longName + longName);
    }
  }

  // Past the last record the read fails: nothing to walk, the buffer kept for a next read.
  EXPECT_FALSE(ReadCurrentRecordInto(database.get(), record));
  EXPECT_FALSE(record);
  EXPECT_TRUE(record.Values().empty());
  // A failed read leaves a buffer behind, so whether a record is valid must be told from the
  // record itself, not from its buffer pointer.
  EXPECT_NE(record.buffer, nullptr);
  // After a failed read the same record reads on as before.
  ASSERT_TRUE(SeekRecord(database.get(), cases[0].id));
  // Auto-advance had run past the end, so the seek to record 0 is what gives this read something
  // to return.
  ASSERT_TRUE(ReadCurrentRecordInto(database.get(), record));
  EXPECT_EQ(WideView(record.Values().back().val.lpwstr), u"small");
  // The record holds a good read on entry, so the first pass shows that a refused handle clears it
  // too.
  for (HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    EXPECT_FALSE(ReadCurrentRecordInto(missing, record));
    EXPECT_FALSE(record);
  }
}

// Properties come back at the indexes they were added at. Other tests here rely on this when they
// pick a value by position.
TEST(RecordStore, ReadCurrentRecordKeepsTheStoredOrder) {
  quorix::testing::TempDevice device;
  TestDatabase contacts(u"Contacts Database");
  const CEOID record = contacts.Add(Values()
                                        .Text(PropertyId::MobileTelephone, u"555")
                                        .Text(PropertyId::Email1, u"a@b.example")
                                        .Text(PropertyId::FileAs, u"Ann"));
  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Contacts, 0, false, &id);
  ASSERT_TRUE(SeekRecord(database.get(), record));
  CurrentRecord read = ReadCurrentRecord(database.get());
  ASSERT_EQ(read.count, 3);
  EXPECT_EQ(read.Values()[0].propid, PropertyId::MobileTelephone);
  EXPECT_EQ(read.Values()[1].propid, PropertyId::Email1);
  EXPECT_EQ(read.Values()[2].propid, PropertyId::FileAs);
  EXPECT_EQ(WideView(read.Values()[2].val.lpwstr), u"Ann");
}

// ---- RecordReader ------------------------------------------------------------

class RecordReaderTest : public ::testing::Test {
 protected:
  // Members are built in order of declaration and destroyed in reverse, so the device is there
  // before the database is made and outlasts it.
  quorix::testing::TempDevice device_;
  TestDatabase appointments_{u"Appointments Database"};
};

// Both properties hold the same 16 bits, 0xFFFF, and both are asked for as Integer. Only the type
// within the property id decides whether the LONG becomes -1 or 65535.
TEST_F(RecordReaderTest, WidensSixteenBitValuesByTheirSignedness) {
  constexpr CEPROPID signedId = MakePropertyId(0x5001, CEVT_I2);
  constexpr CEPROPID unsignedId = MakePropertyId(0x5002, CEVT_UI2);
  const CEOID record = appointments_.Add(Values().Short(signedId, -1).UShort(unsignedId, 0xFFFF));

  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Appointments, 0, false, &id);
  // Starting from 7, which is neither expected result, shows up a value that was never written.
  LONG asSigned = 7, asUnsigned = 7;
  const PropertyRequest requests[] = {PropertyRequest::Integer(signedId, asSigned),
                                      PropertyRequest::Integer(unsignedId, asUnsigned)};
  RecordReader reader(database.get());
  // The reader is given the record's id, so the caller does not seek first.
  ASSERT_TRUE(reader.ReadProperties(record, requests));
  EXPECT_EQ(asSigned, -1);
  EXPECT_EQ(asUnsigned, 65535);
}

TEST_F(RecordReaderTest, ConvertsEachTypeAndSkipsPropertiesTheRecordLacks) {
  const FILETIME start = records_test::MakeFileTime(2024, 1, 15, 9, 30);
  const std::vector<BYTE> pattern = {1, 2, 3, 4, 5};
  const CEOID record = appointments_.Add(Values()
                                             .Text(PropertyId::Subject, u"Dentist appointment")
                                             .Time(PropertyId::AppointmentStart, start)
                                             .Long(PropertyId::AllDayEvent, 1)
                                             .Blob(PropertyId::Recurrence, pattern)
                                             .Blob(PropertyId::AppointmentTimeZone, {9, 9, 9, 9}));
  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Appointments, 0, false, &id);

  WCHAR subject[8];
  // The fill leaves no zero in the array, so the one that ends the text below must have been
  // written by the reader.
  std::fill(std::begin(subject), std::end(subject), u'#');
  FILETIME read{};
  LONG allDay = 0;
  CEBLOB recurrence{0, nullptr};
  CEBLOB zone{0, nullptr};
  LONG absent = 42;  // the record has no location: the store reports it not found
  WCHAR location[4] = u"old";
  const PropertyRequest requests[] = {
      PropertyRequest::Text(PropertyId::Subject, subject),
      PropertyRequest::FileTime(PropertyId::AppointmentStart, read),
      PropertyRequest::Integer(PropertyId::AllDayEvent, allDay),
      PropertyRequest::Blob(PropertyId::Recurrence, recurrence, false),
      PropertyRequest::Blob(PropertyId::AppointmentTimeZone, zone, true),
      PropertyRequest::Integer(PropertyId::Recurring, absent),
      PropertyRequest::Text(PropertyId::Location, location),
  };
  RecordReader reader(database.get());
  // The read succeeds although the record lacks two of the requested properties; their targets
  // keep what they held before.
  ASSERT_TRUE(reader.ReadProperties(record, requests));

  EXPECT_EQ(WideStringView(subject), u"Dentist");  // cut to 7 units and the zero
  EXPECT_EQ(read.dwLowDateTime, start.dwLowDateTime);
  EXPECT_EQ(read.dwHighDateTime, start.dwHighDateTime);
  EXPECT_EQ(allDay, 1);
  ASSERT_EQ(recurrence.dwCount, pattern.size());
  ASSERT_NE(recurrence.lpb, nullptr);
  EXPECT_EQ(std::vector<BYTE>(recurrence.lpb, recurrence.lpb + recurrence.dwCount), pattern);
  // The caller owns this copy and must free it. LocalFree returns null on success.
  EXPECT_EQ(LocalFree(recurrence.lpb), nullptr);  // a private local-heap copy
  EXPECT_EQ(zone.dwCount, 4u);
  EXPECT_EQ(zone.lpb, nullptr);  // size only
  EXPECT_EQ(absent, 42);
  EXPECT_EQ(WideStringView(location), u"old");
}

TEST_F(RecordReaderTest, ReusesItsBufferAcrossReadsOfDifferentSizes) {
  const CEOID big = appointments_.Add(Values().Text(PropertyId::Subject, WideString(3000, u'x')));
  const CEOID small = appointments_.Add(Values().Text(PropertyId::Subject, u"tiny"));
  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Appointments, 0, false, &id);
  RecordReader reader(database.get());
  // 4000 units leave room for the longest subject, so a short result could not come from the
  // target cutting it.
  std::vector<WCHAR> subject(4000);
  const PropertyRequest request[] = {PropertyRequest::Text(PropertyId::Subject, subject)};
  // The order makes the buffer serve a larger record after a smaller one and the reverse, twice
  // over. A leftover of the 3000 units would show as a length other than 4.
  for (CEOID record : {small, big, small, big}) {
    ASSERT_TRUE(reader.ReadProperties(record, request));
    EXPECT_EQ(WideView(subject.data()).size(), record == big ? 3000u : 4u);
  }
}

TEST_F(RecordReaderTest, AGoneRecordFailsWithTheStoreError) {
  const CEOID record = appointments_.Add(Values().Long(PropertyId::AllDayEvent, 1));
  appointments_.Delete(record);
  CEOID id = 0;
  DatabaseHandle database = OpenDatabase(DatabaseKind::Appointments, 0, false, &id);
  LONG allDay = 5;
  const PropertyRequest request[] = {PropertyRequest::Integer(PropertyId::AllDayEvent, allDay)};
  RecordReader reader(database.get());
  EXPECT_FALSE(reader.ReadProperties(record, request));
  // The error is asked of the reader itself, not of GetLastError.
  EXPECT_NE(reader.LastError(), ERROR_SUCCESS);
  // A failed read leaves the caller's variable as it was, so the return value must be checked
  // before the variable is used.
  EXPECT_EQ(allDay, 5);
}

}  // namespace
