// The process's limit on open descriptors. The handheld limits open files only by
// memory, and programs rely on that (the find tool keeps every matching note
// open), while a host's soft limit is often 1024. The layer lifts the soft limit
// to the hard limit as it loads, before any program code runs.
//
// It also makes room in the descriptor table for the files such a program keeps
// open. The host grows that table by doublings, and once the process has a second
// thread every doubling waits for a full RCU grace period (each thread may be
// installing a descriptor in the old table): 10 to 20 ms each, which a find that
// keeps a few thousand notes open pays several times over. Grown here, while the
// loading thread is the only one, the table costs no wait; it never shrinks.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Descriptors the table holds from the start: room for every note of a large
// device held open at once. The table costs 8 bytes of kernel memory a slot.
constexpr rlim_t kDescriptorsReserved = 8192;

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  // An unlimited hard limit may be refused as a soft one; the old limit then stays.
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Occupies the highest slot to be reserved for a moment (or the first free one
// above it), which grows the table to hold it; closing it leaves the table as
// large. The limit, just raised, caps what is reserved.
void ReserveDescriptorTable() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == 0) return;
  const rlim_t slots = std::min(kDescriptorsReserved, limit.rlim_cur);
  const int highest = static_cast<int>(slots - 1);
  const int probe = ::open("/", O_PATH | O_CLOEXEC);
  if (probe < 0) return;
  if (probe < highest) {
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, highest);
    if (high >= 0) ::close(high);
  }
  ::close(probe);
}

[[maybe_unused]] const bool raised = (RaiseOpenFileLimit(), ReserveDescriptorTable(), true);

}  // namespace
