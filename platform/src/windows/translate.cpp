// TranslateMessage: a key-down of a key that makes a character posts WM_CHAR
// with it (a US keyboard; Shift gives capitals and the shifted digits).
#include "kernel/thread_queue.h"
#include "platform/windows.h"
#include "windows/input_state.h"

namespace {

WCHAR CharacterOf(UINT key, bool shift) {
  if (key >= 'A' && key <= 'Z') return static_cast<WCHAR>(shift ? key : key - 'A' + 'a');
  if (key >= '0' && key <= '9') {
    constexpr char16_t kShifted[] = u")!@#$%^&*(";
    return shift ? kShifted[key - '0'] : static_cast<WCHAR>(key);
  }
  switch (key) {
    case VK_SPACE: return u' ';
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WCHAR character = CharacterOf(static_cast<UINT>(msg->wParam), quorix::windows::IsSyncKeyDown(VK_SHIFT));
  if (!character) return FALSE;
  MSG posted{msg->hwnd, WM_CHAR, character, msg->lParam, 0, msg->pt};
  return quorix::kernel::PostToThreadQueue(GetCurrentThreadId(), posted) ? TRUE : FALSE;
}
