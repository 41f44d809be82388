// The device's stores as files that can be missing, cut short, foreign or
// damaged: commands that read a store name the file and the cause and exit 2
// without changing it; check finds damage in the stores and the note files;
// backup copies a device that a program is writing into a folder that works
// as a device.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "platform/kernel.h"
#include "platform/object_store.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::DeviceToolFixture;
using device_tool_test::RunProgram;
using device_tool_test::Slurp;
using device_tool_test::ToolRun;

class DeviceStoresTest : public DeviceToolFixture {
 protected:
  ToolRun On(const fs::path& device, std::vector<std::string> args) {
    args.insert(args.begin(), {"--device", device.string()});
    return RunProgram(QUORIX_DEVICE_TOOL, std::move(args), device_.path() / "io");
  }
  // A device with the demo description loaded, and its stores folded into one file each.
  fs::path DemoDevice(const std::string& name) {
    const fs::path device = device_.path() / name;
    EXPECT_EQ(On(device, {"create"}).status, 0);
    EXPECT_EQ(On(device, {"load", std::string(QUORIX_DEVICE_EXAMPLES) + "/demo-device.json"}).status, 0);
    return device;
  }
};

void Overwrite(const fs::path& file, std::uintmax_t offset, const std::string& bytes) {
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(DeviceStoresTest, ReadingAStoreThatCannotBeUsedNamesTheFileAndTheCause) {
  struct Case {
    const char* name;
    const char* store;
    std::vector<std::string> command;
    std::function<void(const fs::path&)> damage;
    const char* cause;
    bool needsNonRoot = false;  // root reads a file whatever its mode
  } cases[] = {
      {"missing", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::remove(f); },
       "does not exist (quorix-device create makes a device)"},
      {"empty", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::resize_file(f, 0); }, "is empty (0 bytes)"},
      {"header only", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::resize_file(f, 100); }, "is cut short: 100 of the"},
      {"half", "objectstore.db", {"db", "dump"}, [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, "is cut short"},
      {"fewer bytes than a header", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::resize_file(f, 40); },
       "is cut short: 40 bytes, less than a database's header"},
      {"not SQLite", "objectstore.db", {"db", "list"},
       [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"; },
       "is not a SQLite database"},
      {"header overwritten", "objectstore.db", {"db", "list"}, [](const fs::path& f) { Overwrite(f, 0, std::string(16, '\0')); },
       "is not a SQLite database"},
      // A header that looks right over a first page that is not: the open itself fails.
      {"first page overwritten", "objectstore.db", {"db", "list"}, [](const fs::path& f) { Overwrite(f, 100, std::string(3996, '\xAB')); },
       "is damaged (database disk image is malformed)"},
      {"a folder", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::remove(f), fs::create_directory(f); },
       "is a folder, not a file"},
      {"unreadable", "objectstore.db", {"db", "list"}, [](const fs::path& f) { fs::permissions(f, fs::perms::none); },
       "cannot be read: Permission denied", true},
      {"registry missing", "registry.db", {"reg", "export"}, [](const fs::path& f) { fs::remove(f); },
       "does not exist (quorix-device create makes a device)"},
      // A command that only writes a store needs it as much: only create makes one.
      {"registry missing for a load", "registry.db", {"load", std::string(QUORIX_DEVICE_EXAMPLES) + "/demo-device.json"},
       [](const fs::path& f) { fs::remove(f); }, "does not exist (quorix-device create makes a device)"},
      {"registry first page overwritten", "registry.db", {"reg", "export"},
       [](const fs::path& f) { Overwrite(f, 100, std::string(3996, '\xAB')); }, "is damaged (database disk image is malformed)"},
      {"registry not SQLite", "registry.db", {"reg", "get", "HKLM\\Software"},
       [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); },
       "is not a SQLite database"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsNonRoot && ::geteuid() == 0) {
      std::cout << "[   NOTE   ] case \"" << c.name << "\" needs a user other than root; not run\n";
      continue;
    }
    const fs::path device = DemoDevice("device" + std::to_string(++number));
    const fs::path file = device / c.store;
    c.damage(file);
    const bool existed = fs::exists(file);
    const std::string bytes = fs::is_regular_file(file) ? Slurp(file) : "";
    const ToolRun run = On(device, c.command);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(file.string()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    const std::string title = c.store == std::string("registry.db") ? "the registry " : "the object store ";
    EXPECT_NE(run.err.find("quorix-device: " + title + file.string() + " " + c.cause), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Nothing is made or written in its place, and nothing is left to finish.
    EXPECT_EQ(fs::exists(file), existed);
    EXPECT_FALSE(fs::exists(device / "load-journal.json"));
    if (fs::is_regular_file(file) && !c.needsNonRoot) {
      EXPECT_EQ(Slurp(file), bytes);
    }
    if (c.needsNonRoot) fs::permissions(file, fs::perms::owner_all);
  }
}

// Zeroes one page in the middle of a store, the way a failing disk or a bad
// copy leaves one.
void ZeroMiddlePage(const fs::path& file) {
  const std::string header = Slurp(file).substr(0, 100);
  std::uint32_t pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  if (pageSize == 1) pageSize = 65536;
  const std::uintmax_t pages = fs::file_size(file) / pageSize;
  ASSERT_GT(pages, 4u);
  Overwrite(file, (pages / 2) * pageSize, std::string(pageSize, '\0'));
}

