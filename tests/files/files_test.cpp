// The device file system on a real device folder: opening with each
// disposition, reading and writing, sharing within and across processes,
// enumeration patterns, attributes, special folders and paths that must fail.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/device_folder.h"
#include "platform/kernel.h"
#include "platform/wide_string.h"
#include "temp_device.h"

namespace {

namespace fs = std::filesystem;

// A handle closed at the end of its scope.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

HANDLE Open(const std::u16string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadWhole(HANDLE file) {
  DWORD size = GetFileSize(file, nullptr);
  std::string data(size, '\0');
  DWORD read = 0;
  EXPECT_TRUE(ReadFile(file, data.data(), size, &read, nullptr));
  data.resize(read);
  return data;
}

class FilesTest : public ::testing::Test {
 protected:
  fs::path Fs() const { return quorix::DeviceFileSystemRoot(); }
  void Touch(const fs::path& relative, const std::string& content = "x") {
    fs::create_directories((Fs() / relative).parent_path());
    std::ofstream(Fs() / relative, std::ios::binary) << content;
  }
  // Every name FindFirstFileW/FindNextFileW report for a pattern, in order.
  static std::vector<std::u16string> Find(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data{};
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
      if (error) *error = GetLastError();
      return names;
    }
    do {
      names.emplace_back(data.cFileName);
    } while (FindNextFileW(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
  }

  quorix::testing::TempDevice device_{quorix::testing::TempDevice::Bare};
};

TEST_F(FilesTest, WriteThenReadBackThroughAnotherSpelling) {
  {
    Handle file(Open(u"\\My Documents\\Shopping.pwi", GENERIC_WRITE, 0, CREATE_NEW));
    ASSERT_TRUE(file.valid());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), "milk, eggs", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
  }
  EXPECT_TRUE(fs::exists(Fs() / "My Documents" / "Shopping.pwi"));
  Handle file(Open(u"\\MY DOCUMENTS\\shopping.PWI", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(file.valid());
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(file.get(), &high), 10u);
  EXPECT_EQ(high, 0u);
  EXPECT_EQ(ReadWhole(file.get()), "milk, eggs");
  // At the end a read succeeds with nothing read.
  char more[4];
  DWORD read = 99;
  EXPECT_TRUE(ReadFile(file.get(), more, 4, &read, nullptr));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(SetFilePointer(file.get(), 6, nullptr, FILE_BEGIN), 6u);
  EXPECT_EQ(ReadWhole(file.get()), "eggs");
  // Writing through a handle opened for reading is refused.
  EXPECT_FALSE(WriteFile(file.get(), "x", 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Each handle has its own file pointer, which reads and writes move on and
// which can be set from the start, from where it stands or from the end.
TEST_F(FilesTest, TheFilePointerOfEachHandle) {
  Handle file(Open(u"\\pointer.txt", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW));
  ASSERT_TRUE(file.valid());
  DWORD done = 0;
  ASSERT_TRUE(WriteFile(file.get(), "0123456789", 10, &done, nullptr));
  EXPECT_EQ(SetFilePointer(file.get(), -4, nullptr, FILE_CURRENT), 6u);
  char two[2];
  ASSERT_TRUE(ReadFile(file.get(), two, 2, &done, nullptr));
  EXPECT_EQ(std::string(two, 2), "67");
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 8u);
  EXPECT_EQ(SetFilePointer(file.get(), -3, nullptr, FILE_END), 7u);
  ASSERT_TRUE(WriteFile(file.get(), "XY", 2, &done, nullptr));

  // A move before the start is refused and leaves the pointer where it was.
  SetLastError(0);
  EXPECT_EQ(SetFilePointer(file.get(), -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(file.get(), 0, nullptr, FILE_CURRENT), 9u);

  // The high part reaches past 4 GiB; reading there finds nothing.
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(file.get(), 0, &high, FILE_BEGIN), 0u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(ReadFile(file.get(), two, 2, &done, nullptr));
  EXPECT_EQ(done, 0u);

  // A second handle reads from its own start; the end is set where the first handle's pointer stands.
  Handle other(Open(u"\\pointer.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  ASSERT_TRUE(other.valid());
  EXPECT_EQ(ReadWhole(other.get()), "0123456XY9");
  EXPECT_EQ(SetFilePointer(file.get(), 4, nullptr, FILE_BEGIN), 4u);
  ASSERT_TRUE(SetEndOfFile(file.get()));
  EXPECT_EQ(GetFileSize(file.get(), nullptr), 4u);
  EXPECT_EQ(SetFilePointer(other.get(), 0, nullptr, FILE_BEGIN), 0u);
  EXPECT_EQ(ReadWhole(other.get()), "0123");
}

TEST_F(FilesTest, Dispositions) {
  Touch("existing.txt", "old content");
  struct Case {
    const char16_t* path;
    DWORD access;
    DWORD disposition;
    bool opens;
    DWORD error;        // last error after the call
    std::string after;  // content of the file afterwards ("-" when absent)
  } cases[] = {
      {u"\\existing.txt", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, "old content"},
      {u"\\missing.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {u"\\No Folder\\a.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"\\existing.txt\\a.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"\\No Folder\\a.txt", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, "-"},
      {u"\\existing.txt", GENERIC_READ, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old content"},
      {u"\\new1.txt", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
      {u"\\new2.txt", GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, ""},
      {u"\\existing.txt", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    SetLastError(12345);
    Handle file(Open(c.path, c.access, 0, c.disposition));
    EXPECT_EQ(file.valid(), c.opens);
    EXPECT_EQ(GetLastError(), c.error);
    auto host = Fs() / fs::path(WideToUtf8(c.path + 1));
    if (c.after == "-") {
      EXPECT_FALSE(fs::exists(host));
    } else {
      std::ifstream in(host, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
    }
  }
  Touch("trunc.txt", "abc");
  Handle truncated(Open(u"\\trunc.txt", GENERIC_WRITE, 0, TRUNCATE_EXISTING));
  ASSERT_TRUE(truncated.valid());
  EXPECT_EQ(GetFileSize(truncated.get(), nullptr), 0u);
  // A folder is not a file.
  EXPECT_FALSE(Handle(Open(u"\\My Documents", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)).valid());
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, SharingWithinTheProcess) {
  Touch("My Documents/note.pwi", "ink");
  struct Case {
    DWORD heldAccess, heldShare, access, share;
    bool opens;
  } cases[] = {
      // A note held open for reading with read-only sharing cannot be opened for writing...
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, false},
      // ...but can be read by others who let it be read.
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, false},  // the newcomer refuses the reader already there
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
      {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, false},
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {0, 0, GENERIC_READ, FILE_SHARE_READ, true},  // no access at all claims nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.heldAccess << "/" << c.heldShare << " then " << c.access << "/" << c.share);
    Handle held(Open(u"\\My Documents\\note.pwi", c.heldAccess, c.heldShare, OPEN_EXISTING));
    ASSERT_TRUE(held.valid());
    SetLastError(0);
    Handle second(Open(u"\\my documents\\NOTE.pwi", c.access, c.share, OPEN_EXISTING));
    EXPECT_EQ(second.valid(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
  }
  // Once the reader is gone, writing is possible again; a refused CREATE_ALWAYS truncated nothing.
  {
    Handle reader(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_FALSE(Handle(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS)).valid());
    EXPECT_EQ(ReadWhole(reader.get()), "ink");
  }
  EXPECT_TRUE(Handle(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
}

// Handles opened one after another and held together: each opens or is refused
// as the platform decides against all those still held, whichever of them is a
// reader that shares only reading (the way a search holds its notes), and a
// handle closed in the middle stops standing against the next ones.
TEST_F(FilesTest, SharingAmongSeveralHeldHandles) {
  Touch("My Documents/note.pwi", "ink");
  struct Step {
    DWORD access, share;
    bool opens;
    int closes = -1;  // before this step, the handle of that earlier step is closed
  };
  constexpr DWORD R = GENERIC_READ, W = GENERIC_WRITE, RW = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"readers sharing reading beside one sharing all", {{R, SR, true}, {R, SRW, true}, {R, SR, true}}},
      {"a writer sharing all is refused by the reader sharing only reading",
       {{R, SRW, true}, {R, SR, true}, {W, SRW, false}, {RW, SRW, false}}},
      {"the writer opens once that reader is gone", {{R, SRW, true}, {R, SR, true}, {W, SRW, true, 1}}},
      {"a reader refusing readers is refused", {{R, SR, true}, {R, 0, false}, {R, SRW, true}}},
      {"a writer refuses the reader sharing only reading", {{W, SRW, true}, {R, SR, false}, {R, SRW, true}}},
      {"a writer letting others read still refuses it", {{W, SR, true}, {R, SR, false}}},
      {"a reader refusing readers refuses it", {{R, 0, true}, {R, SR, false}}},
      {"it opens once the writer is gone", {{W, SRW, true}, {R, SR, false}, {R, SR, true, 0}, {W, SR, false}}},
      {"handles without access stand against nothing", {{0, 0, true}, {R, SR, true}, {0, 0, true}, {RW, SRW, false}}},
      {"two writers sharing writing, then a reader sharing only reading",
       {{RW, SRW, true}, {W, SRW, true}, {R, SR, false}, {R, SR, false, 0}, {R, SR, true, 1}}},
      {"a reader refusing readers beside a writer, then one sharing only reading",
       {{R, SW, true}, {W, SRW, true}, {R, SR, false}, {R, SR, false, 1}, {R, SR, true, 0}, {W, SRW, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<Handle>> held;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(::testing::Message() << "step " << i);
      if (step.closes >= 0) held[static_cast<std::size_t>(step.closes)].reset();
      SetLastError(0);
      held.push_back(std::make_unique<Handle>(Open(u"\\My Documents\\note.pwi", step.access, step.share, OPEN_EXISTING)));
      EXPECT_EQ(held.back()->valid(), step.opens);
      if (!step.opens) {
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      }
    }
  }
  // Nothing is left holding the note.
  EXPECT_TRUE(Handle(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
}

// Body of the second process of the next test: tries to open the note for
// writing and exits 0 when that was refused as a sharing violation.
TEST(FilesOtherProcess, TriesToWriteTheNote) {
  if (!std::getenv("QUORIX_FILES_CHILD")) GTEST_SKIP() << "only runs as a child of the cross-process sharing test";
  Handle file(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Handle reader(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_TRUE(reader.valid());
}

// Body of a second process while this one holds the note open for writing,
// letting others read it: a reader that shares only reading is refused, one
// that lets the writer write opens.
TEST(FilesOtherProcess, TriesToReadTheNoteBesideAWriter) {
  if (!std::getenv("QUORIX_FILES_CHILD")) GTEST_SKIP() << "only runs as a child of the cross-process sharing test";
  Handle reader(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  EXPECT_FALSE(reader.valid());
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  Handle sharing(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
  EXPECT_TRUE(sharing.valid());
}

// Runs the test FilesOtherProcess.<name> in a second process on this device;
// true when it passed there.
bool OtherProcessPasses(const fs::path& device, const std::string& name) {
  std::string program = "/proc/self/exe", filter = "--gtest_filter=FilesOtherProcess." + name;
  std::string deviceVar = "QUORIX_DEVICE=" + device.string(), childVar = "QUORIX_FILES_CHILD=1";
  char* argv[] = {program.data(), filter.data(), nullptr};
  char* envp[] = {deviceVar.data(), childVar.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// True when a second process on this device was refused writing the note.
bool OtherProcessIsRefusedWriting(const fs::path& device) { return OtherProcessPasses(device, "TriesToWriteTheNote"); }

TEST_F(FilesTest, SharingAcrossProcesses) {
  Touch("My Documents/note.pwi", "ink");
  Handle held(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(held.valid());
  EXPECT_TRUE(OtherProcessIsRefusedWriting(device_.path())) << "the other process could open the note for writing";
}

TEST_F(FilesTest, SharingAcrossProcessesBesideAWriter) {
  Touch("My Documents/note.pwi", "ink");
  Handle writer(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(writer.valid());
  EXPECT_TRUE(OtherProcessPasses(device_.path(), "TriesToReadTheNoteBesideAWriter"));
}

std::size_t OpenDescriptorCount() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// The open descriptors once the calling thread has opened a file: from its
// first open on, a thread keeps one descriptor of the device's root to open
// files beneath.
std::size_t DescriptorsAfterAFirstOpen(const std::u16string& path) {
  EXPECT_TRUE(Handle(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)).valid());
  return OpenDescriptorCount();
}

// An open file costs one host descriptor, also when it carries the lock other
// processes see; a second handle of the file keeps the lock after the first
// closes, and the last handle leaves nothing open behind.
TEST_F(FilesTest, OneDescriptorPerOpenFile) {
  for (int i = 0; i < 50; ++i) Touch("My Documents/n" + std::to_string(i) + ".pwi");
  const std::size_t before = DescriptorsAfterAFirstOpen(u"\\My Documents\\n0.pwi");
  {
    std::vector<std::unique_ptr<Handle>> notes;
    for (int i = 0; i < 50; ++i) {
      const std::u16string path = u"\\My Documents\\n" + Utf8ToWide(std::to_string(i)) + u".pwi";
      notes.push_back(std::make_unique<Handle>(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)));
      ASSERT_TRUE(notes.back()->valid());
    }
    EXPECT_EQ(OpenDescriptorCount(), before + 50);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);

  Touch("My Documents/note.pwi", "ink");
  auto first = std::make_unique<Handle>(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  Handle second(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(first->valid() && second.valid());
  first.reset();
  EXPECT_TRUE(OtherProcessIsRefusedWriting(device_.path())) << "the lock went with the first handle";
  EXPECT_FALSE(Handle(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING)).valid());
  EXPECT_EQ(ReadWhole(second.get()), "ink");
}

TEST_F(FilesTest, NoDescriptorIsLeftAfterTheLastHandle) {
  Touch("My Documents/note.pwi", "ink");
  const std::size_t before = DescriptorsAfterAFirstOpen(u"\\My Documents\\note.pwi");
  {
    auto first = std::make_unique<Handle>(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    Handle second(Open(u"\\My Documents\\note.pwi", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    first.reset();
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(Handle(Open(u"\\My Documents\\note.pwi", GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
}

// Opens from several threads at once, of notes of their own and of one note they
// all read, while this thread holds that note shared for reading only: every open
// for reading succeeds, every open for writing of the held note is refused, and
// once all is closed every note can be written again and no descriptor is left.
TEST_F(FilesTest, SharingHoldsForOpensFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4, kNotes = 150;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kNotes; ++i) Touch("My Documents/t" + std::to_string(t) + "n" + std::to_string(i) + ".pwi", "ink");
  }
  Touch("My Documents/note.pwi", "ink");  // the note the other process tries to write
  const std::u16string shared = u"\\My Documents\\note.pwi";
  const std::size_t before = DescriptorsAfterAFirstOpen(shared);
  {
    Handle held(Open(shared, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    ASSERT_TRUE(held.valid());
    std::atomic<int> readsFailed{0}, writesOpened{0};
    {
      std::vector<std::jthread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          for (int i = 0; i < kNotes; ++i) {
            const std::u16string own =
                u"\\My Documents\\t" + Utf8ToWide(std::to_string(t)) + u"n" + Utf8ToWide(std::to_string(i)) + u".pwi";
            Handle note(Open(own, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
            Handle reader(Open(shared, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
            if (!note.valid() || !reader.valid() || ReadWhole(note.get()) != "ink") ++readsFailed;
            if (Handle(Open(shared, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING)).valid()) ++writesOpened;
            if (Handle(Open(own, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING)).valid()) ++writesOpened;
          }
        });
      }
    }
    EXPECT_EQ(readsFailed.load(), 0);
    EXPECT_EQ(writesOpened.load(), 0) << "a note open for reading with read-only sharing was opened for writing";
    EXPECT_TRUE(OtherProcessIsRefusedWriting(device_.path()));
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(Handle(Open(shared, GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
  EXPECT_TRUE(Handle(Open(u"\\My Documents\\t3n149.pwi", GENERIC_WRITE, 0, OPEN_EXISTING)).valid());
}

// The descriptor table has room for a few thousand open files before any
// thread starts, so that a program holding many notes open never waits for the
// host to grow it while its threads run.
TEST(OpenFileRoom, TheDescriptorTableIsGrownAsTheLayerLoads) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  std::ifstream status("/proc/self/status");
  std::string line;
  long slots = -1;
  while (std::getline(status, line)) {
    if (line.rfind("FDSize:", 0) == 0) slots = std::stol(line.substr(7));
  }
  ASSERT_GE(slots, 0) << "no FDSize in /proc/self/status";
  EXPECT_GE(static_cast<rlim_t>(slots), std::min<rlim_t>(8192, limit.rlim_cur));
}

// Only regular files open: a named pipe would keep the caller waiting for a writer.
TEST_F(FilesTest, ANamedPipeIsRefusedAtOnce) {
  fs::create_directories(Fs() / "My Documents");
  ASSERT_EQ(::mkfifo((Fs() / "My Documents" / "pipe.pwi").c_str(), 0600), 0);
  for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
    SetLastError(0);
    EXPECT_FALSE(Handle(Open(u"\\My Documents\\pipe.pwi", access, FILE_SHARE_READ, OPEN_EXISTING)).valid());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST_F(FilesTest, EnumerationPatterns) {
  for (const char* name : {"a.pwi", "B.PWI", "ab.txt", "abc.pwi", "noext", "a.b.pwi"}) Touch(std::string("My Documents/") + name);
  fs::create_directories(Fs() / "My Documents" / "Sub");
  struct Case {
    std::u16string pattern;
    std::vector<std::u16string> names;
  } cases[] = {
      {u"\\My Documents\\*.pwi", {u"a.b.pwi", u"a.pwi", u"abc.pwi", u"B.PWI"}},
      {u"\\my documents\\*.PWI", {u"a.b.pwi", u"a.pwi", u"abc.pwi", u"B.PWI"}},
      {u"\\My Documents\\?.pwi", {u"a.pwi", u"B.PWI"}},
      {u"\\My Documents\\a?*", {u"a.b.pwi", u"a.pwi", u"ab.txt", u"abc.pwi"}},
      {u"\\My Documents\\*", {u"a.b.pwi", u"a.pwi", u"ab.txt", u"abc.pwi", u"B.PWI", u"noext", u"Sub"}},
      {u"\\My Documents\\*.*", {u"a.b.pwi", u"a.pwi", u"ab.txt", u"abc.pwi", u"B.PWI", u"noext", u"Sub"}},
      {u"\\My Documents\\NOEXT", {u"noext"}},
      {u"\\My Documents\\*b*.???", {u"a.b.pwi", u"ab.txt", u"abc.pwi", u"B.PWI"}},
      {u"\\My Documents\\Sub\\*", {}},
      {u"\\My Documents\\x*", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.pattern));
    DWORD error = 0;
    EXPECT_EQ(Find(c.pattern, &error), c.names);
    if (c.names.empty()) {
      EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    }
  }
  DWORD error = 0;
  EXPECT_TRUE(Find(u"\\Nowhere\\*", &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
}

// Host names beyond ASCII are listed in their folded order; a host name that is
// not valid UTF-8 cannot be a device name and is left out.
TEST_F(FilesTest, EnumerationOfNamesBeyondAscii) {
  for (const char* name : {"b.pwi", "\xC3\x84rger.pwi" /* A with diaeresis */, "z.pwi", "bad\xFF.pwi", "\xFF.pwi",
                           "half\xC3.pwi"}) {
    Touch(std::string("Cards/") + name);
  }
  EXPECT_EQ(Find(u"\\Cards\\*.pwi"), (std::vector<std::u16string>{u"b.pwi", u"z.pwi", u"\u00C4rger.pwi"}));
}

TEST_F(FilesTest, AttributesAndStorageCards) {
  fs::create_directories(Fs() / "Storage Card" / "My Documents");
  fs::create_directories(Fs() / "My Documents" / "Storage Card");
  Touch("My Documents/a.pwi");
  WIN32_FIND_DATAW data{};
  std::vector<std::pair<std::u16string, DWORD>> root;
  HANDLE search = FindFirstFileW(u"\\*", &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    root.emplace_back(data.cFileName, data.dwFileAttributes);
  } while (FindNextFileW(search, &data));
  FindClose(search);
  const std::vector<std::pair<std::u16string, DWORD>> expected = {
      {u"My Documents", FILE_ATTRIBUTE_DIRECTORY},
      {u"Program Files", FILE_ATTRIBUTE_DIRECTORY},
      {u"Storage Card", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY},
      {u"Windows", FILE_ATTRIBUTE_DIRECTORY}};
  EXPECT_EQ(root, expected);

  EXPECT_EQ(GetFileAttributesW(u"\\storage card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
  EXPECT_EQ(GetFileAttributesW(u"\\My Documents\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(GetFileAttributesW(u"\\My Documents\\a.pwi") & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"\\nothing"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FilesTest, FoldersAndSpecialFolders) {
  WCHAR path[MAX_PATH] = {};
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PERSONAL, FALSE));
  EXPECT_EQ(std::u16string(path), u"\\My Documents");
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x7777, FALSE));
  ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_STARTUP, TRUE));
  EXPECT_TRUE(fs::is_directory(Fs() / "Windows" / "StartUp"));

  EXPECT_TRUE(CreateDirectoryW(u"\\My Documents\\Work", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"\\my documents\\WORK", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"\\A\\B", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(RemoveDirectoryW(u"\\My Documents\\work"));
  EXPECT_FALSE(fs::exists(Fs() / "My Documents" / "Work"));
}

TEST_F(FilesTest, PathsThatMustFail) {
  fs::create_directory_symlink(device_.path(), Fs() / "Up");
  const std::u16string tooLong = u"\\" + std::u16string(255, u'n') + u".pwi";  // 260 units
  struct Case {
    std::u16string path;
    DWORD error;
  } cases[] = {
      {u"\\..\\registry.db", ERROR_ACCESS_DENIED},
      {u"\\My Documents\\..\\..\\registry.db", ERROR_ACCESS_DENIED},
      {u"\\Up\\registry.db", ERROR_ACCESS_DENIED},
      {tooLong, ERROR_FILENAME_EXCED_RANGE},
      {u"\\bad|name.txt", ERROR_INVALID_NAME},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    SetLastError(0);
    EXPECT_FALSE(Handle(Open(c.path, GENERIC_WRITE, 0, CREATE_ALWAYS)).valid());
    EXPECT_EQ(GetLastError(), c.error);
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(c.path.c_str(), &data), INVALID_HANDLE_VALUE);
  }
  // Nothing was created outside fs/ (no store has been opened, so the device
  // folder has no registry.db of its own), and the link out is not listed.
  EXPECT_FALSE(fs::exists(device_.path() / "registry.db"));
  for (const auto& name : Find(u"\\*")) EXPECT_NE(name, u"Up");
}

// Opening an existing file for reading resolves links as every other call does:
// one that stays on the device is followed, whether it is written relative or
// absolute, and one that leads out is refused wherever it stands in the path.
TEST_F(FilesTest, OpeningThroughLinksStaysOnTheDevice) {
  Touch("My Documents/Real/a.pwi", "inside");
  std::ofstream(device_.path() / "outside.pwi", std::ios::binary) << "outside";
  fs::create_directory_symlink("Real", Fs() / "My Documents" / "Relative");
  fs::create_directory_symlink(fs::canonical(Fs() / "My Documents" / "Real"), Fs() / "My Documents" / "Absolute");
  fs::create_symlink("Real/a.pwi", Fs() / "My Documents" / "link.pwi");
  fs::create_directory_symlink("../..", Fs() / "My Documents" / "Up");
  fs::create_symlink("../../outside.pwi", Fs() / "My Documents" / "out.pwi");
  fs::create_symlink(device_.path() / "outside.pwi", Fs() / "My Documents" / "absout.pwi");
  fs::create_symlink("link.pwi", Fs() / "My Documents" / "chain.pwi");
  fs::create_symlink("Real", Fs() / "My Documents" / "folder.pwi");
  fs::create_symlink("Real/none.pwi", Fs() / "My Documents" / "dangling.pwi");
  fs::create_directory_symlink(device_.path(), Fs() / "My Documents" / "AbsoluteUp");
  struct Case {
    std::u16string path;
    const char* content;  // null: refused
    DWORD error;
  } cases[] = {
      {u"\\My Documents\\Real\\a.pwi", "inside", ERROR_SUCCESS},
      {u"\\my documents\\REAL\\A.PWI", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\Relative\\a.pwi", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\Absolute\\a.pwi", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\link.pwi", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\Up\\outside.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\My Documents\\out.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\My Documents\\absout.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\My Documents\\Real\\..\\..\\..\\outside.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\my documents\\relative\\A.PWI", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\chain.pwi", "inside", ERROR_SUCCESS},
      {u"\\My Documents\\folder.pwi", nullptr, ERROR_ACCESS_DENIED},  // a folder is no file, linked or not
      {u"\\My Documents\\dangling.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\My Documents\\AbsoluteUp\\outside.pwi", nullptr, ERROR_ACCESS_DENIED},
      {u"\\my documents\\absoluteup\\OUTSIDE.PWI", nullptr, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    SetLastError(12345);
    Handle file(Open(c.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), c.error);
    ASSERT_EQ(file.valid(), c.content != nullptr);
    if (c.content) {
      EXPECT_EQ(ReadWhole(file.get()), c.content);
    }
  }
}

TEST_F(FilesTest, HandlesOfTheWrongKind) {
  Touch("a.txt");
  Handle file(Open(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
  ASSERT_TRUE(file.valid());
  EXPECT_FALSE(FindClose(file.get()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  WIN32_FIND_DATAW data{};
  EXPECT_FALSE(FindNextFileW(file.get(), &data));
  HANDLE closed = Open(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(CloseHandle(closed));
  char byte;
  DWORD read = 0;
  EXPECT_FALSE(ReadFile(closed, &byte, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(closed, nullptr), INVALID_FILE_SIZE);
}

}  // namespace
