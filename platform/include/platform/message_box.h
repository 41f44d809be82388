// Message boxes: a modal box with a caption, a text, an optional icon and its
// buttons, over its owner (or over the whole screen without one). Returns the
// id of the button that closed it (IDOK, IDCANCEL, IDYES, IDNO), 0 on failure.
//
// Example:
//   MessageBoxW(nullptr, u"Please re-install Quorix.", u"Error", MB_OK | MB_ICONSTOP);
#pragma once

#include "platform/dialogs.h"
#include "platform/kernel.h"

// MB_OK and the icon values are in kernel.h (MessageBeep shares them).
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONERROR = MB_ICONSTOP;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
