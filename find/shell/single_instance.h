// The single-instance rule of the find tool: the first copy owns the named
// mutex "QuorixFindAppMtx"; a later copy that finds the mutex and the first
// copy's main window brings that window to the front and ends.
#pragma once

#include "platform/types.h"

inline constexpr LPCWSTR FindAppMutexName = u"QuorixFindAppMtx";
inline constexpr LPCWSTR FindAppWindowClass = u"Quorix Find App";

struct InstanceCheck {
  HANDLE mutex = nullptr;          // held (and closed at exit) by this copy either way
  bool broughtOtherCopy = false;   // true: this copy should end now
};

InstanceCheck CheckSingleInstance();

// Gives a window the focus and brings it, with the windows it owns, to the front.
void BringWindowForward(HWND window);
