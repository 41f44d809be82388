// Thread priorities as real scheduling priorities: each of the platform's eight
// priority levels is a nice value of the Linux thread, relative to the nice
// value the process started with (which is what "normal" means here).
#pragma once

#include "platform/types.h"

namespace quorix::kernel {

// The nice value for a platform priority (0 highest .. 7 idle).
int NiceForPriority(int priority);

// The platform priority nearest to a nice value.
int PriorityForNice(int nice);

// Sets / reads the nice value of one thread of this process by its id; false
// (last error set) when the host refuses, e.g. raising a priority without the
// right to.
bool SetThreadNice(DWORD threadId, int nice);
bool GetThreadNice(DWORD threadId, int* nice);

}  // namespace quorix::kernel
