// The kernel of the handheld platform: handles, threads, events, mutexes, waits,
// per-thread message queues, time, libraries, processes and system queries.
// Every operation keeps the platform's semantics and sets the calling thread's
// last error on failure (see platform/errors.h).
//
// Example: the start handshake of an engine thread.
//   HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
//   HANDLE thread = CreateThread(nullptr, 0, Proc, ready, CREATE_SUSPENDED, &id);
//   SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL);
//   ResumeThread(thread);
//   HANDLE both[] = {ready, thread};
//   WaitForMultipleObjects(2, both, FALSE, INFINITE);  // WAIT_OBJECT_0: ready
#pragma once

#include "platform/errors.h"
#include "platform/types.h"
#include "platform/wide_string.h"

// Error codes the kernel reports besides those of platform/errors.h.
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;  // posting to a thread without a message queue

// ---- handles --------------------------------------------------------------
// Closes a handle of any kind (thread, event, mutex, process, file, database,
// ...). An object ends with its last handle; a named object then frees its name.
BOOL CloseHandle(HANDLE handle);

// ---- threads --------------------------------------------------------------
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x4;
constexpr DWORD STILL_ACTIVE = 0x103;

// Priorities as the handheld numbers them: 0 is the highest, 7 idle; 3 normal.
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 1;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
constexpr int THREAD_PRIORITY_NORMAL = 3;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
constexpr int THREAD_PRIORITY_LOWEST = 5;
constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
constexpr int THREAD_PRIORITY_IDLE = 7;
constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// A new thread runs at normal priority, or waits for ResumeThread when created
// with CREATE_SUSPENDED. Its handle is signalled once it has ended (its message
// queue is gone and mutexes it still owned are abandoned by then). The stack
// size is a hint; the host's default is larger than any the programs ask for.
HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
// Previous suspend count, or 0xFFFFFFFF on failure.
DWORD ResumeThread(HANDLE thread);
// Priorities are real: each level is a nice value of the host thread relative to
// the process's (below normal = 5 steps nicer). The host lets an unprivileged
// process only lower priorities; raising one fails with ERROR_ACCESS_DENIED.
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetCurrentThreadId();  // the host thread id (also valid for setpriority)
HANDLE GetCurrentThread();   // a pseudo handle valid in the calling thread
// Ends the calling thread, unwinding its stack. As on the handheld, the process
// goes on while other threads run, also when the main thread calls it.
[[noreturn]] void ExitThread(DWORD exitCode);
// STILL_ACTIVE while the thread runs. Also accepts the thread handle that
// CreateProcessW returns.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// ---- synchronisation ------------------------------------------------------
// Named events share one namespace with named mutexes within the process.
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A named mutex is visible to every process of the same device; creating one
// whose name exists (in this process, or held by another process of the device)
// returns a handle and sets ERROR_ALREADY_EXISTS, otherwise ERROR_SUCCESS. Only
// the creator gets initial ownership. Ownership itself (waits, release) is
// within the process: across processes only the name's existence is shared.
// Ownership is recursive.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
// Fails with ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;  // + index: a mutex whose owner ended without releasing it
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Waits for events, mutexes, threads and processes. Results: WAIT_OBJECT_0 +
// index (the first signalled one, or 0 when all were waited for and taken
// together), WAIT_ABANDONED_0 + index, WAIT_TIMEOUT, or WAIT_FAILED with the
// last error set (ERROR_INVALID_HANDLE for a handle that cannot be waited for;
// ERROR_INVALID_PARAMETER for no or too many handles, or one object twice in a
// wait for all).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- message queues -------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// A thread has a queue once it has called GetMessageW or PeekMessageW (or made
// a window); posting to a thread without one fails with ERROR_INVALID_THREAD_ID.
// Messages posted by one thread arrive in the order it posted them.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Blocks; returns 0 for WM_QUIT, -1 on error, otherwise non-zero. The window
// filter admits that window and its descendants (null: every message; -1:
// thread messages only); filterMin..filterMax admit a range (0, 0: every
// message). WM_QUIT passes every filter.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
// The same without waiting; PM_NOREMOVE leaves the message in the queue.
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
// Marks the calling thread's queue to answer WM_QUIT (wParam = exitCode) once
// the messages posted before it have been taken.
void PostQuitMessage(int exitCode);

// ---- time -----------------------------------------------------------------
void Sleep(DWORD milliseconds);
DWORD GetTickCount();  // milliseconds of a monotonic clock; wraps after 49.7 days

// ---- libraries and modules ------------------------------------------------
// A library name maps to a shared library beside the program ("quorixres" ->
// libquorixres.so in the program's folder); a ".dll" ending and a leading
// folder are dropped, case does not matter. An unknown name fails cleanly with
// ERROR_MOD_NOT_FOUND.
HINSTANCE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);
// The path of a module as a device path: the suite's programs and libraries
// count as installed in "\Program Files\Quorix" ("...\QuorixFind.exe",
// "...\quorixres.dll"); the program's own when module is null.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
// A loaded library by name, or the program itself (null or its own name).
HMODULE GetModuleHandleW(LPCWSTR name);

// ---- processes ------------------------------------------------------------
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
struct STARTUPINFOW;

// Starts a program given by device path: an executable file (or a link to one)
// at that path on the device, else for "\Program Files\Quorix\<Name>.exe" the
// suite's program <Name> beside the running one. Without applicationName the
// command line starts with the path (quoted when it holds spaces). The started
// program receives the command line verbatim as its own (no shell in between)
// and the same device. The thread handle is the program's main thread, which
// ends with it. CREATE_SUSPENDED is not supported. Unknown programs fail with
// ERROR_FILE_NOT_FOUND.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, SECURITY_ATTRIBUTES* processAttributes,
                    SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles, DWORD creationFlags, LPVOID environment,
                    LPCWSTR currentDirectory, STARTUPINFOW* startupInfo, PROCESS_INFORMATION* processInformation);
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);
DWORD GetCurrentProcessId();

// ---- system queries -------------------------------------------------------
struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
constexpr DWORD VER_PLATFORM_WIN32_CE = 3;
// A handheld of the CE 5 family (5.2, platform VER_PLATFORM_WIN32_CE); the
// caller sets dwOSVersionInfoSize to the record's size.
BOOL GetVersionExW(OSVERSIONINFOW* info);

constexpr UINT SPI_GETPLATFORMTYPE = 257;
// The platform-type query answers "PocketPC" (param: the buffer's size in
// bytes). The windows area answers the actions it owns through its handler;
// other actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni);

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
// A terminal bell or nothing; never a failure.
BOOL MessageBeep(UINT type);

// ---- program entry --------------------------------------------------------
// A program defines WinMain; the layer's entry library (quorixentry) provides
// main() and hands WinMain its instance, the command line (verbatim, see
// CreateProcessW) and the show command SW_SHOW; WinMain's result is the exit code.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);

namespace quorix {
// For the entry library: the command line this process was started with. A
// program started by CreateProcessW gets it verbatim (and it is not passed on
// to programs this one starts); one started from a shell gets its arguments
// joined by single spaces.
WideString TakeStartCommandLine(int argc, char** argv);
}  // namespace quorix
