// The description, detail line and date of contact and task results, taken from
// their records in stored order.
#include "find/records/contact_task_result.h"

#include <gtest/gtest.h>

#include "find/dates/calendar.h"
#include "find/records/property_ids.h"
#include "platform/registry.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

using records_test::MakeFileTime;
using records_test::TestDatabase;
using records_test::Values;

// The user's short date format, set to a known picture for the test's device.
void SetShortDateFormat(WideStringView picture) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // An ASSERT leaves only this function, not the test that called it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, 0, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  // The copy guarantees a terminating zero, which a view need not have. The size passed below
  // includes it: "yyyy-MM-dd" is 10 units, so 11 * 2 = 22 bytes.
  const WideString value(picture);
  EXPECT_EQ(RegSetValueExW(key, u"sShortDate", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// Contact and Task each store one record and build its result through a newly opened handle. The
// order of the members matters: the device comes before the databases, and the stop flag before
// the context that holds its address.
class ContactTaskResultTest : public ::testing::Test {
 protected:
  struct Built {
    bool shown = false;
    FindResult result;
  };
  Built Build(LPCWSTR name, CEOID record) {
    CEOID id = 0;
    DatabaseHandle database = OpenDatabaseByName(name, 0, true, &id);
    // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded
    // and the build still runs.
    EXPECT_TRUE(database.IsOpen());
    Built built;
    built.shown = BuildContactOrTaskResult(context_, database.get(), id, record, built.result);
    return built;
  }
  // The setters chained on a temporary return a reference to it, which binds to this parameter;
  // the temporary lives until the whole call is over.
  Built Contact(Values& values) { return Build(u"Contacts Database", contacts_.Add(values)); }
  Built Task(Values& values) { return Build(u"Tasks Database", tasks_.Add(values)); }

  quorix::testing::TempDevice device_;
  TestDatabase contacts_{u"Contacts Database"};
  TestDatabase tasks_{u"Tasks Database"};
  std::atomic<int> cancelled_{0};
  RecordSearchContext context_{nullptr, &cancelled_};
};

// Once a contact has both a name and a detail, later details are not taken, so the mobile number
// does not replace the home number.
TEST_F(ContactTaskResultTest, AContactShowsItsFileAsNameAndTheFirstDetailAfterIt) {
  Built built = Contact(Values()
                            .Text(PropertyId::FileAs, u"Lake, Ann")
                            .Text(PropertyId::HomeTelephone, u"555-0100")
                            .Text(PropertyId::MobileTelephone, u"555-0199"));
  EXPECT_TRUE(built.shown);
  EXPECT_EQ(built.result.description, u"Lake, Ann");
  EXPECT_EQ(built.result.detail, u"555-0100");
  // A contact has no date and gets this marker, unlike a task without a start date, which gets
  // 0.0. The number is checked too, so that a changed constant is noticed.
  EXPECT_EQ(built.result.date, NoDateVariantTime);
  EXPECT_EQ(built.result.date, 949998.0);
}

// Until the name is seen, each detail replaces the one before: first the mobile number, then the
// e-mail address. The name then completes the pair, and the fax number comes too late.
TEST_F(ContactTaskResultTest, DetailsBeforeTheFileAsNameLeaveTheLastOfThem) {
  Built built = Contact(Values()
                            .Text(PropertyId::MobileTelephone, u"555-0199")
                            .Text(PropertyId::Email1, u"ann@lake.example")
                            .Text(PropertyId::FileAs, u"Lake, Ann")
                            .Text(PropertyId::BusinessFax, u"555-0111"));
  EXPECT_TRUE(built.shown);
  EXPECT_EQ(built.result.detail, u"ann@lake.example");
}

TEST_F(ContactTaskResultTest, EachDetailPropertyCanBeTheDetailLine) {
  const CEPROPID details[] = {
      PropertyId::BusinessTelephone, PropertyId::HomeTelephone,     PropertyId::MobileTelephone,
      PropertyId::CarTelephone,      PropertyId::BusinessFax,       PropertyId::SecondHomeTelephone,
      PropertyId::ContactDetail4007, PropertyId::ContactDetail4009, PropertyId::Email1};
  for (CEPROPID id : details) {
    Built built = Contact(Values().Text(PropertyId::FileAs, u"Ann").Text(id, u"shown"));
    EXPECT_EQ(built.result.detail, u"shown") << std::hex << id;
  }
  // These are stored before the name, where a detail property would be taken. The contact is still
  // shown, as a result needs a description but no detail.
  const CEPROPID neverShown[] = {PropertyId::RadioTelephone, PropertyId::HomeFax, PropertyId::Email2,
                                 PropertyId::Company};
  for (CEPROPID id : neverShown) {
    Built built = Contact(Values().Text(id, u"searched only").Text(PropertyId::FileAs, u"Ann"));
    EXPECT_TRUE(built.shown);
    EXPECT_EQ(built.result.detail, u"") << std::hex << id;
  }
}

// The description comes from the file-as name of a contact and the subject of a task; neither a
// telephone number nor a start date stands in for it.
TEST_F(ContactTaskResultTest, ResultsWithoutADescriptionAreNotShown) {
  Built contact = Contact(Values().Text(PropertyId::HomeTelephone, u"555-0100"));
  EXPECT_FALSE(contact.shown);
  Built task = Task(Values().Time(PropertyId::TaskStartDate, MakeFileTime(2024, 3, 1)));
  EXPECT_FALSE(task.shown);
}

TEST_F(ContactTaskResultTest, ATaskShowsItsStartDateAsStoredAndItsDueDateAsAShortDate) {
  // The format must be set before the build, which turns the due date into text. The late hours in
  // the record make a zone shift visible: two hours added to 22:00 would give 2024-04-16.
  SetShortDateFormat(u"yyyy-MM-dd");
  Built built = Task(Values()
                         .Text(PropertyId::Subject, u"File taxes")
                         .Time(PropertyId::TaskStartDate, MakeFileTime(2024, 3, 1, 23, 30))
                         .Time(PropertyId::TaskDueDate, MakeFileTime(2024, 4, 15, 22, 0)));
  EXPECT_TRUE(built.shown);
  EXPECT_EQ(built.result.description, u"File taxes");
  // 2024-03-01 is day 45352 after 1899-12-30; 23:30 is 47/48 of a day. No zone shift.
  EXPECT_DOUBLE_EQ(built.result.date, 45352.0 + 23.5 / 24.0);
  EXPECT_EQ(built.result.detail, u"2024-04-15");
}

TEST_F(ContactTaskResultTest, ADueDateOutsideTheShownYearsLeavesTheDetailEmpty) {
  // Such a due date costs only the detail line; the task is still shown with its description.
  for (WORD year : {WORD(1850), WORD(1899), WORD(3000)}) {
    Built built =
        Task(Values().Text(PropertyId::Subject, u"Old").Time(PropertyId::TaskDueDate, MakeFileTime(year, 6, 1)));
    EXPECT_TRUE(built.shown) << year;
    EXPECT_EQ(built.result.description, u"Old");
    EXPECT_EQ(built.result.detail, u"") << year;
    // The due date never takes the place of a missing start date.
    EXPECT_EQ(built.result.date, 0.0);  // no start date
  }
}

TEST_F(ContactTaskResultTest, ATaskWalkEndsOnceSubjectStartAndDueAreSeen) {
  SetShortDateFormat(u"yyyy-MM-dd");
  // The contact detail after the three is never reached; before them it is
  // replaced by the due date.
  Built built = Task(Values()
                         .Text(PropertyId::HomeTelephone, u"before")
                         .Time(PropertyId::TaskDueDate, MakeFileTime(2024, 4, 15))
                         .Time(PropertyId::TaskStartDate, MakeFileTime(2024, 3, 1))
                         .Text(PropertyId::Subject, u"File taxes")
                         .Text(PropertyId::MobileTelephone, u"after"));
  // The due date replaces "before", the start date follows, and the subject completes the three,
  // so the walk ends ahead of "after".
  EXPECT_EQ(built.result.detail, u"2024-04-15");
  // Without a start date the walk goes to the end and the last detail wins.
  Built unended = Task(Values()
                           .Text(PropertyId::Subject, u"File taxes")
                           .Time(PropertyId::TaskDueDate, MakeFileTime(2024, 4, 15))
                           .Text(PropertyId::MobileTelephone, u"after"));
  // A contact would keep the first detail after its name, but a task with its description set
  // still lets a later telephone number replace the due date.
  EXPECT_EQ(unended.result.detail, u"after");
  EXPECT_EQ(unended.result.date, 0.0);
}

TEST_F(ContactTaskResultTest, AMissingRecordOrDatabaseChangesNothing) {
  const CEOID gone = contacts_.Add(Values().Text(PropertyId::FileAs, u"Gone"));
  // The id was valid until this deletion, so the build meets a record that has gone since it was
  // found.
  contacts_.Delete(gone);
  Built built = Build(u"Contacts Database", gone);
  EXPECT_FALSE(built.shown);
  EXPECT_TRUE(built.result.description.empty());

  FindResult result;
  // A failed open gives INVALID_HANDLE_VALUE and a handle never opened may be null; both must
  // count as no database.
  for (HANDLE missing : {HANDLE(nullptr), INVALID_HANDLE_VALUE}) {
    EXPECT_FALSE(BuildContactOrTaskResult(context_, missing, contacts_.id(), gone, result));
  }
  // An empty database: nothing is looked up.
  Built empty = Build(u"Tasks Database", gone);
  EXPECT_FALSE(empty.shown);
}

TEST_F(ContactTaskResultTest, AStopEndsTheBuildWithoutAResult) {
  // The context points at this flag, so the build finds the stop already set. The record has a
  // name and a detail and would otherwise be shown, so the stop alone explains the missing result.
  cancelled_ = 1;
  Built built = Contact(Values().Text(PropertyId::FileAs, u"Ann").Text(PropertyId::HomeTelephone, u"1"));
  EXPECT_FALSE(built.shown);
}

}  // namespace
