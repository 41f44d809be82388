// The watch loop (see sync_watch.h): inotify and a signal pipe under one poll.
#include "sync_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>

#include "sync_lock.h"
#include "sync_run.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a source stays quiet before it is synced, and the longest a
// steady stream of changes can hold a sync back.
constexpr auto SettleTime = std::chrono::milliseconds(300);
// Counted from the first unsynced change, while SettleTime counts from the latest. With a change
// every 100 ms from 0 on, the quiet deadline keeps moving and this one makes the source due at 2
// s.
constexpr auto LongestDelay = std::chrono::seconds(2);
// How often missing source paths are looked for.
constexpr auto MissingCheck = std::chrono::seconds(1);

// IN_ONLYDIR is a flag, not an event: with it the kernel refuses a path that is no folder. Opening
// and reading are left out, so reading the source files does not mark a source again.
constexpr std::uint32_t WatchedEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                        IN_MOVE_SELF | IN_ATTRIB | IN_MODIFY | IN_ONLYDIR;

// SIGINT and SIGTERM turned into a byte on a pipe, whichever thread of the
// process receives them, so a signal ends the poll and never cuts a write short.
int signalPipeWriteEnd = -1;

// Calls only write, which is async-signal-safe, and puts errno back because the interrupted code
// may be about to read it. The pipe is non-blocking, so a full one drops the byte instead of
// hanging; the bytes already in it still report the signal.
extern "C" void NoteEndSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(signalPipeWriteEnd, &byte, 1);
  errno = saved;
}

