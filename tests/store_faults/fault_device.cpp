// Fault devices and programs run on them (see fault_device.h).
#include "fault_device.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/device_folder.h"
#include "platform/device_stores.h"
#include "platform/kernel.h"
#include "platform/object_store.h"

// Builds device folders for tests, damages them or takes permissions away, and runs programs on
// them. The work that needs another environment, user or mount table happens in a forked child, so
// the test process keeps its own. A test first writes the contacts, then zeroes a page or changes
// modes, then runs a program and reads back its output and status. Modes changed here have to be
// restored before the folder can be removed by a user who is not root.
extern char** environ;

namespace store_faults {
namespace {

constexpr uid_t kNobody = 65534;
constexpr CEPROPID kFileAs = 0x4013001F;  // the contact's file-as name, one of the searched texts

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Root() { return ::geteuid() == 0; }

// The top folder is changed first, and each subfolder before the walk enters it, so a tree that
// had lost its permissions can be opened up again.
void ChmodTree(const std::filesystem::path& folder, mode_t folders, mode_t files) {
  ::chmod(folder.c_str(), folders);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    ::chmod(entry.path().c_str(), entry.is_directory() ? folders : files);
  }
}

bool WriteContacts(int count) {
  std::string problem;
  if (!quorix::CreateDeviceStores(&problem)) return false;
  const CEOID database = CeCreateDatabase(u"Contacts Database", 0, 0, nullptr);
  CEOID opened = database;
  const HANDLE handle = CeOpenDatabase(&opened, nullptr, 0, 0, nullptr);
  if (!database || handle == INVALID_HANDLE_VALUE) return false;
  quorix::ObjectStoreBatch batch;
  for (int i = 0; i < count; ++i) {
    WideString name = Utf8ToWide("Person " + std::to_string(i) + " of the " + kContactWord + " street");
    CEPROPVAL value{};
    value.propid = kFileAs;
    value.val.lpwstr = name.data();
    if (!CeWriteRecordProps(handle, 0, 1, &value)) return false;
  }
  if (!batch.Commit()) return false;
  CloseHandle(handle);
  // The changes go from the log into the file, where the tests damage it.
  sqlite3* store = nullptr;
  // TRUNCATE copies the write-ahead log into the main file and cuts the log to zero bytes, so
  // damage done to objectstore.db is not hidden by newer pages in the log.
  const std::string file = (quorix::DeviceFolder() / "objectstore.db").string();
  const bool checkpointed = sqlite3_open_v2(file.c_str(), &store, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                            sqlite3_exec(store, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(store);
  return checkpointed;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& work, const RunOptions& options) {
  std::filesystem::create_directories(work);
  const std::filesystem::path out = work / "out", err = work / "err";
  // Both string vectors are filled before any pointer into them is taken; a later push_back could
  // move the strings and leave argv or envp dangling.
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argStore) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The given variables first: they win over the test's own of the same name.
  std::vector<std::string> envStore = options.environment;
  for (char** entry = environ; *entry; ++entry) envStore.emplace_back(*entry);
  std::vector<char*> envp;
  for (auto& entry : envStore) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // The status stays -1 when the fork fails or a signal ends the program.
  ProgramRun run;
  const pid_t child = ::fork();
  if (child == 0) {
    // Opened before the mount and the change of user, because the open descriptors stay writable
    // even where the program itself could not create these files.
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 || ::dup2(errFd, 2) < 0) ::_exit(126);
    // In a mount namespace of the child's own, so the mount goes with it.
    if (!options.readOnlyMount.empty()) {
      const char* folder = options.readOnlyMount.c_str();
      // The order matters: private propagation keeps the mounts from reaching the parent's
      // namespace, and the bind comes before the remount because a plain bind ignores the
      // read-only flag.
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
          ::mount(nullptr, folder, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::_exit(kNoReadOnlyMount);
      }
    }
    // The groups go before the user, since after setuid the child no longer has the right to
    // change them. Without root the option changes nothing.
    if (options.asOtherUser && Root() && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (child > 0) {
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  run.out = Slurp(out);
  run.err = Slurp(err);
  return run;
}

bool WriteContactsDevice(const std::filesystem::path& device, int contacts) {
  // The changed QUORIX_DEVICE exists only in the child.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("QUORIX_DEVICE", device.c_str(), 1);
    quorix::ResetDeviceFolderForTesting();
    ::_exit(WriteContacts(contacts) ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

RecordsPage MiddleRecordsPage(const std::filesystem::path& store) {
  std::vector<RecordsPage> pages;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    // Interior and overflow pages are left out; on a leaf of a table, ncell is its number of rows.
    // If the query cannot be prepared, the result is a page with 0 records.
    if (sqlite3_prepare_v2(db, "SELECT pageno, ncell FROM dbstat WHERE name = 'records' AND pagetype = 'leaf' ORDER BY pageno",
                           -1, &query, nullptr) == SQLITE_OK) {
      while (sqlite3_step(query) == SQLITE_ROW) pages.push_back({sqlite3_column_int64(query, 0), sqlite3_column_int(query, 1)});
    }
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  // With 5 leaf pages this takes index 2, the third; with 4 it also takes index 2.
  return pages.empty() ? RecordsPage{} : pages[pages.size() / 2];
}

void ZeroPage(const std::filesystem::path& store, std::int64_t number, int pageSize) {
  std::fstream file(store, std::ios::in | std::ios::out | std::ios::binary);
  // Pages count from 1, so page 3 of 16384 bytes starts at 32768. Opening for both reading and
  // writing keeps the rest of the file.
  file.seekp((number - 1) * pageSize);
  const std::string zeros(static_cast<std::size_t>(pageSize), '\0');
  file.write(zeros.data(), pageSize);
}

std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    // Folders are entered with a trailing slash and no bytes, so an added or removed empty folder
    // also makes two maps differ.
    contents[entry.is_directory() ? name + "/" : name] = entry.is_regular_file() ? Slurp(entry.path()) : "";
  }
  return contents;
}

void MakeReadOnlyForPrograms(const std::filesystem::path& device, const std::filesystem::path& runtime) {
  std::filesystem::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  // Permission bits do not stop root, so here the tree stays writable for its owner and only the
  // other user is kept out, who then needs to own the runtime folder.
  if (Root()) {
    ChmodTree(device, 0755, 0644);
    if (::chown(runtime.c_str(), kNobody, kNobody) != 0) return;
  } else {
    ChmodTree(device, 0555, 0444);
  }
}

bool CanMountReadOnly(const std::filesystem::path& folder, const std::filesystem::path& work) {
  return RunProgram("/bin/true", {}, work, RunOptions{.asOtherUser = false, .environment = {}, .readOnlyMount = folder}).status == 0;
}

void MakeWritableAgain(const std::filesystem::path& device) { ChmodTree(device, 0755, 0644); }

void MakeUnreadableForPrograms(const std::filesystem::path& device, const std::filesystem::path& file) {
  // The tree comes first, as it would otherwise set the file back to 0644. Mode 0600 shuts out the
  // other user; without root, mode 0 shuts out the owner too.
  if (Root()) ChmodTree(device, 0755, 0644);
  ::chmod(file.c_str(), Root() ? 0600 : 0);
}

}  // namespace store_faults
