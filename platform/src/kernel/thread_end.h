// What a thread leaves behind when it ends. A thread of the layer (CreateThread)
// releases it itself before its handle becomes signalled, so that whoever waited
// for the handle finds the thread's queue gone and its mutexes abandoned. Other
// threads (the main thread, threads of host libraries) release it through
// thread-local destructors when they exit.
#pragma once

namespace quorix::kernel {

// Marks every mutex the calling thread owns as abandoned and wakes its waiters.
void AbandonCurrentThreadMutexes();

// Removes the calling thread's message queue; later posts to it fail.
void EndCurrentThreadQueue();

inline void ReleaseCurrentThreadState() {
  AbandonCurrentThreadMutexes();
  EndCurrentThreadQueue();
}

}  // namespace quorix::kernel
