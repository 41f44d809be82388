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

// ---- handles --------------------------------------------------------------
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

HANDLE CreateThread(SECURITY_ATTRIBUTES* attributes, DWORD stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
// Previous suspend count, or 0xFFFFFFFF on failure.
DWORD ResumeThread(HANDLE thread);
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);
DWORD GetCurrentThreadId();
HANDLE GetCurrentThread();  // a pseudo handle valid in the calling thread
[[noreturn]] void ExitThread(DWORD exitCode);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

// ---- synchronisation ------------------------------------------------------
HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A named mutex is visible to every process of the same device; creating one
// whose name exists returns a handle and sets ERROR_ALREADY_EXISTS.
HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initialOwner, LPCWSTR name);
BOOL ReleaseMutex(HANDLE mutex);

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- message queues -------------------------------------------------------
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_USER = 0x0400;
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// A thread has a queue once it has called GetMessageW or PeekMessageW; posting
// to a thread without one fails.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Blocks; returns 0 for WM_QUIT, -1 on error, otherwise non-zero.
BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax);
BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags);
void PostQuitMessage(int exitCode);

// ---- time -----------------------------------------------------------------
void Sleep(DWORD milliseconds);
DWORD GetTickCount();

// ---- libraries and modules ------------------------------------------------
// A library name maps to a shared library beside the program ("quorixres" ->
// libquorixres.so in the program's folder). An unknown name fails cleanly.
HINSTANCE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
BOOL FreeLibrary(HMODULE module);
// The path of a module as a device path (the program's own when module is null).
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
HMODULE GetModuleHandleW(LPCWSTR name);

// ---- processes ------------------------------------------------------------
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
struct STARTUPINFOW;

// Starts a program given by device path; the started program receives
// commandLine verbatim as its own command line (no shell in between).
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
BOOL GetVersionExW(OSVERSIONINFOW* info);

constexpr UINT SPI_GETPLATFORMTYPE = 257;
// Only the platform-type query is answered here ("PocketPC"); the windows area
// adds the others it needs.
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
// main(), sets up the device and hands WinMain its instance, the command line
// (everything after the program name, verbatim) and the show command.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
int WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
