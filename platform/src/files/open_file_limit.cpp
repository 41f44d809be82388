// The process's limit on open descriptors. The handheld limits open files only by
// memory, and programs rely on that (the find tool keeps every matching note
// open), while a host's soft limit is often 1024. The layer lifts the soft limit
// to the hard limit as it loads, before any program code runs.
#include <sys/resource.h>

namespace {

void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  // An unlimited hard limit may be refused as a soft one; the old limit then stays.
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

[[maybe_unused]] const bool raised = (RaiseOpenFileLimit(), true);

}  // namespace
