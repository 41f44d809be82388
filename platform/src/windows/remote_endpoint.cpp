// Publishing this process's windows and answering other processes (see remote_endpoint.h).
#include "windows/remote_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/windows.h"
#include "windows/internal_messages.h"
#include "windows/remote_protocol.h"
#include "windows/remote_windows.h"
#include "windows/sent_messages.h"
#include "windows/window_table.h"

namespace quorix::windows::remote {
namespace {

// Lets other processes of the same user find and reach this process's top-level windows. Publish
// writes their list to a file and, with the first window, starts a thread that waits on a socket
// and on a stop pipe. That thread serves one connection at a time: it checks the user, reads one
// request, performs it and sends one reply, and the two time limits keep a silent client or a busy
// window from blocking it for good. The mutex guards publishing and shutdown; the thread does not
// take it and relies on descriptors set before it starts.
constexpr int kReceiveTimeoutSeconds = 2;
// Shorter than the 6 seconds for which Ask waits, so a window that does not answer in time can
// still be reported with a status before the asker gives up.
constexpr DWORD kSendTimeoutMilliseconds = 5000;

std::vector<ListedWindow> CurrentWindows() {
  std::vector<ListedWindow> listed;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  for (Window* top : table.TopLevelsLocked())
    listed.push_back(ListedWindow{reinterpret_cast<std::uint64_t>(top->handle), top->windowClass->name, top->text});
  return listed;
}

// A stream may deliver a request in pieces, such as 16 bytes and then the other 24 of 40. A closed
// connection, an error or the time limit ends the read with false.
bool ReadExactly(int descriptor, void* target, std::size_t size) {
  auto* bytes = static_cast<char*>(target);
  while (size > 0) {
    ssize_t got = ::recv(descriptor, bytes, size, 0);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool PeerIsSameUser(int connection) {
  struct ucred peer {};
  socklen_t length = sizeof(peer);
  // The kernel supplies these credentials, not the peer. If they cannot be read, the peer counts
  // as a stranger.
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

Reply Perform(const Request& request) {
  Reply reply{0, static_cast<std::uint32_t>(Status::Done), 0};
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(request.handle));
  // Comes before any operation, so a child window or a handle that is no longer in use gets
  // NoWindow whatever was asked. Alive needs no more than this test.
  if (!IsTopLevel(window)) {
    reply.status = static_cast<std::uint32_t>(Status::NoWindow);
    return reply;
  }
  auto message = static_cast<UINT>(request.message);
  auto wParam = static_cast<WPARAM>(request.wParam);
  auto lParam = static_cast<LPARAM>(request.lParam);
  switch (static_cast<Operation>(request.operation)) {
    case Operation::Alive:
      break;
    case Operation::Foreground:
      // Answered once the window's thread has activated it.
      if (!SentMessages::Instance().SendAndWait(ThreadOfWindow(window), window, kForegroundRequest, 0, 0,
                                                kSendTimeoutMilliseconds))
        reply.status = static_cast<std::uint32_t>(Status::NoWindow);
      break;
    case Operation::Post:
      // The message is checked before it is queued, so a refused one never reaches the window's
      // thread.
      if (!MayCrossProcesses(window, message, wParam, lParam)) reply.status = static_cast<std::uint32_t>(Status::Refused);
      else if (!PostMessageW(window, message, wParam, lParam)) reply.status = static_cast<std::uint32_t>(Status::NoWindow);
      break;
    case Operation::Send: {
      if (!MayCrossProcesses(window, message, wParam, lParam)) {
        reply.status = static_cast<std::uint32_t>(Status::Refused);
        break;
      }
      // Runs the procedure on the window's own thread and, unlike SendMessageW, with a limit on
      // the wait. Without a result the asker gets NoWindow, which keeps it apart from a procedure
      // that returned 0.
      std::optional<LRESULT> result = SentMessages::Instance().SendAndWait(ThreadOfWindow(window), window, message,
                                                                           wParam, lParam, kSendTimeoutMilliseconds);
      if (result) reply.result = *result;
      else reply.status = static_cast<std::uint32_t>(Status::NoWindow);
      break;
    }
    default:
      reply.status = static_cast<std::uint32_t>(Status::Refused);
  }
  return reply;
}

}  // namespace

RemoteEndpoint& RemoteEndpoint::Instance() {
  static RemoteEndpoint endpoint;
  return endpoint;
}

RemoteEndpoint::~RemoteEndpoint() {
  std::lock_guard lock(mutex_);
  if (listening_) {
    char stop = 1;
    // The byte wakes the thread from its poll. The join has to come before the descriptors are
    // closed, because the thread uses them until it ends, and it cannot deadlock on the mutex held
    // here, which the thread does not take.
    [[maybe_unused]] ssize_t written = ::write(stopSignal_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(stopSignal_[0]);
    ::close(stopSignal_[1]);
    std::error_code ignored;
    std::filesystem::remove(SocketFile(::getpid()), ignored);
  }
  if (published_) {
    std::error_code ignored;
    std::filesystem::remove(ListFile(::getpid()), ignored);
  }
}

void RemoteEndpoint::Publish() {
  // Taken before the mutex, so the table's lock and this one are not held together.
  std::vector<ListedWindow> windows = CurrentWindows();
  std::lock_guard lock(mutex_);
  // A process that has had no windows leaves no file. Once a list is out, an empty one is written
  // too, so that others see the last window go.
  if (windows.empty() && !published_) return;
  // If starting fails, the flag stays false and the next call with windows tries again.
  if (!listening_ && !windows.empty()) listening_ = StartListening();
  std::filesystem::path file = ListFile(::getpid());
  // The list is written beside the real file and renamed over it, so a reader finds the old list
  // or the new one, not half of one. Readers skip the temporary name, because the pid in it is
  // followed by more text.
  std::filesystem::path temporary = file;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    std::string bytes = EncodeList(windows);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  published_ = !error;
}

bool RemoteEndpoint::StartListening() {
  std::string path = SocketFile(::getpid()).string();
  sockaddr_un address{};
  // The path must fit together with its closing zero, so a length equal to the field's size is
  // already too long.
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) return false;
  // The mode is narrowed before listening starts, so no connection can be made while the socket
  // file still has its default mode.
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(listener_, 8) != 0 || ::pipe2(stopSignal_, O_CLOEXEC) != 0) {
    ::close(listener_);
    listener_ = -1;
    return false;
  }
  // Comes last, since the new thread reads the listener and the pipe at once.
  thread_ = std::thread(&RemoteEndpoint::Serve, this);
  return true;
}

void RemoteEndpoint::Serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stopSignal_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    // Stopping goes first: a connection that is waiting at that moment is no longer answered.
    if (waits[1].revents) return;
    if (!(waits[0].revents & POLLIN)) continue;
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void RemoteEndpoint::Answer(int connection) {
  if (!PeerIsSameUser(connection)) return;
  timeval timeout{kReceiveTimeoutSeconds, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  Request request{};
  // An incomplete request or a wrong magic number gets no reply; the other side just sees the
  // connection close.
  if (!ReadExactly(connection, &request, sizeof(request)) || request.magic != kRequestMagic) return;
  Reply reply = Perform(request);
  // Without this flag, a client that has already gone would raise SIGPIPE, which by default ends
  // the process.
  [[maybe_unused]] ssize_t sent = ::send(connection, &reply, sizeof(reply), MSG_NOSIGNAL);
}

}  // namespace quorix::windows::remote
