// Windows of another process on the same device: finding them, posting and
// sending to them, bringing them to the front, and what may not cross.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "headless_test_support.h"
#include "platform/device_folder.h"

extern char** environ;

namespace quorix::testing {
namespace {

class RemoteWindowTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    logFile_ = device_.path() / "peer.log";
    std::filesystem::path peer = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "window_peer";
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string program = peer.string();
    std::string log = logFile_.string();
    char* arguments[] = {program.data(), log.data(), nullptr};
    ASSERT_EQ(posix_spawn(&peer_, program.c_str(), &actions, nullptr, arguments, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    // The handshake: the peer prints "ready" once its windows exist.
    char buffer[16] = {};
    ssize_t got = ::read(output[0], buffer, sizeof(buffer) - 1);
    ::close(output[0]);
    ASSERT_GT(got, 0);
    ASSERT_EQ(std::string(buffer, 5), "ready");
  }
  void TearDown() override {
    if (peer_ > 0) {
      ::kill(peer_, SIGTERM);
      ::waitpid(peer_, nullptr, 0);
    }
    HeadlessTest::TearDown();
  }
  int WaitForPeer() {
    int status = 0;
    ::waitpid(peer_, &status, 0);
    peer_ = 0;
    return status;
  }

  // What reached the peer's windows so far.
  std::string PeerLog() const {
    std::ifstream log(logFile_);
    std::stringstream content;
    content << log.rdbuf();
    return content.str();
  }

  std::filesystem::path logFile_;
  pid_t peer_ = 0;
};

TEST_F(RemoteWindowTest, FoundWindowTakesPostsSendsAndComesToTheFront) {
  HWND local = TopLevel(u"Peer A");  // a local window of another class and the same title
  HWND first = FindWindowW(u"peerclass", u"Peer A");
  HWND second = FindWindowW(u"PeerClass", u"Peer B");
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first, second);
  EXPECT_NE(first, local);
  EXPECT_EQ(FindWindowW(u"PeerClass", u"Peer A"), first);  // the same handle each time
  EXPECT_TRUE(IsWindow(first));
  EXPECT_FALSE(FindWindowW(u"PeerClass", u"Peer C"));

  EXPECT_TRUE(PostMessageW(first, WM_USER + 1, 5, 6));
  // Sent after the post, answered after it was handled.
  EXPECT_EQ(SendMessageW(first, WM_USER + 2, 20, 22), 42);
  EXPECT_EQ(PeerLog(), "A user+1 5 6\nA user+2 20 22\n");

  EXPECT_EQ(SendMessageW(first, WM_USER + 3, 0, 0), 0);  // Peer B was shown last
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(first) | 1)));
  EXPECT_EQ(SendMessageW(first, WM_USER + 3, 0, 0), 1);
  EXPECT_EQ(SendMessageW(second, WM_USER + 3, 0, 0), 0);
  EXPECT_EQ(GetForegroundWindow(), local);  // this process's own foreground is its own

  EXPECT_TRUE(PostMessageW(first, WM_CLOSE, 0, 0));
  int status = WaitForPeer();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(IsWindow(first));
  EXPECT_FALSE(PostMessageW(first, WM_USER + 1, 0, 0));
  EXPECT_EQ(FindWindowW(u"PeerClass", nullptr), nullptr);
}

