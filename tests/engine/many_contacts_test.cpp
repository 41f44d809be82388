// The real coordinator and workers over a contacts database at the store's
// limit of 65,535 records: typing narrows the hits (a full scan, then re-tests
// of every cached hit by its id, some of which must drop out), and the find
// lists every remaining hit exactly once, in store order, as one group.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "test_store.h"
#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/records/property_ids.h"
#include "platform/object_store.h"
#include "temp_device.h"

namespace engine_test {
namespace {

using records_test::TestDatabase;
using records_test::Values;

constexpr int kContacts = 65535;

struct Hit {
  CEOID record;
  WideString description;
  bool operator==(const Hit&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Hit& hit) {
  return out << "(" << hit.record << ", '" << WideToUtf8(hit.description) << "')";
}

// Index of the first place where the hits differ from the expected ones, for a
// failure message that stays short at this size.
std::string FirstDifference(const std::vector<Hit>& arrived, const std::vector<Hit>& expected) {
  std::size_t i = 0;
  while (i < arrived.size() && i < expected.size() && arrived[i] == expected[i]) ++i;
  std::ostringstream out;
  out << arrived.size() << " hits arrived, " << expected.size() << " expected; first difference at " << i;
  if (i < arrived.size()) out << ": arrived " << arrived[i];
  if (i < expected.size()) out << ", expected " << expected[i];
  return out.str();
}

TEST(ManyContactsTest, EveryHitOfAFullContactsDatabaseArrivesOnceInStoreOrder) {
  quorix::testing::TempDevice device;
  records_test::ScopedSearchOptions options{SearchTypeFieldsOnly, 0};
  SetSearchCancelled(false);

  // One contact in three works at Lakeside and stays a hit to the end; one in
  // three works at Lake Farm, a hit while the text is "lak" or "lake" that the
  // last re-test must drop; the rest match nothing.
  std::vector<Hit> expected;
  {
    quorix::ObjectStoreBatch batch;
    ASSERT_TRUE(batch.ok());
    TestDatabase contacts(u"Contacts Database");
    for (int i = 0; i < kContacts; ++i) {
      const WideString name = Utf8ToWide("Contact " + std::to_string(i));
      const char16_t* company = i % 3 == 0 ? u"Lakeside Mill" : i % 3 == 1 ? u"Lake Farm" : u"Hill Works";
      const CEOID id = contacts.Add(Values().Text(PropertyId::FileAs, name).Text(PropertyId::Company, company));
      if (i % 3 == 0) expected.push_back({id, name});
    }
    ASSERT_TRUE(batch.Commit());
  }

  EventLog log;
  SearchCoordinator engine;
  EngineSetup setup;
  setup.dialog = std::make_unique<RecordingDialog>(log);
  ASSERT_TRUE(engine.Start(std::move(setup)));
  engine.SetScope(SearchScopeContacts);
  engine.Prepare(u"lak");
  engine.Prepare(u"lake");
  engine.Find(u"Lakes");
  ASSERT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));
  engine.Shutdown();

  const std::vector<EngineEvent> events = log.Events();
  std::vector<Hit> arrived;
  for (const EngineEvent& result : Results(events)) {
    EXPECT_EQ(result.itemKind, static_cast<int>(ItemKind::Contact));
    arrived.push_back({result.record, result.text});
  }
  EXPECT_TRUE(arrived == expected) << FirstDifference(arrived, expected);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().message, WM_FIND_COMPLETE) << "a result arrived after the find was complete";
}

}  // namespace
}  // namespace engine_test
