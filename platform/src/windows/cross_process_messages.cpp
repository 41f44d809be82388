// Which messages another process may deliver to a window of this one (see
// AcceptFromOtherProcesses in platform/windows.h). Private messages often carry
// pointers by agreement inside one program, so none crosses unless the
// receiving window has said which one it takes and what its parameters hold.
#include "platform/errors.h"
#include "windows/remote_windows.h"
#include "windows/window_table.h"

namespace quorix::windows::remote {
namespace {

constexpr UINT kLastPrivateMessage = 0xBFFF;

bool IsPrivate(UINT message) { return message >= WM_USER && message <= kLastPrivateMessage; }

// System messages whose parameters are numbers, never pointers.
bool IsPointerFreeSystemMessage(UINT message, LPARAM lParam) {
  switch (message) {
    case WM_NULL:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return true;
    case WM_COMMAND:
    case WM_SETTINGCHANGE:
      return lParam == 0;
    default:
      return false;
  }
}

bool Keeps(CrossProcessParameter rule, std::uint64_t value) {
  return rule == CrossProcessParameter::Number || value == 0;
}

}  // namespace

bool MayLeaveForOtherProcess(UINT message, LPARAM lParam) {
  return IsPrivate(message) || IsPointerFreeSystemMessage(message, lParam);
}

bool MayCrossProcesses(HWND receiver, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsPrivate(message)) return IsPointerFreeSystemMessage(message, lParam);
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* window = table.FindLocked(receiver);
  if (!window) return false;
  auto accepted = window->acceptedFromOtherProcesses.find(message);
  if (accepted == window->acceptedFromOtherProcesses.end()) return false;
  return Keeps(accepted->second.first, static_cast<std::uint64_t>(wParam)) &&
         Keeps(accepted->second.second, static_cast<std::uint64_t>(lParam));
}

}  // namespace quorix::windows::remote

namespace quorix {

bool AcceptFromOtherProcesses(HWND window, UINT message, CrossProcessParameter wParam, CrossProcessParameter lParam) {
  if (!windows::remote::IsPrivate(message)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  windows::WindowTable& table = windows::WindowTable::Instance();
  auto lock = table.Lock();
  windows::Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  found->acceptedFromOtherProcesses[message] = {wParam, lParam};
  return true;
}

}  // namespace quorix
