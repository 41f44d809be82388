// The few threads that help the scans, kept for the life of the process. A
// helper thread made for one scan starts on the processor of the thread that
// made it, and the host is slow to move either of them while both run, so
// the two often share one processor for the whole scan; a kept thread, woken
// from its wait, goes to a free processor. A kept thread also keeps its
// connection to the store, with what that has read, from one scan to the next.
#pragma once

#include <functional>

// Runs own on the calling thread and, beside it, job on up to helpers threads
// of the pool (made on first need, at most three, at the calling thread's
// priority: callers of another priority have threads of their own). A job that no pool thread has
// begun by the time own returns does not run. Returns once every job begun has
// ended. job and own must not throw.
void RunBesideHelpers(unsigned helpers, const std::function<void()>& job, const std::function<void()>& own);

// Makes count more pool threads now (the pool holds three at most), so that
// the first scans that want them find them waiting: a worker that may spread
// its scans asks for its helpers when it starts.
void ReserveHelpers(unsigned count);
