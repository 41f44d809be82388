// Mapping the platform's thread priorities onto Linux nice values.
#include "kernel/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/errors.h"

namespace quorix::kernel {
namespace {

// Offsets from the normal nice value for priorities 0 (time critical) to 7
// (idle). Five nice steps make a lower priority get about a third of the CPU of
// the next higher one when both are busy.
constexpr int kNiceOffsets[] = {-15, -10, -5, 0, 5, 10, 15, 19};
constexpr int kMinNice = -20;
constexpr int kMaxNice = 19;

// The process's nice value when the layer first needed it: "normal".
int NormalNice() {
  static const int normal = [] {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    return errno == 0 ? nice : 0;
  }();
  return normal;
}

}  // namespace

int NiceForPriority(int priority) {
  return std::clamp(NormalNice() + kNiceOffsets[std::clamp(priority, 0, 7)], kMinNice, kMaxNice);
}

int PriorityForNice(int nice) {
  int best = 3;
  for (int priority = 0; priority <= 7; ++priority) {
    if (std::abs(NiceForPriority(priority) - nice) < std::abs(NiceForPriority(best) - nice)) best = priority;
  }
  return best;
}

bool SetThreadNice(DWORD threadId, int nice) {
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0) return true;
  SetLastError(errno == EACCES || errno == EPERM ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
  return false;
}

bool GetThreadNice(DWORD threadId, int* nice) {
  errno = 0;
  const int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
  if (errno != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  *nice = value;
  return true;
}

}  // namespace quorix::kernel
