// Devices with faults made on purpose, and the programs run on them as another
// person would run them: a device of contacts written in a child process (so
// that no connection of the test stays open on it), its stores damaged,
// truncated, made unreadable or read-only, and a program started on it with
// its output and exit status taken back.
//
// A read-only device is one its programs cannot write: run as root, the test
// runs them as the user nobody over a device of root's; otherwise it takes
// away the write permission, which then stops the programs' writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "temp_device.h"

namespace store_faults {

// The text every contact of a fault device holds in its file-as name.
inline constexpr const char* kContactWord = "harbour";

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// How a program is run on a device.
struct RunOptions {
  bool asOtherUser = false;                    // a user that cannot write (or read) root's device
  std::vector<std::string> environment;        // NAME=value, added to the test's own
  std::filesystem::path readOnlyMount;         // a folder the program sees on a read-only bind mount
};

// The status RunProgram gives when the read-only mount could not be made (no
// right to a mount namespace of its own).
constexpr int kNoReadOnlyMount = 125;

// Runs program with args; stdout and stderr are taken through files in work.
// With readOnlyMount, a status of kNoReadOnlyMount says the mount was not made.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& work, const RunOptions& options = {});

// Writes a device of `contacts` contacts (each with kContactWord) into the
// bare device folder, in a child process that checkpoints the log into the
// file before it ends. False when that failed.
bool WriteContactsDevice(const std::filesystem::path& device, int contacts);

// A leaf page of the records table from the middle of objectstore.db and the
// records on it; zeroing it damages exactly those records.
struct RecordsPage {
  std::int64_t number = 0;  // 1-based, as SQLite counts pages
  int records = 0;
};
RecordsPage MiddleRecordsPage(const std::filesystem::path& store);
void ZeroPage(const std::filesystem::path& store, std::int64_t number, int pageSize = 16384);

// Every file under folder with its bytes: what "unchanged" is compared on.
std::map<std::string, std::string> FolderContents(const std::filesystem::path& folder);

// Makes the device readable but not writable for the programs run with
// asOtherUser (see the file comment), and gives the other user a runtime folder
// of its own in `runtime`.
// Whether a program can be shown folder on a read-only bind mount here (it
// takes the right to a mount namespace, which root has outside most sandboxes).
bool CanMountReadOnly(const std::filesystem::path& folder, const std::filesystem::path& work);

void MakeReadOnlyForPrograms(const std::filesystem::path& device, const std::filesystem::path& runtime);
// Gives the test's user back what the two calls here took, so the device can go.
void MakeWritableAgain(const std::filesystem::path& device);
// Makes a file of the device unreadable for the programs run with asOtherUser.
void MakeUnreadableForPrograms(const std::filesystem::path& device, const std::filesystem::path& file);

// A test on a device of `contacts` contacts in a bare folder of its own, with
// a work folder beside it for what the programs write; both go at the end.
class FaultDeviceTest : public ::testing::Test {
 protected:
  explicit FaultDeviceTest(int contacts) : contacts_(contacts) {}
  void SetUp() override { ASSERT_TRUE(WriteContactsDevice(device_.path(), contacts_)); }
  void TearDown() override {
    MakeWritableAgain(device_.path());
    std::filesystem::remove_all(work_);
  }

  const int contacts_;
  quorix::testing::TempDevice device_{quorix::testing::TempDevice::Bare};
  const std::filesystem::path work_ = device_.path().string() + "-work";
};

}  // namespace store_faults