TEST_F(RemoteWindowTest, MessagesCarryingPointersDoNotCross) {
  HWND peer = FindWindowW(u"PeerClass", nullptr);
  ASSERT_TRUE(peer);
  WCHAR text[] = u"x";
  EXPECT_FALSE(PostMessageW(peer, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
  EXPECT_EQ(SendMessageW(peer, WM_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), 0);
  EXPECT_FALSE(PostMessageW(peer, WM_TIMER, 1, reinterpret_cast<LPARAM>(&RecordingProc)));
  EXPECT_TRUE(PostMessageW(peer, WM_COMMAND, 1, 0));
  EXPECT_EQ(SendMessageW(peer, WM_USER + 2, 1, 2), 3);  // still answering
}

// A private message crosses only to a window that accepted it, and only with
// parameters that keep the rules it gave; nothing refused reaches the procedure.
TEST_F(RemoteWindowTest, PrivateMessagesCrossOnlyWhereTheReceiverAcceptedThem) {
  HWND peerA = FindWindowW(u"PeerClass", u"Peer A");
  HWND peerB = FindWindowW(u"PeerClass", u"Peer B");
  ASSERT_TRUE(peerA);
  ASSERT_TRUE(peerB);
  int local = 0;
  const auto pointer = reinterpret_cast<std::uintptr_t>(&local);
  struct Refused {
    const char* why;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const Refused refused[] = {
      {"accepted by neither window", peerA, WM_USER + 4, 1, 2},
      {"accepted by the other window only", peerB, WM_USER + 1, 1, 2},
      {"a pointer where lParam must be 0", peerA, WM_USER + 3, 0, static_cast<LPARAM>(pointer)},
      {"a pointer where wParam must be 0", peerA, WM_USER + 3, static_cast<WPARAM>(pointer), 0},
      {"an application message nobody accepted", peerA, WM_APP + 1, 1, 2},
      {"the last private message", peerA, 0xBFFF, 1, 2},
      {"a registered message", peerA, 0xC000, 1, 2},
  };
  for (const Refused& each : refused) {
    SCOPED_TRACE(each.why);
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(each.window, each.message, each.wParam, each.lParam));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(SendMessageW(each.window, each.message, each.wParam, each.lParam), 0);
  }
  // The accepted forms still arrive, after everything above; the log shows
  // that nothing refused got through.
  EXPECT_TRUE(PostMessageW(peerA, WM_USER + 1, static_cast<WPARAM>(pointer), 7));
  EXPECT_EQ(SendMessageW(peerB, WM_USER + 2, 40, 2), 42);
  EXPECT_EQ(SendMessageW(peerB, WM_USER + 3, 0, 0), 1);  // Peer B was shown last
  EXPECT_EQ(PeerLog(), "A user+1 " + std::to_string(pointer) + " 7\nB user+2 40 2\nB user+3 0 0\n");
}

TEST_F(RemoteWindowTest, OnlyAWindowOfThisProcessCanAcceptAPrivateMessage) {
  HWND local = TopLevel(u"Local");
  HWND peer = FindWindowW(u"PeerClass", u"Peer A");
  ASSERT_TRUE(peer);
  using quorix::CrossProcessParameter;
  struct Case {
    const char* why;
    HWND window;
    UINT message;
    bool accepted;
  };
  const Case cases[] = {
      {"the first private message", local, WM_USER, true},
      {"the last private message", local, 0xBFFF, true},
      {"a system message that carries a pointer", local, WM_SETTEXT, false},
      {"a registered message", local, 0xC000, false},
      {"a window of another process", peer, WM_USER + 4, false},
      {"no window", nullptr, WM_USER, false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.why);
    EXPECT_EQ(AcceptFromOtherProcesses(each.window, each.message, CrossProcessParameter::Number,
                                       CrossProcessParameter::Number),
              each.accepted);
  }
  EXPECT_FALSE(PostMessageW(peer, WM_USER + 4, 0, 0));  // still refused there
}

TEST_F(RemoteWindowTest, ListFilesOfOtherProcessesAreCheckedBeforeUse) {
  // A damaged list of a process that is running (this one's parent) must not
  // be trusted: a count far beyond the bytes there.
  std::filesystem::path forged = DeviceRunFolder() / ("windows-" + std::to_string(::getppid()));
  {
    std::ofstream out(forged, std::ios::binary);
    const std::uint32_t header[2] = {0x4C57584Fu, 0xFFFFFFFFu};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
  }
  EXPECT_EQ(FindWindowW(u"Anything", nullptr), nullptr);
  EXPECT_TRUE(FindWindowW(u"PeerClass", u"Peer B"));
  std::filesystem::remove(forged);
}

}  // namespace
}  // namespace quorix::testing
