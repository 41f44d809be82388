// One window: its class and procedure, styles, place in the tree, geometry,
// text and slots, and what is waiting to be painted. Fields are read and
// written only under the window table's lock (see window_table.h).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "gdi/cairo_handles.h"
#include "platform/wide_string.h"
#include "platform/windows.h"
#include "windows/window_class_table.h"

namespace quorix::windows {

struct Window {
  HWND handle = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<const WindowClass> windowClass;
  WNDPROC procedure = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;  // a child's identifier
  HINSTANCE instance = nullptr;

  Window* parent = nullptr;          // the parent of a child window
  Window* owner = nullptr;           // the owner of a top-level window
  std::vector<Window*> children;     // front of the z-order first

  RECT rect{};          // in the parent's client coordinates; screen coordinates for a top-level window
  RECT client{};        // the client area in the window's own coordinates
  WideString text;
  LONG_PTR userData = 0;
  int extraBytes = 0;
  std::map<int, LONG_PTR> extraSlots;

  gdi::RegionPtr update;     // dirty part of the client area, client coordinates
  bool eraseNeeded = false;  // WM_ERASEBKGND is due with the next paint
  bool frameNeeded = false;  // WM_NCPAINT is due with the next paint
  bool destroying = false;   // WM_DESTROY has been sent

  gdi::SurfacePtr layer;  // top-level windows: the image they and their descendants draw into

  // Private messages other processes may deliver, with the rules for wParam and lParam.
  std::map<UINT, std::pair<CrossProcessParameter, CrossProcessParameter>> acceptedFromOtherProcesses;

  bool IsChild() const { return (style & WS_CHILD) != 0 && parent; }
  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
  LONG Width() const { return rect.right - rect.left; }
  LONG Height() const { return rect.bottom - rect.top; }
};

}  // namespace quorix::windows
