// quorix-search on devices with faults: a store that is missing, empty, cut
// short, overwritten or unreadable is an error that names the file and the
// cause (exit 2) and is left as it was; records of a damaged page are stepped
// over and counted (exit 3) while the others are found; a device its user
// cannot write is searched as any other and stays unchanged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "fault_device.h"

namespace {

namespace fs = std::filesystem;
using namespace store_faults;

constexpr int kContacts = 1500;

// A folder's files without the log's side files, which SQLite makes beside a
// store it opens where the folder allows.
std::map<std::string, std::string> WithoutSideFiles(std::map<std::string, std::string> contents) {
  std::erase_if(contents, [](const auto& entry) { return entry.first.ends_with("-wal") || entry.first.ends_with("-shm"); });
  return contents;
}

int Lines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

class SearchFaults : public FaultDeviceTest {
 protected:
  SearchFaults() : FaultDeviceTest(kContacts) {}

  ProgramRun Search(const RunOptions& options = {}) {
    return RunProgram(QUORIX_SEARCH_TOOL, {"--device", device_.path().string(), "--scope", "contacts", kContactWord},
                      work_ / "search", options);
  }

  // Takes the log's side files of both stores off the device, as on a copy of
  // it or on a read-only medium.
  void RemoveSideFiles() {
    for (const char* name : {"objectstore.db-wal", "objectstore.db-shm", "registry.db-wal", "registry.db-shm"})
      fs::remove(device_.path() / name);
  }

};

TEST_F(SearchFaults, AStoreThatCannotBeReadIsAnErrorNamingTheFileAndTheCause) {
  struct Damage {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* cause;
  };
  const Damage damages[] = {
      {"missing", [](const fs::path& file) { fs::remove(file); }, "does not exist"},
      {"emptied", [](const fs::path& file) { fs::resize_file(file, 0); }, "is empty"},
      {"cut to 100 bytes", [](const fs::path& file) { fs::resize_file(file, 100); }, "is cut short: 100 of the "},
      {"cut to half", [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, "is cut short: "},
      {"header overwritten",
       [](const fs::path& file) {
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.write("not a store, not SQLite at all.", 32);
       },
       "is not a SQLite database"},
      {"first page overwritten",
       [](const fs::path& file) {
         std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
         out.seekp(100);
         out << std::string(3996, '\xAB');
       },
       "is damaged (database disk image is malformed)"},
  };
  const fs::path pristine = work_ / "pristine";
  fs::create_directories(work_);
  fs::copy(device_.path(), pristine, fs::copy_options::recursive);
  for (const char* name : {"objectstore.db", "registry.db"}) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(name) + " " + damage.what);
      fs::remove_all(device_.path());
      fs::copy(pristine, device_.path(), fs::copy_options::recursive);
      const fs::path file = device_.path() / name;
      damage.make(file);
      const auto before = WithoutSideFiles(FolderContents(device_.path()));

      const ProgramRun run = Search();
      EXPECT_EQ(run.status, 2) << run.err;
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(file.string() + ": the file " + damage.cause), std::string::npos) << run.err;
      // Nothing made, nothing written over: the device is as it was.
      EXPECT_EQ(fs::exists(file), damage.cause != std::string("does not exist"));
      EXPECT_TRUE(WithoutSideFiles(FolderContents(device_.path())) == before);
    }
  }
}

TEST_F(SearchFaults, AStoreItsUserCannotReadIsAnErrorNamingTheFile) {
  const fs::path file = device_.path() / "objectstore.db";
  MakeUnreadableForPrograms(device_.path(), file);
  const ProgramRun run = Search(RunOptions{.asOtherUser = true, .environment = {}, .readOnlyMount = {}});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_NE(run.err.find(file.string() + ": the file cannot be read: Permission denied"), std::string::npos) << run.err;
}

TEST_F(SearchFaults, RecordsOfADamagedPageAreSteppedOverCountedAndTheOthersFound) {
  const fs::path store = device_.path() / "objectstore.db";
  const RecordsPage page = MiddleRecordsPage(store);
  ASSERT_GT(page.records, 0);
  ZeroPage(store, page.number);

  const ProgramRun run = Search();
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(Lines(run.out), kContacts - page.records);
  EXPECT_NE(run.err.find(std::to_string(page.records) + " records could not be read"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(store.string() + " is damaged"), std::string::npos) << run.err;
}

TEST_F(SearchFaults, ADeviceItsUserCannotWriteIsSearchedAndLeftUnchanged) {
  // With the log's side files, and without them (a copy of a device, a device
  // on a read-only medium): the folder cannot take new ones.
  for (const bool sideFiles : {true, false}) {
    SCOPED_TRACE(sideFiles ? "with the log's side files" : "without side files");
    if (!sideFiles) RemoveSideFiles();
    const fs::path runtime = work_ / (sideFiles ? "runtime-a" : "runtime-b");
    MakeReadOnlyForPrograms(device_.path(), runtime);
    const auto before = FolderContents(device_.path());

    const ProgramRun run = Search(RunOptions{.asOtherUser = true, .environment = {"XDG_RUNTIME_DIR=" + runtime.string()}, .readOnlyMount = {}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), kContacts);
    EXPECT_TRUE(FolderContents(device_.path()) == before) << "the device was written";
    // The engine's locks went to the user's runtime folder, kept to the user.
    struct stat status {};
    ASSERT_EQ(::stat((runtime / "quorix").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    int folders = 0;
    for (const auto& entry : fs::directory_iterator(runtime / "quorix")) {
      ++folders;
      ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 0777, 0700u);
      EXPECT_FALSE(fs::is_empty(entry.path())) << "no lock file in " << entry.path();
    }
    EXPECT_EQ(folders, 1);
    fs::permissions(device_.path(), fs::perms::owner_all, fs::perm_options::add);
  }
}

// A real read-only medium, where the writes SQLite tries fail as a read-only
// file system rather than for want of permission: the device on a read-only
// bind mount, searched by its own user.
TEST_F(SearchFaults, ADeviceOnAReadOnlyMountIsSearchedAndLeftUnchanged) {
  if (!CanMountReadOnly(device_.path(), work_ / "probe")) {
    GTEST_SKIP() << "no read-only bind mount can be made here; a device its user cannot write is tested above";
  }
  for (const bool sideFiles : {true, false}) {
    SCOPED_TRACE(sideFiles ? "with the log's side files" : "without side files");
    if (!sideFiles) RemoveSideFiles();
    const fs::path runtime = work_ / (sideFiles ? "mount-runtime-a" : "mount-runtime-b");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const auto before = FolderContents(device_.path());

    const ProgramRun run =
        Search(RunOptions{.asOtherUser = false, .environment = {"XDG_RUNTIME_DIR=" + runtime.string()}, .readOnlyMount = device_.path()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out), kContacts);
    EXPECT_TRUE(FolderContents(device_.path()) == before) << "the device was written";
    EXPECT_FALSE(fs::is_empty(runtime)) << "the engine's locks were not moved to the runtime folder";
  }
}

}  // namespace
