// Window text and the window's slots: procedure, styles, id, user data and the
// class's extra slots (where dialogs keep their message result).
#include <utility>
#include "platform/errors.h"
#include "windows/painting.h"
#include "windows/remote_windows.h"
#include "windows/screen_composer.h"
#include "windows/text_copy.h"
#include "windows/window_table.h"

using namespace quorix::windows;

namespace {

constexpr int kSlotSize = 4;  // the platform's slot stride; each index is its own slot here

// With 8 extra bytes, indexes 0 and 4 are valid; 6 is not a multiple of 4, and 8 would end at 12,
// past the reserved bytes.
bool ValidExtraIndex(const Window& window, int index) {
  return index >= 0 && index % kSlotSize == 0 && index + kSlotSize <= window.extraBytes;
}

}  // namespace

// The text travels as WM_SETTEXT, so a window procedure can handle or replace it; StoreWindowText
// is the default handling. A null text is replaced by a literal, so the procedure receives a valid
// pointer.
BOOL SetWindowTextW(HWND window, LPCWSTR text) {
  if (!IsLiveWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : u"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR text, int size) {
  if (!IsLiveWindow(window) || !text || size <= 0) {
    SetLastError(IsLiveWindow(window) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    // Even a failed call leaves a terminated string behind when the buffer has room for one.
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window) {
  if (!IsLiveWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR SetWindowLongW(HWND window, int index, LONG_PTR value) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Zero can be a genuine previous value, so the last error is cleared first: a caller tells
  // failure from a zero slot by looking at it after the call.
  SetLastError(ERROR_SUCCESS);
  switch (index) {
    case GWL_WNDPROC: {
      if (!value) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // The previous procedure is returned so that a replacement can pass on the messages it does
      // not handle.
      WNDPROC previous = found->procedure;
      found->procedure = reinterpret_cast<WNDPROC>(value);
      return reinterpret_cast<LONG_PTR>(previous);
    }
    case GWL_STYLE: {
      // Visibility changes go through ShowWindow; the bit is kept as it is.
      DWORD previous = found->style;
      // The new bits come from the caller except WS_VISIBLE, which comes from the old style: a
      // hidden window stays hidden even if the value has the bit set, and a visible one stays
      // visible even if it is missing.
      found->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | (previous & WS_VISIBLE);
      // The style can change the frame as well as the contents, so both are marked for repainting
      // and the screen for composing.
      InvalidateLocked(found, nullptr, true);
      found->frameNeeded = true;
      MarkScreenChanged();
      return static_cast<LONG_PTR>(previous);
    }
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(std::exchange(found->exStyle, static_cast<DWORD>(value)));
    case GWL_ID:
      return std::exchange(found->id, value);
    case GWL_USERDATA:
      return std::exchange(found->userData, value);
    default:
      if (!ValidExtraIndex(*found, index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // Slots come into being on their first write, which therefore returns 0 as the previous
      // value.
      return std::exchange(found->extraSlots[index], value);
  }
}

LONG_PTR GetWindowLongW(HWND window, int index) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  if (!found) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWL_WNDPROC:
      return reinterpret_cast<LONG_PTR>(found->procedure);
    case GWL_HINSTANCE:
      return reinterpret_cast<LONG_PTR>(found->instance);
    case GWL_HWNDPARENT: {
      // One index serves both relations: a child window reports its parent, a top-level window its
      // owner, or null when it has none.
      Window* up = found->IsChild() ? found->parent : found->owner;
      return reinterpret_cast<LONG_PTR>(up ? up->handle : nullptr);
    }
    case GWL_STYLE:
      return static_cast<LONG_PTR>(found->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(found->exStyle);
    case GWL_ID:
      return found->id;
    case GWL_USERDATA:
      return found->userData;
    default: {
      if (!ValidExtraIndex(*found, index)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      // Looked up with find rather than by subscript, so that reading a slot nobody has written
      // yields 0 without creating it.
      auto slot = found->extraSlots.find(index);
      return slot == found->extraSlots.end() ? 0 : slot->second;
    }
  }
}

namespace quorix::windows {

// The default handling of WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
LRESULT StoreWindowText(HWND window, LPCWSTR text) {
  // Noted under the lock and used after it, because the window may be gone by the time the list of
  // top-level windows is published. Child windows are not in that list, so their text changes
  // publish nothing.
  bool topLevel = false;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) return FALSE;
    found->text = WideString(WideView(text));
    topLevel = !found->IsChild();
    InvalidateLocked(found, nullptr, true);
    found->frameNeeded = true;
    MarkScreenChanged();
  }
  if (topLevel) remote::PublishTopLevelWindows();
  return TRUE;
}

// Takes a copy of the text under the lock and writes to the caller's buffer after letting it go,
// so a concurrent WM_SETTEXT cannot change the string halfway through. A window that no longer
// exists yields 0 and leaves the buffer untouched.
LRESULT CopyWindowText(HWND window, LPWSTR buffer, int size) {
  WideString text;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) return 0;
    text = found->text;
  }
  return CopyTextOut(text, buffer, size);
}

// Counts the stored characters without a terminator, so a caller needs a buffer one larger. An
// unknown window gives 0, the same as an empty text.
LRESULT WindowTextLength(HWND window) {
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* found = table.FindLocked(window);
  return found ? static_cast<LRESULT>(found->text.size()) : 0;
}

}  // namespace quorix::windows
