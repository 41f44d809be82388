// Starting programs by device path: the command line arrives verbatim, process
// and thread handles follow the program to its end, and a named mutex is seen
// from a second process of the same device.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/named_objects.h"
#include "kernel/program_folder.h"
#include "kernel_test_support.h"
#include "temp_device.h"

namespace {

using quorix::testing::kGuardMs;
using quorix::testing::ScopedHandle;

// The ending belongs to the name: the same path without .exe is expected not to be found, while
// the whole name in capitals is expected to start the program.
constexpr char16_t kChild[] = u"\\Program Files\\Quorix\\kernel_test_child.exe";

// Owns both handles, so they are closed when the Run goes out of scope. After a failed start the
// handles are null and both ids are 0.
struct Run {
  BOOL started = FALSE;
  ScopedHandle process;
  ScopedHandle thread;
  DWORD processId = 0;
  DWORD threadId = 0;
};

// Takes the command line by value because CreateProcessW wants a writable buffer; the caller's
// text stays untouched. After a failure nothing else of the layer is called here, so the caller
// can still read the error with GetLastError.
Run Start(LPCWSTR application, WideString commandLine) {
  Run run;
  PROCESS_INFORMATION info{};
  run.started = CreateProcessW(application, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info);
  if (run.started) {
    run.process = ScopedHandle(info.hProcess);
    run.thread = ScopedHandle(info.hThread);
    run.processId = info.dwProcessId;
    run.threadId = info.dwThreadId;
  }
  return run;
}

// Waits before asking, since a running program has no exit code yet. The code starts as
// STILL_ACTIVE, so a failed query cannot pass for exit code 0. EXPECT is used because gtest's
// ASSERT macros need a function returning void.
DWORD ExitCodeOf(const Run& run) {
  EXPECT_EQ(WaitForSingleObject(run.process.get(), kGuardMs), WAIT_OBJECT_0);
  DWORD code = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(run.process.get(), &code));
  return code;
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// comparison.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KernelProcesses, AStartedProgramReceivesItsCommandLineVerbatim) {
  quorix::testing::TempDevice device;
  const WideString lines[] = {
      u"echo",
      u"echo  two  spaces, \"double quotes\" and 'single' ",
      u"echo \"unbalanced \\\"escaped\\\" \\\\ back\\slashes $HOME `x` ; | > *",
      u"echo \u00e9t\u00e9 \u65e5\u672c",
  };
  // Every round reuses one report file. The child renames it into place before it ends, so reading
  // after ExitCodeOf finds this round's line; a file left from the round before would differ.
  for (const WideString& line : lines) {
    auto run = Start(kChild, line);
    ASSERT_TRUE(run.started) << GetLastError();
    EXPECT_EQ(ExitCodeOf(run), 0u);
    EXPECT_EQ(ReadFile(device.path() / "child-command-line.txt"), WideToUtf8(line));
  }
}

TEST(KernelProcesses, WithoutAnApplicationNameTheCommandLineStartsWithTheProgram) {
  quorix::testing::TempDevice device;
  // The quoted program and the three spaces after it are dropped, while the two spaces inside the
  // rest stay: the child gets echo, two spaces, a "b". The capitals check that the program is
  // found whatever its case.
  auto run = Start(nullptr, u"\"\\Program Files\\Quorix\\KERNEL_TEST_CHILD.EXE\"   echo  a \"b\"");
  ASSERT_TRUE(run.started) << GetLastError();
  EXPECT_EQ(ExitCodeOf(run), 0u);
  EXPECT_EQ(ReadFile(device.path() / "child-command-line.txt"), "echo  a \"b\"");
}

TEST(KernelProcesses, HandlesFollowTheProgramToItsExitCode) {
  quorix::testing::TempDevice device;
  auto run = Start(kChild, u"exit 42");
  ASSERT_TRUE(run.started);
  EXPECT_NE(run.processId, 0u);
  EXPECT_NE(run.processId, GetCurrentProcessId());
  EXPECT_EQ(ExitCodeOf(run), 42u);
  EXPECT_EQ(WaitForSingleObject(run.thread.get(), kGuardMs), WAIT_OBJECT_0) << "its main thread ended too";
  // Starts at 0 so that 42 can only come from the call.
  DWORD threadCode = 0;
  EXPECT_TRUE(GetExitCodeThread(run.thread.get(), &threadCode));
  EXPECT_EQ(threadCode, 42u);
}

TEST(KernelProcesses, AProgramOnTheDeviceFileSystemIsStartedFromThere) {
  quorix::testing::TempDevice device;
  std::filesystem::create_directories(device.fs() / "Windows");
  // The link is made as Windows/Helper.exe but started as \windows\helper.exe, so the look-up has
  // to ignore case in the folder as well as in the file name.
  std::filesystem::create_symlink(quorix::kernel::ProgramFolder() / "kernel_test_child",
                                  device.fs() / "Windows" / "Helper.exe");
  auto run = Start(u"\\windows\\helper.exe", u"exit 7");
  ASSERT_TRUE(run.started) << GetLastError();
  EXPECT_EQ(ExitCodeOf(run), 7u);
}