TEST_F(DeviceStoresTest, CheckSaysWhatIsDamaged) {
  const fs::path device = DemoDevice("device");
  std::string tasks = "{\"tasks\": [";
  for (int i = 0; i < 400; ++i) tasks += std::string(i ? "," : "") + "{\"subject\": \"task " + std::to_string(i) + " " + std::string(200, 'x') + "\"}";
  tasks += "]}";
  ASSERT_EQ(RunProgram(QUORIX_DEVICE_TOOL, {"--device", device.string(), "load", "-"}, device_.path() / "io", tasks).status, 0);

  const ToolRun whole = On(device, {"check"});
  EXPECT_EQ(whole.status, 0) << whole.out << whole.err;
  EXPECT_NE(whole.out.find("registry.db: whole"), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("objectstore.db: whole"), std::string::npos) << whole.out;
  EXPECT_NE(whole.out.find("notes: 4 note files, all whole"), std::string::npos) << whole.out;

  ZeroMiddlePage(device / "objectstore.db");
  const fs::path documents = device / "fs" / "My Documents";
  std::ofstream(documents / "Empty.pwi");
  std::ofstream(documents / "Cut.pwi", std::ios::binary) << std::string("\xFF\xFE" "a\0b", 5);
  std::ofstream(documents / ".Plan.pwi.Ab12Cd.partial") << "half a no";
  const ToolRun damaged = On(device, {"check"});
  EXPECT_EQ(damaged.status, 1) << damaged.out << damaged.err;
  EXPECT_NE(damaged.out.find("registry.db: whole"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("objectstore.db: damaged"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("notes: 6 note files, 3 findings"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("\\My Documents\\Empty.pwi: is empty (0 bytes)"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("\\My Documents\\Cut.pwi: is UTF-16 text that ends part way"), std::string::npos) << damaged.out;
  EXPECT_NE(damaged.out.find("\\My Documents\\.Plan.pwi.Ab12Cd.partial: left by a note write that was stopped"), std::string::npos)
      << damaged.out;
  EXPECT_NE(damaged.err.find("the device is damaged: 4 findings"), std::string::npos) << damaged.err;

  // A store that is not SQLite at all is a finding too, not a failure to check.
  std::ofstream(device / "registry.db", std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  const ToolRun foreign = On(device, {"check"});
  EXPECT_EQ(foreign.status, 1);
  EXPECT_NE(foreign.out.find("registry.db: damaged (" + (device / "registry.db").string() + ")\n  is not a SQLite database"),
            std::string::npos)
      << foreign.out;
}

TEST_F(DeviceStoresTest, BackupCopiesADeviceThatAProgramIsWriting) {
  ASSERT_EQ(Run({"load", std::string(QUORIX_DEVICE_EXAMPLES) + "/demo-device.json"}).status, 0);
  // This process writes the device as a program would: one task committed
  // (still in the store's log, as this process keeps the store open), one in
  // a transaction that is still open while the backup runs.
  auto addTask = [](const char16_t* subject) {
    CEOID oid = 0;
    HANDLE db = CeOpenDatabase(&oid, u"Tasks Database", 0, 0, nullptr);
    ASSERT_NE(db, INVALID_HANDLE_VALUE);
    CEPROPVAL value{};
    value.propid = 0x0037001F;
    std::u16string text(subject);
    value.val.lpwstr = text.data();
    EXPECT_NE(CeWriteRecordProps(db, 0, 1, &value), 0u);
    CloseHandle(db);
  };
  addTask(u"committed while in use");
  const fs::path copy = device_.path().parent_path() / (device_.path().filename().string() + "-backup");
  struct RemoveCopy {
    fs::path path;
    ~RemoveCopy() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removeCopy{copy};
  ToolRun backup;
  {
    quorix::ObjectStoreBatch open;
    ASSERT_TRUE(open.ok());
    addTask(u"not yet committed");
    backup = Run({"backup", copy.string()});
  }
  ASSERT_EQ(backup.status, 0) << backup.err;
  EXPECT_NE(backup.out.find("backed up"), std::string::npos) << backup.out;

  // The copy is a device of its own.
  const ToolRun check = On(copy, {"check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  const ToolRun tasks = On(copy, {"db", "dump", "Tasks Database"});
  ASSERT_EQ(tasks.status, 0) << tasks.err;
  EXPECT_NE(tasks.out.find("Renew passport"), std::string::npos);
  EXPECT_NE(tasks.out.find("committed while in use"), std::string::npos) << tasks.out;
  EXPECT_EQ(tasks.out.find("not yet committed"), std::string::npos);
  EXPECT_EQ(On(copy, {"reg", "get", "HKLM\\Software\\Halvern\\Quorix", "LineIndex"}).out, "\"LineIndex\"=dword:00000065\n");
  for (const char* note : {"My Documents/Shopping.pwi", "My Documents/Work/Ideas.pwi", "Storage Card/My Documents/Card note.pwi"}) {
    EXPECT_EQ(Slurp(copy / "fs" / note), Slurp(device_.fs() / note)) << note;
  }
  EXPECT_EQ(On(copy, {"note", "add", "\\My Documents\\After.pwi", "--text", "x"}).status, 0);

  // A folder that holds something is never written into.
  const ToolRun again = Run({"backup", copy.string()});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("is not an empty folder"), std::string::npos) << again.err;
  EXPECT_TRUE(fs::exists(copy / "fs" / "My Documents" / "After.pwi"));
}

}  // namespace