class EndSignals {
 public:
  EndSignals() {
    if (::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) throw ToolError(std::string("cannot wait for signals: ") + std::strerror(errno));
    // Set before the handlers are installed, as a signal may arrive right after sigaction.
    signalPipeWriteEnd = fds_[1];
    struct sigaction action {};
    action.sa_handler = NoteEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
  }
  // The old handlers come back before the descriptors close; otherwise a late signal would write
  // to a closed or reused descriptor.
  ~EndSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
    signalPipeWriteEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  int fd() const { return fds_[0]; }
  // Nothing drains the pipe, so once a signal has come this stays true for every later check,
  // including those made during a sync.
  bool Arrived() const {
    pollfd entry{fds_[0], POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
  }

 private:
  int fds_[2] = {-1, -1};
  struct sigaction previousInt_ {}, previousTerm_ {};
};

class Inotify {
 public:
  Inotify() : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ < 0) throw ToolError(std::string("cannot watch folders (inotify): ") + std::strerror(errno));
  }
  ~Inotify() { ::close(fd_); }
  Inotify(const Inotify&) = delete;
  Inotify& operator=(const Inotify&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct WatchedSource {
  SyncSource source;
  bool dirty = true;  // the first round syncs every source
  bool complete = false;  // every path of the source is there and watched
  // Both start at the clock's epoch, which puts the deadlines in the past and makes the first
  // round due without a wait.
  Clock::time_point firstChange{}, lastChange{};
};

class Watcher {
 public:
  Watcher(const std::vector<SyncSource>& sources, std::ostream& out) : out_(out) {
    for (const SyncSource& source : sources) sources_.push_back({source});
  }

  void Run() {
    out_ << "watching " << sources_.size() << (sources_.size() == 1 ? " source" : " sources") << "; SIGINT or SIGTERM ends\n";
    out_.flush();
    auto nextMissingCheck = Clock::now();
    while (!signals_.Arrived()) {
      const auto now = Clock::now();
      if (now >= nextMissingCheck) {
        for (WatchedSource& watched : sources_) {
          if (!watched.complete && !watched.dirty && AllPathsThere(watched.source)) MarkDirty(watched, now);
        }
        nextMissingCheck = now + MissingCheck;
      }
      SyncSettled(now);
      if (signals_.Arrived()) break;
      Wait(std::min(nextMissingCheck, NextSync()));
    }
    out_ << "watch ended\n";
    out_.flush();
  }

 private:
  static bool AllPathsThere(const SyncSource& source) {
    std::error_code error;
    for (const std::string& path : source.paths)
      if (!fs::exists(path, error)) return false;
    return true;
  }

  // firstChange moves only when a clean source becomes dirty, lastChange on every call, so a burst
  // pushes back the quiet deadline but not the LongestDelay one.
  void MarkDirty(WatchedSource& watched, Clock::time_point now) {
    if (!watched.dirty) watched.firstChange = now;
    watched.dirty = true;
    watched.lastChange = now;
  }

  Clock::time_point NextSync() const {
    // With nothing dirty this stays the largest time point, and the minimum taken in Run falls
    // back to the next check for missing paths.
    Clock::time_point next = Clock::time_point::max();
    for (const WatchedSource& watched : sources_) {
      if (watched.dirty) next = std::min(next, std::min(watched.lastChange + SettleTime, watched.firstChange + LongestDelay));
    }
    return next;
  }

  // Syncs the sources whose changes have settled, in one sync under the lock.
  void SyncSettled(Clock::time_point now) {
    std::vector<SyncSource> due;
    std::vector<WatchedSource*> syncing;
    for (WatchedSource& watched : sources_) {
      if (watched.dirty && (now >= watched.lastChange + SettleTime || now >= watched.firstChange + LongestDelay)) {
        watched.dirty = false;
        // Watches first: a change made while the sync runs marks the source again.
        AddWatches(watched);
        due.push_back(watched.source);
        syncing.push_back(&watched);
      }
    }
    if (due.empty()) return;
    try {
      SyncLock lock(std::cerr);
      SyncSources(due, out_, [this] { return signals_.Arrived(); });
    } catch (const ToolError& error) {
      std::cerr << "quorix-device: sync failed: " << error.what() << "\n";
      // Takes a fresh time, since the sync may have run long: the retry then waits a full
      // SettleTime instead of starting at once.
      for (WatchedSource* watched : syncing) MarkDirty(*watched, Clock::now());
    }
  }

  void AddWatch(const fs::path& folder, std::size_t index) {
    // A folder already watched gives its existing descriptor back, so repeating this before each
    // sync is harmless and picks up new folders.
    const int wd = inotify_add_watch(inotify_.fd(), folder.c_str(), WatchedEvents);
    if (wd >= 0) sourceOfWatch_[wd] = index;
  }

  void AddWatches(WatchedSource& watched) {
    // The argument must be an element of sources_. That vector does not grow after the
    // constructor, so stored indexes stay valid.
    const std::size_t index = static_cast<std::size_t>(&watched - sources_.data());
    watched.complete = AllPathsThere(watched.source);
    for (const std::string& path : watched.source.paths) {
      std::error_code error;
      if (!fs::is_directory(path, error)) {
        if (fs::exists(path, error)) AddWatch(fs::path(path).parent_path(), index);  // a source that is one file
        continue;
      }
      AddWatch(path, index);
      // An inotify watch does not reach into subfolders, so each gets its own; hidden ones are
      // neither watched nor entered.
      for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        if (IsHiddenEntry(it->path())) {
          if (it->is_directory(error)) it.disable_recursion_pending();
        } else if (it->is_directory(error)) {
          AddWatch(it->path(), index);
        }
      }
    }
  }

  void Wait(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    pollfd entries[2] = {{inotify_.fd(), POLLIN, 0}, {signals_.fd(), POLLIN, 0}};
    // The cast drops fractions, so 1 ms is added: 299.6 ms left becomes 299, then 300, and poll
    // does not wake just short of the deadline. A deadline already past gives 0.
    const int timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 1000));
    if (::poll(entries, 2, timeout) <= 0 || !(entries[0].revents & POLLIN)) return;
    ReadEvents();
  }

  void ReadEvents() {
    alignas(inotify_event) char buffer[16 * 1024];
    const auto now = Clock::now();
    // The descriptor is non-blocking, so this empties the queue and ends when read fails with
    // nothing left.
    for (ssize_t length; (length = ::read(inotify_.fd(), buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        // Records vary in length, as len counts the name and its padding; the step is taken here
        // so that the continues below cannot skip it.
        at += sizeof(inotify_event) + event->len;
        // The kernel dropped events and cannot tell for which folders, so every source has to be
        // synced again.
        if (event->mask & IN_Q_OVERFLOW) {
          for (WatchedSource& watched : sources_) MarkDirty(watched, now);
          continue;
        }
        const auto found = sourceOfWatch_.find(event->wd);
        if (found == sourceOfWatch_.end()) continue;
        MarkDirty(sources_[found->second], now);
        if (event->mask & IN_IGNORED) sourceOfWatch_.erase(found);  // the folder is gone
      }
    }
  }

  std::ostream& out_;
  std::vector<WatchedSource> sources_;
  EndSignals signals_;
  Inotify inotify_;
  std::map<int, std::size_t> sourceOfWatch_;
};

}  // namespace

void WatchSources(const std::vector<SyncSource>& sources, std::ostream& out) { Watcher(sources, out).Run(); }

}  // namespace quorix::device_tool
