// Creating and destroying windows, with their messages in the platform's order.
#include <vector>

#include "kernel/thread_queue.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "windows/activation.h"
#include "windows/painting.h"
#include "windows/remote_windows.h"
#include "windows/screen_composer.h"
#include "windows/timers.h"
#include "windows/window_geometry.h"
#include "windows/window_table.h"

using namespace quorix::windows;

namespace {

// Where a window goes: CW_USEDEFAULT gives a top-level window the work area.
RECT PlaceWindow(bool child, int x, int y, int width, int height) {
  // For a top-level window the default in x decides for both coordinates and the default in width
  // for both sizes, so y and height are ignored then. With a work area of left 0, top 40, right
  // 1280, bottom 800, a fully defaulted window gets x 0, y 40, width 1280 and height 760.
  if (!child) {
    RECT work = quorix::WorkArea();
    if (x == CW_USEDEFAULT) {
      x = work.left;
      y = work.top;
    }
    if (width == CW_USEDEFAULT) {
      width = work.right - work.left;
      height = work.bottom - work.top;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  // RECT keeps edges, not sizes, and a negative size is clamped to zero: x 10 with width -5 gives
  // left 10 and right 10, not a reversed rectangle.
  return RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
}

// Lists a parent before its children: A with children B and C, and D inside B, gives A, B, D, C.
// It walks raw pointers, so the caller must hold the table lock; the handles it gathers can be
// used after the lock is let go.
void CollectPreOrder(const Window* window, std::vector<HWND>* handles) {
  handles->push_back(window->handle);
  for (const Window* child : window->children) CollectPreOrder(child, handles);
}

// The same tree gives D, B, C, A here, so each window is removed from the table before its parent.
void CollectPostOrder(const Window* window, std::vector<HWND>* handles) {
  for (const Window* child : window->children) CollectPostOrder(child, handles);
  handles->push_back(window->handle);
}

// The last message a window receives; its handle is invalid afterwards.
void FinishWindow(HWND handle) {
  // Sent without the lock and while the handle still resolves, so the procedure can use its window
  // one last time.
  if (IsLiveWindow(handle)) SendMessageW(handle, WM_NCDESTROY, 0, 0);
  Timers::Instance().KillAllOf(handle);
  // Declared outside the locked block so that the Window object is freed only after the lock has
  // been let go.
  std::unique_ptr<Window> gone;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    gone = table.RemoveLocked(handle);
    MarkScreenChanged();
  }
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  quorix::EnsureWindowSystem();
  quorix::kernel::EnsureCurrentThreadQueue();
  std::shared_ptr<const WindowClass> windowClass = WindowClassTable::Instance().Find(className);
  if (!windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return nullptr;
  }
  bool child = (style & WS_CHILD) != 0;
  auto window = std::make_unique<Window>();
  window->threadId = GetCurrentThreadId();
  window->windowClass = windowClass;
  window->procedure = windowClass->description.lpfnWndProc;
  // The window starts hidden whatever the caller asked for; the ShowWindow call at the end makes
  // it visible once the creation messages have been handled.
  window->style = style & ~WS_VISIBLE;
  window->exStyle = exStyle;
  // The menu parameter does double duty: for a child window it carries the control id.
  window->id = child ? reinterpret_cast<LONG_PTR>(menu) : 0;
  window->instance = instance;
  window->text = WideString(WideView(windowName));
  window->rect = PlaceWindow(child, x, y, width, height);
  // Provisional: the client area covers the whole window until RecalculateClientArea asks the
  // procedure for the real one.
  window->client = RECT{0, 0, window->Width(), window->Height()};
  window->extraBytes = windowClass->description.cbWndExtra;
  HWND handle = nullptr;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* parentWindow = parent ? table.FindLocked(parent) : nullptr;
    if (child && !parentWindow) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    if (child) window->parent = parentWindow;
    else if (parentWindow) window->owner = TopLevelLocked(parentWindow);
    // Ownership moves into the table here and `window` is empty afterwards, which is why the
    // pointer is looked up again by handle.
    handle = table.AddLocked(std::move(window));
    Window* added = table.FindLocked(handle);
    if (!child) EnsureLayerLocked(added);
    InvalidateTreeLocked(added);
  }

  // This carries the caller's own arguments, not the resolved ones: CW_USEDEFAULT and WS_VISIBLE
  // appear here as they were passed. The fields run in the structure's order, with height before
  // width and y before x.
  CREATESTRUCTW create{parameter, instance, menu,   parent, height,     width,
                       y,         x,        static_cast<LONG>(style), windowName, className, exStyle};
  // A refusal at this point skips WM_DESTROY, because WM_CREATE has not been sent; the window only
  // gets WM_NCDESTROY and is removed.
  if (!SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create))) {
    FinishWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RecalculateClientArea(handle);
  // Every message may lead the procedure to destroy the window, so the handle is checked again
  // before creation goes on.
  if (!IsLiveWindow(handle)) return nullptr;
  if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
    // WM_CREATE has run, so the full teardown applies. The error is set after it because the
    // teardown may change the last error itself.
    DestroyWindow(handle);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT client;
  if (!GetClientRect(handle, &client)) return nullptr;
  // Width goes in the low word and height in the high word: 300 by 200 is sent as 200 * 65536 +
  // 300 = 13107500.
  SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  POINT origin{0, 0};
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    if (Window* found = table.FindLocked(handle))
      origin = POINT{found->rect.left + found->client.left, found->rect.top + found->client.top};
  }
  SendMessageW(handle, WM_MOVE, 0, MAKELONG(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  if (!IsLiveWindow(handle)) return nullptr;
  if (!child) quorix::windows::remote::PublishTopLevelWindows();
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return IsLiveWindow(handle) ? handle : nullptr;
}

// Works in phases: owned windows first, then hiding and giving up activation, focus and capture,
// then WM_DESTROY from the parent down, and finally WM_NCDESTROY and removal from the children up.
// Each phase takes the lock only to read or mark state, since the messages in between run window
// procedures that may take it themselves. Only the thread that created the window may destroy it.
BOOL DestroyWindow(HWND window) {
  std::vector<HWND> owned;
  bool topLevel = false;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (found->threadId != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (found->destroying) return TRUE;
    topLevel = !found->IsChild();
    for (Window* other : table.TopLevelsLocked())
      if (other->owner == found) owned.push_back(other->handle);
  }
  for (HWND each : owned) DestroyWindow(each);

  if (IsWindowVisible(window))
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (topLevel) ActivateNextAfter(window);
  DropFocusWithin(window);
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    Window* captured = table.FindLocked(table.capture);
    if (found && captured && IsSelfOrAncestorLocked(found, captured)) table.capture = nullptr;
  }

  std::vector<HWND> destroyOrder;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    Window* found = table.FindLocked(window);
    // Hiding and the focus changes can run procedures that destroy the window themselves, so
    // finding it gone or already marked counts as success.
    if (!found || found->destroying) return TRUE;
    CollectPreOrder(found, &destroyOrder);
    // The whole subtree is marked under one lock, before the first WM_DESTROY. A handler that
    // calls DestroyWindow on one of these windows then gets TRUE at once instead of starting a
    // second teardown.
    for (HWND each : destroyOrder) table.FindLocked(each)->destroying = true;
  }
  for (HWND each : destroyOrder)
    if (IsLiveWindow(each)) SendMessageW(each, WM_DESTROY, 0, 0);

  // The tree is read again because WM_DESTROY handlers may have added or removed windows since the
  // first list was made.
  std::vector<HWND> finishOrder;
  {
    WindowTable& table = WindowTable::Instance();
    auto lock = table.Lock();
    if (Window* found = table.FindLocked(window)) CollectPostOrder(found, &finishOrder);
  }
  for (HWND each : finishOrder) FinishWindow(each);
  if (topLevel) quorix::windows::remote::PublishTopLevelWindows();
  return TRUE;
}
