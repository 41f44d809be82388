// Window classes: registration, lookup and the class operations of the platform.
#include "windows/window_class_table.h"

#include <algorithm>

#include "platform/case_map.h"
#include "platform/errors.h"
#include "windows/text_copy.h"
#include "windows/window_table.h"

namespace quorix::windows {

// Keeps the process's window classes in one list and answers the platform's class functions from
// it. Register copies the caller's description and strings into a shared WindowClass, which Find
// and Unregister look up by atom or by name without regard to case. Because entries are shared, a
// class taken off the list lives on for whoever still holds it. The table's mutex guards the list.
bool SameNameIgnoringCase(WideStringView a, WideStringView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](WCHAR x, WCHAR y) { return CharLowerUnit(x) == CharLowerUnit(y); });
}

WindowClassTable& WindowClassTable::Instance() {
  static WindowClassTable table;
  return table;
}

ATOM WindowClassTable::Register(const WNDCLASSW& description) {
  // A class must be registered under a text, so an atom in place of the name is refused. Extra
  // window bytes may range from 0 to 1024.
  if (!description.lpfnWndProc || !description.lpszClassName || IS_INTRESOURCE(description.lpszClassName) ||
      description.cbWndExtra < 0 || description.cbWndExtra > 1024 || description.cbClsExtra < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WideStringView name = WideView(description.lpszClassName);
  if (name.empty() || name.size() > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The lock is held from the duplicate check to the insertion, so two threads cannot both
  // register the same name.
  std::lock_guard lock(mutex_);
  for (const auto& existing : classes_) {
    if (SameNameIgnoringCase(existing->name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  }
  auto added = std::make_shared<WindowClass>();
  added->description = description;
  added->name = WideString(name);
  // The stored description must point at the table's own copy, as the caller's string may be gone
  // after the call. The entry is a separate heap object, so the pointer survives growth of the
  // list.
  added->description.lpszClassName = added->name.c_str();
  // A menu given as a resource number is not a string; it stays as copied with the description.
  if (description.lpszMenuName && !IS_INTRESOURCE(description.lpszMenuName)) {
    added->menuName = WideString(WideView(description.lpszMenuName));
    added->description.lpszMenuName = added->menuName.c_str();
  }
  added->atom = nextAtom_++;
  classes_.push_back(added);
  return added->atom;
}

bool WindowClassTable::Unregister(LPCWSTR name) {
  std::lock_guard lock(mutex_);
  // An atom is compared as a number and never read as a string pointer.
  auto found = std::find_if(classes_.begin(), classes_.end(), [&](const auto& entry) {
    return IS_INTRESOURCE(name) ? entry->atom == reinterpret_cast<UINT_PTR>(name)
                                : SameNameIgnoringCase(entry->name, WideView(name));
  });
  if (found == classes_.end()) return false;
  classes_.erase(found);
  return true;
}

std::shared_ptr<const WindowClass> WindowClassTable::Find(LPCWSTR name) const {
  if (!name) return nullptr;
  std::lock_guard lock(mutex_);
  for (const auto& entry : classes_) {
    if (IS_INTRESOURCE(name) ? entry->atom == reinterpret_cast<UINT_PTR>(name)
                             : SameNameIgnoringCase(entry->name, WideView(name)))
      return entry;
  }
  return nullptr;
}

}  // namespace quorix::windows

using namespace quorix::windows;

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  quorix::EnsureWindowSystem();
  if (!windowClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return WindowClassTable::Instance().Register(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (WindowClassTable::Instance().Unregister(className)) return TRUE;
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* windowClass) {
  // The description handed out holds pointers to the entry's strings, so they are valid only while
  // something keeps the class alive.
  std::shared_ptr<const WindowClass> found = WindowClassTable::Instance().Find(className);
  if (!found || !windowClass) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  *windowClass = found->description;
  return TRUE;
}

int GetClassNameW(HWND window, LPWSTR className, int size) {
  WideString name;
  {
    auto lock = WindowTable::Instance().Lock();
    Window* found = WindowTable::Instance().FindLocked(window);
    if (!found) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    // The name is copied so that the caller's buffer is filled after the lock is released.
    name = found->windowClass->name;
  }
  // A long name is cut: "Button" with size 4 gives "But" and returns 3.
  return CopyTextOut(name, className, size);
}
