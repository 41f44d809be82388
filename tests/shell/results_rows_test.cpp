// A find that brings thousands of rows, in the find tool on the headless
// screen: every hit of every kind is in the list exactly once, each kind's rows
// in store order with the texts their records give, the label of a kind kept
// once for all its rows, and the rows keep no text of their own in the list
// view (the list draws them from their results).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "find/records/find_result.h"
#include "find/records/property_ids.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/object_store.h"
#include "running_find_app.h"
#include "test_store.h"

using quorix::testing::RunningFindApp;
using records_test::TestDatabase;
using records_test::Values;

namespace {

constexpr int kContacts = 3000;
constexpr int kTasks = 2000;

// One row as the test compares it.
struct Row {
  CEOID record;
  WideString description;
  WideString detail;
  bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
  return out << "(" << row.record << ", '" << WideToUtf8(row.description) << "', '" << WideToUtf8(row.detail) << "')";
}

// The hits the device holds, per kind, in store order.
std::map<ItemKind, std::vector<Row>> expected;

class ResultsRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunningFindApp::MakeDevice();
    {
      quorix::ObjectStoreBatch batch;
      ASSERT_TRUE(batch.ok());
      TestDatabase contacts(u"Contacts Database");
      // Two contacts in three work in an orchard; the rest match nothing.
      for (int i = 0; i < kContacts; ++i) {
        const WideString name = Utf8ToWide("Holm " + std::to_string(i) + ", Ann");
        const WideString phone = Utf8ToWide("555-" + std::to_string(10000 + i));
        const char16_t* company = i % 3 == 2 ? u"Hill Mill" : u"Orchard Farm";
        const CEOID id = contacts.Add(Values()
                                          .Text(PropertyId::FileAs, name)
                                          .Text(PropertyId::Company, company)
                                          .Text(PropertyId::BusinessTelephone, phone));
        if (i % 3 != 2) expected[ItemKind::Contact].push_back({id, name, phone});
      }
      TestDatabase tasks(u"Tasks Database");
      for (int i = 0; i < kTasks; ++i) {
        const WideString subject = Utf8ToWide((i % 2 ? "Order seeds " : "Sow beans ") + std::to_string(i));
        const CEOID id = tasks.Add(Values().Text(PropertyId::Subject, subject));
        if (i % 2) expected[ItemKind::Task].push_back({id, subject, u""});
      }
      ASSERT_TRUE(batch.Commit());
    }
    RunningFindApp::Start();
  }

  static void TearDownTestSuite() { RunningFindApp::Stop(); }

  void SetUp() override {
    ASSERT_TRUE(RunningFindApp::Started());
    list_ = GetDlgItem(MainFindDialog(), IDC_FIND_RESULTS);
    ASSERT_NE(list_, nullptr);
  }

  static void Find(const char16_t* text) { quorix::testing::FindInDialog(MainFindDialog(), text); }

  HWND list_ = nullptr;
};

TEST_F(ResultsRows, EveryHitOfAWideFindIsListedOnceInStoreOrderPerKind) {
  Find(u"or");
  const int count = ListView_GetItemCount(list_);
  ASSERT_EQ(static_cast<std::size_t>(count), expected[ItemKind::Contact].size() + expected[ItemKind::Task].size());

  std::map<ItemKind, std::vector<Row>> listed;
  std::map<ItemKind, const FindResult*> firstOfKind;
  for (int index = 0; index < count; ++index) {
    const FindResult* result = RowResult(list_, index);
    ASSERT_NE(result, nullptr) << "row " << index;
    ASSERT_TRUE(result->kind == ItemKind::Contact || result->kind == ItemKind::Task) << "row " << index;
    listed[result->kind].push_back({result->RecordId(), result->description, result->detail});

    // One label per kind, kept once for all of its rows.
    const FindResult*& first = firstOfKind[result->kind];
    if (!first) first = result;
    EXPECT_EQ(result->label, first->label) << "row " << index;
    EXPECT_TRUE(result->label.SharesWith(first->label)) << "row " << index;
  }
  EXPECT_EQ(listed[ItemKind::Contact], expected[ItemKind::Contact]);
  EXPECT_EQ(listed[ItemKind::Task], expected[ItemKind::Task]);
  ASSERT_EQ(firstOfKind.size(), 2u);
  EXPECT_FALSE(firstOfKind[ItemKind::Contact]->label.empty());
  EXPECT_NE(firstOfKind[ItemKind::Contact]->label, firstOfKind[ItemKind::Task]->label);

  // The list view keeps no text of its own for the rows.
  for (int index : {0, count / 2, count - 1}) {
    WCHAR text[32] = {u'#'};
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = 32;
    ASSERT_TRUE(ListView_GetItem(list_, &item));
    EXPECT_EQ(WideView(text), u"") << "row " << index;
  }

  // A narrower find after it lists its own hits only.
  Find(u"order seeds 1");
  std::vector<WideString> narrowed;
  for (int index = 0; index < ListView_GetItemCount(list_); ++index) narrowed.push_back(RowResult(list_, index)->description);
  std::vector<WideString> wanted;
  for (const Row& row : expected[ItemKind::Task])
    if (row.description.starts_with(u"Order seeds 1")) wanted.push_back(row.description);
  EXPECT_EQ(narrowed, wanted);
}

}  // namespace
