// The registered window classes of the process, by case-insensitive name.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/wide_string.h"
#include "platform/windows.h"

namespace quorix::windows {

struct WindowClass {
  WNDCLASSW description{};  // lpszClassName and lpszMenuName point into the strings below
  WideString name;
  WideString menuName;
  ATOM atom = 0;
};

class WindowClassTable {
 public:
  static WindowClassTable& Instance();

  // Fails (returns 0 with the last error set) for a missing procedure or name,
  // or a name already registered.
  ATOM Register(const WNDCLASSW& description);
  bool Unregister(LPCWSTR name);
  // By name, or by atom given as MAKEINTRESOURCEW(atom).
  std::shared_ptr<const WindowClass> Find(LPCWSTR name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<WindowClass>> classes_;
  ATOM nextAtom_ = 0xC000;
};

// Case-insensitive comparison of window class names and titles, with the
// platform's single-character case mapping.
bool SameNameIgnoringCase(WideStringView a, WideStringView b);

}  // namespace quorix::windows
