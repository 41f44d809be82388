// Windows of other processes: finding them through the list files, and the
// requests to their processes (see remote_windows.h).
#include "windows/remote_windows.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/device_folder.h"
#include "platform/errors.h"
#include "windows/remote_endpoint.h"
#include "windows/remote_protocol.h"
#include "windows/window_class_table.h"

namespace quorix::windows::remote {
namespace {

// Foreign handles: bit 44 set, the proxy's index above the two low bits.
constexpr std::uintptr_t kForeignBit = std::uintptr_t{1} << 44;
// An index below this limit, shifted left by two, stays below bit 42 and so cannot touch the bit
// that marks foreign handles.
constexpr std::uintptr_t kMaxProxies = std::uintptr_t{1} << 40;
constexpr int kReplyTimeoutSeconds = 6;

// A window of another process, with the handle as that process knows it. The number is only sent
// back to its owner and means nothing here.
struct Proxy {
  long pid;
  std::uint64_t handle;
};

std::mutex proxyMutex;
// Entries are added but not removed or reordered, so an index inside a handle names the same
// window for as long as this process runs. Guarded by proxyMutex.
std::vector<Proxy> proxies;

std::optional<Proxy> ProxyOf(HWND window) {
  auto value = reinterpret_cast<std::uintptr_t>(window);
  if (!(value & kForeignBit)) return std::nullopt;
  // Undoes the packing in HandleFor: index 3 is stored as 12 beside the foreign bit, and clearing
  // the bit and shifting gives 3 again. A handle whose index was not given out yields nothing.
  std::uintptr_t index = (value & ~kForeignBit) >> 2;
  std::lock_guard lock(proxyMutex);
  if (index >= proxies.size()) return std::nullopt;
  // Returns a copy, so the lock is not held during the request that follows.
  return proxies[index];
}

// Gives the same handle each time the same window is found, so callers can compare handles. Search
// and insertion share one lock, or two threads could add the window twice.
HWND HandleFor(long pid, std::uint64_t handle) {
  std::lock_guard lock(proxyMutex);
  for (std::size_t index = 0; index < proxies.size(); ++index)
    if (proxies[index].pid == pid && proxies[index].handle == handle)
      return reinterpret_cast<HWND>(kForeignBit | (index << 2));
  if (proxies.size() >= kMaxProxies) return nullptr;
  proxies.push_back(Proxy{pid, handle});
  return reinterpret_cast<HWND>(kForeignBit | ((proxies.size() - 1) << 2));
}

// Signal 0 delivers nothing and only tests for the process. EPERM means it exists but may not be
// signalled by this user.
bool ProcessRuns(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The pid of a list file name "windows-<pid>", or 0.
long PidOfListFile(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  constexpr std::string_view prefix = "windows-";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  long pid = 0;
  const char* begin = name.data() + prefix.size();
  const char* end = name.data() + name.size();
  // The digits must reach the end of the name: "windows-412" gives 412, while "windows-412.sock"
  // and "windows-412.new" give 0.
  auto [rest, error] = std::from_chars(begin, end, pid);
  return error == std::errc() && rest == end && pid > 0 ? pid : 0;
}

// Opens a connection for this one request, as the other side answers once and closes. An empty
// result means that no complete reply came, whatever the cause; a refusal is still a reply, and
// its status is left to the caller.
std::optional<Reply> Ask(const Proxy& proxy, Operation operation, UINT message, WPARAM wParam, LPARAM lParam) {
  std::string path = SocketFile(proxy.pid).string();
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection < 0) return std::nullopt;
  // Closes the socket on each of the returns below.
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{connection};
  timeval timeout{kReplyTimeoutSeconds, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return std::nullopt;
  // Carries the owner's handle from the proxy, not the foreign handle used in this process.
  Request request{kRequestMagic, static_cast<std::uint32_t>(operation), proxy.handle, message, 0,
                          static_cast<std::uint64_t>(wParam), static_cast<std::int64_t>(lParam)};
  if (::send(connection, &request, sizeof(request), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(request)))
    return std::nullopt;
  Reply reply{};
  std::size_t got = 0;
  // The reply may arrive in pieces too. The time limit applies to each receive, and a connection
  // closed early ends the loop with no result.
  while (got < sizeof(reply)) {
    ssize_t part = ::recv(connection, reinterpret_cast<char*>(&reply) + got, sizeof(reply) - got, 0);
    if (part <= 0) return std::nullopt;
    got += static_cast<std::size_t>(part);
  }
  return reply;
}

// The reply when the other process did the request; otherwise the last error
// says why not: refused by the receiver, or no such window there.
std::optional<Reply> RequestFor(HWND window, Operation operation, UINT message, WPARAM wParam, LPARAM lParam) {
  std::optional<Proxy> proxy = ProxyOf(window);
  std::optional<Reply> reply = proxy ? Ask(*proxy, operation, message, wParam, lParam) : std::nullopt;
  if (reply && reply->status == static_cast<std::uint32_t>(Status::Done)) return reply;
  const bool refused = reply && reply->status == static_cast<std::uint32_t>(Status::Refused);
  // Only an explicit refusal counts as denied access. An unknown proxy, a process that cannot be
  // reached, a timeout and a missing window all read as an invalid handle.
  SetLastError(refused ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
  return std::nullopt;
}

}  // namespace

// Looks at the bit alone, so a foreign handle that was never given out is still sent this way and
// then fails in RequestFor.
bool IsForeign(HWND window) { return (reinterpret_cast<std::uintptr_t>(window) & kForeignBit) != 0; }

// Returns the first match in the order in which the folder lists its files, which is not defined.
// A null class name or title matches any window.
HWND FindForeign(LPCWSTR className, LPCWSTR windowName) {
  std::error_code error;
  std::filesystem::directory_iterator entries(DeviceRunFolder(), error);
  if (error) return nullptr;
  for (const auto& entry : entries) {
    long pid = PidOfListFile(entry.path());
    // Skips this process, whose windows are not foreign, and files left behind by processes that
    // have ended.
    if (!pid || pid == ::getpid() || !ProcessRuns(pid)) continue;
    std::optional<std::vector<ListedWindow>> listed = ReadListFile(entry.path());
    if (!listed) continue;
    for (const ListedWindow& window : *listed) {
      // A class given as a number cannot match, since the lists carry names only. It is tested
      // first because it is no pointer that WideView could read.
      if (className && (IS_INTRESOURCE(className) || !SameNameIgnoringCase(window.className, WideView(className))))
        continue;
      // Titles must match exactly, case included.
      if (windowName && window.title != WideView(windowName)) continue;
      return HandleFor(pid, window.handle);
    }
  }
  return nullptr;
}

bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Success means that the other process has queued the message, not that the window has handled
  // it.
  return RequestFor(window, Operation::Post, message, wParam, lParam).has_value();
}

std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  std::optional<Reply> reply = RequestFor(window, Operation::Send, message, wParam, lParam);
  // Keeps a failed request apart from a procedure that returned 0.
  if (!reply) return std::nullopt;
  return static_cast<LRESULT>(reply->result);
}

bool BringToFront(HWND window) { return RequestFor(window, Operation::Foreground, 0, 0, 0).has_value(); }

bool IsAlive(HWND window) {
  std::optional<Proxy> proxy = ProxyOf(window);
  // Spares the connection attempt when the process has ended. The request goes straight to Ask, so
  // a window that is gone gives false without RequestFor setting the last error.
  if (!proxy || !ProcessRuns(proxy->pid)) return false;
  std::optional<Reply> reply = Ask(*proxy, Operation::Alive, 0, 0, 0);
  return reply && reply->status == static_cast<std::uint32_t>(Status::Done);
}

// The list is a snapshot, so a new window or title becomes visible to other processes only with
// the next call.
void PublishTopLevelWindows() { RemoteEndpoint::Instance().Publish(); }

}  // namespace quorix::windows::remote