TEST(KernelProcesses, ProgramsThatDoNotExistFailCleanly) {
  quorix::testing::TempDevice device;
  std::filesystem::create_directories(device.fs() / "Windows");
  // A file created through a stream gets no execute permission, so this one exists but cannot be
  // run; it must fail like a missing one.
  std::ofstream(device.fs() / "Windows" / "notes.exe") << "not executable";
  for (LPCWSTR path : {u"\\Program Files\\Quorix\\NoSuchProgram.exe", u"\\Program Files\\Quorix\\kernel_test_child",
                       u"\\Windows\\notes.exe", u"\\Program Files\\Quorix\\..\\..\\bin\\sh.exe", u"kernel_test_child.exe",
                       u""}) {
    // Cleared in each round, otherwise the error of the previous path could satisfy the check for
    // this one.
    SetLastError(ERROR_SUCCESS);
    auto run = Start(path, u"exit 0");
    EXPECT_FALSE(run.started) << WideToUtf8(path);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << WideToUtf8(path);
  }
}

// A lock the test holds to keep a child waiting, released by the destructor.
class ReleaseLock {
 public:
  // The child opens the file itself and so competes for the lock. O_CLOEXEC matters: a descriptor
  // inherited by a started program would share this lock and keep it held after Release.
  explicit ReleaseLock(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~ReleaseLock() { Release(); }
  ReleaseLock(const ReleaseLock&) = delete;
  ReleaseLock& operator=(const ReleaseLock&) = delete;
  // Closing the descriptor gives up the lock. Setting -1 makes a second call harmless, as when the
  // destructor follows an explicit Release.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool AppearsWithin(const std::filesystem::path& path, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!std::filesystem::exists(path)) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(10);
  }
  return true;
}

TEST(KernelNamedMutexes, AMutexHeldByThisProcessExistsForASecondProcess) {
  quorix::testing::TempDevice device;
  {
    ScopedHandle mutex(CreateMutexW(nullptr, TRUE, u"QuorixFindAppMtx"));
    ASSERT_TRUE(mutex);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    auto probe = Start(kChild, u"mutex-probe QuorixFindAppMtx");
    ASSERT_TRUE(probe.started);
    // The child returns 183 when its own CreateMutexW reported ERROR_ALREADY_EXISTS, which is the
    // same number.
    EXPECT_EQ(ExitCodeOf(probe), ERROR_ALREADY_EXISTS);

    auto otherName = Start(kChild, u"mutex-probe QuorixFindAppMtx2");
    ASSERT_TRUE(otherName.started);
    EXPECT_EQ(ExitCodeOf(otherName), 0u) << "another name is another mutex";
  }
  auto afterClose = Start(kChild, u"mutex-probe QuorixFindAppMtx");
  ASSERT_TRUE(afterClose.started);
  EXPECT_EQ(ExitCodeOf(afterClose), 0u) << "gone with this process's last handle";
}

TEST(KernelNamedMutexes, AMutexHeldByASecondProcessExistsHere) {
  quorix::testing::TempDevice device;
  // Must be locked before the child starts; with a free lock the child would end at once and take
  // its mutex with it.
  ReleaseLock release(device.path() / "release.lock");
  auto holder = Start(kChild, u"mutex-hold Quorix Shared \"Name\"");
  ASSERT_TRUE(holder.started);
  // The child writes this file only after creating the mutex, so the CreateMutexW below is certain
  // to come second.
  ASSERT_TRUE(AppearsWithin(device.path() / "child-holds-mutex", kGuardMs));

  {
    ScopedHandle mutex(CreateMutexW(nullptr, TRUE, u"Quorix Shared \"Name\""));
    ASSERT_TRUE(mutex);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(mutex.get())) << "an existing mutex is not owned by the opener";
  }
  // The handle opened above is closed by now. Were it still open, this process would itself keep
  // the mutex in existence and the last check would fail.
  release.Release();
  EXPECT_EQ(ExitCodeOf(holder), 0u);

  ScopedHandle mutex(CreateMutexW(nullptr, TRUE, u"Quorix Shared \"Name\""));
  ASSERT_TRUE(mutex);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "the other process has ended";
}

TEST(KernelNamedMutexes, NamesNeverLeaveTheRunFolder) {
  quorix::testing::TempDevice device(quorix::testing::TempDevice::Bare);
  // Names that climb out, contain separators or are absolute, and one of 300 characters, longer
  // than the 255 a file name may have.
  const WideString names[] = {u"../../escape", u"\\..\\x", u"a/b", u"/etc/passwd", WideString(300, u'n')};
  for (const WideString& name : names) {
    ScopedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    ASSERT_TRUE(mutex) << WideToUtf8(name);
    const std::string file = quorix::kernel::DeviceLockFileName(name);
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_LE(file.size(), 255u);
    // Checked while the mutex handle is still open.
    EXPECT_TRUE(std::filesystem::exists(device.path() / "run" / file)) << file;
  }
  EXPECT_NE(quorix::kernel::DeviceLockFileName(u"a"), quorix::kernel::DeviceLockFileName(u"A"));
  // Looks through the whole device folder for anything created outside run and fs.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(device.path())) {
    const auto relative = entry.path().lexically_relative(device.path()).string();
    EXPECT_TRUE(relative.starts_with("run") || relative.starts_with("fs")) << relative;
  }
}

}  // namespace
