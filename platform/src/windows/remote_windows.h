// Top-level windows of other processes of the same device. Each process with
// top-level windows lists them (handle, class, title) in run/windows-<pid> and
// answers requests on the Unix socket run/windows-<pid>.sock: post a message,
// send one and wait for the result, bring a window to the front. A foreign
// window appears here as a handle of its own range (bit 44 set), mapped to the
// process and its handle there. Everything read from files and sockets is
// checked: sizes, counts, the peer's user, the handle, the message.
#pragma once

#include <optional>

#include "platform/windows.h"

namespace quorix::windows::remote {

bool IsForeign(HWND window);
// A matching top-level window of another process, or null.
HWND FindForeign(LPCWSTR className, LPCWSTR windowName);
bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::optional<LRESULT> Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool BringToFront(HWND window);
bool IsAlive(HWND window);

// Rewrites this process's list after top-level windows changed, and starts
// answering requests with the first window.
void PublishTopLevelWindows();

// The sender's early check: false for a message that no window could accept
// from another process (a system message that may carry a pointer, or one of
// the registered or internal range). Private messages are left to the receiver.
bool MayLeaveForOtherProcess(UINT message, LPARAM lParam);
// The receiver's check (see AcceptFromOtherProcesses in platform/windows.h).
bool MayCrossProcesses(HWND receiver, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace quorix::windows::remote
