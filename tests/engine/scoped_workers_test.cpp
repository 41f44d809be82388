// The engine of a client whose scope is fixed (ScopedWorkerTable): inside the
// scope it finds exactly what the standard workers find, in the same order;
// outside it the idle workers still answer every request, with no hits, so a
// find that reaches them anyway completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/idle_worker.h"
#include "find/engine/search_cancelled.h"
#include "find/engine/search_coordinator.h"
#include "find/engine/worker_table.h"
#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "temp_device.h"
#include "test_store.h"

namespace engine_test {
namespace {

using records_test::TestDatabase;
using records_test::Values;

// A device where every kind holds an item that "shop" finds.
class ScopedWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSearchCancelled(false);
    const std::filesystem::path notes = device_.fs() / "My Documents" / "Lists";
    std::filesystem::create_directories(notes);
    std::ofstream(notes / "Shopping.pwi", std::ios::binary) << "milk, eggs, bread";
    std::ofstream(notes / "Garden.pwi", std::ios::binary) << "shop for seeds";
    TestDatabase contacts(ContactsDatabaseName);
    contacts.Add(Values().Text(PropertyId::FileAs, u"Shopkeeper, Ann"));
    contacts.Add(Values().Text(PropertyId::FileAs, u"Baker, Bo"));
    TestDatabase tasks(TasksDatabaseName);
    tasks.Add(Values().Text(PropertyId::Subject, u"Workshop booking"));
    TestDatabase appointments(AppointmentsDatabaseName);
    appointments.Add(Values()
                         .Text(PropertyId::Subject, u"Shop opening")
                         .Time(PropertyId::AppointmentStart, records_test::MakeFileTime(2004, 3, 1, 10)));
  }

  // The results of one find with the table: each kind's rows in arrival order
  // (the kinds' groups come in the order the workers take the display mutex).
  static std::map<WideString, std::vector<WideString>> Find(const WorkerTable& table, SearchScope findScope) {
    EventLog log;
    SearchCoordinator engine;
    EngineSetup setup;
    setup.dialog = std::make_unique<RecordingDialog>(log);
    setup.workers = table;
    setup.loadString = [](UINT id) { return Utf8ToWide("label " + std::to_string(id)); };
    EXPECT_TRUE(engine.Start(std::move(setup)));
    engine.SetScope(findScope);
    engine.Find(u"shop");
    EXPECT_TRUE(log.WaitFor(EventKind::Dialog, -1, WM_FIND_COMPLETE));
    engine.Shutdown();
    std::map<WideString, std::vector<WideString>> rows;
    for (const EngineEvent& result : Results(log.Events())) rows[result.label].push_back(result.text);
    return rows;
  }

  quorix::testing::TempDevice device_;
};

TEST_F(ScopedWorkersTest, KindsInsideTheScopeAreFoundAsByTheStandardWorkers) {
  const SearchScope scopes[] = {SearchScopeNotes, SearchScopeContacts, SearchScopeContacts | SearchScopeTasks,
                                SearchScopeNotes | SearchScopeAppointments, SearchScopeAll};
  for (SearchScope scope : scopes) {
    SCOPED_TRACE(scope);
    const auto standard = Find(StandardWorkerTable(), scope);
    const auto scoped = Find(ScopedWorkerTable(scope), scope);
    EXPECT_FALSE(standard.empty());
    EXPECT_EQ(scoped, standard);
  }
}

TEST_F(ScopedWorkersTest, OnlyTheWorkersOutsideTheScopeAreIdle) {
  const WorkerTable table = ScopedWorkerTable(SearchScopeContacts | SearchScopeTasks);
  const WorkerTable& standard = StandardWorkerTable();
  EXPECT_EQ(table[0].procedure, &IdleWorkerThread);
  EXPECT_EQ(table[1].procedure, &IdleWorkerThread);
  for (int index : {2, 3}) EXPECT_EQ(table[index].procedure, standard[index].procedure);
  for (int index = 0; index < WorkerCount; ++index) {
    EXPECT_EQ(table[index].labelId, standard[index].labelId);
    EXPECT_EQ(table[index].postHits, standard[index].postHits);
  }
}

TEST_F(ScopedWorkersTest, AFindThatReachesIdleWorkersCompletesWithTheirKindsEmpty) {
  // Started for contacts alone, then asked for everything: only the contact is listed.
  const auto rows = Find(ScopedWorkerTable(SearchScopeContacts), SearchScopeAll);
  EXPECT_EQ(rows, Find(StandardWorkerTable(), SearchScopeContacts));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.begin()->second, std::vector<WideString>{u"Shopkeeper, Ann"});
}

}  // namespace
}  // namespace engine_test
