// The handheld platform's basic types: integer widths, handles, text pointers and
// the small geometry and message records every area of the layer shares.
// Widths follow the platform (DWORD is 32 bits, WPARAM/LPARAM hold a pointer).
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using USHORT = std::uint16_t;
using LONG = std::int32_t;
using INT = std::int32_t;
using SHORT = std::int16_t;
using BOOL = int;
using BOOLEAN = BYTE;
using CEOID = DWORD;
using CEPROPID = DWORD;
using LCID = DWORD;
using LANGID = WORD;
using COLORREF = DWORD;
using ULONGLONG = std::uint64_t;
using LONGLONG = std::int64_t;
using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using ATOM = WORD;
using DATE = double;  // variant time: days since 1899-12-30, fraction = time of day

using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPVOID = void*;
using LPCVOID = const void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD MAX_PATH = 260;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Opaque handle types. Each kind is a distinct pointer type so that a window
// cannot be passed where a thread handle is expected.
using HANDLE = void*;
#define QUORIX_DECLARE_HANDLE(name) \
  struct name##__;                  \
  using name = name##__*
QUORIX_DECLARE_HANDLE(HWND);
QUORIX_DECLARE_HANDLE(HINSTANCE);
QUORIX_DECLARE_HANDLE(HKEY);
QUORIX_DECLARE_HANDLE(HDC);
QUORIX_DECLARE_HANDLE(HMENU);
QUORIX_DECLARE_HANDLE(HICON);
QUORIX_DECLARE_HANDLE(HCURSOR);
QUORIX_DECLARE_HANDLE(HACCEL);
QUORIX_DECLARE_HANDLE(HFONT);
QUORIX_DECLARE_HANDLE(HBRUSH);
QUORIX_DECLARE_HANDLE(HPEN);
QUORIX_DECLARE_HANDLE(HBITMAP);
QUORIX_DECLARE_HANDLE(HRSRC);
QUORIX_DECLARE_HANDLE(HIMAGELIST);
#undef QUORIX_DECLARE_HANDLE
using HMODULE = HINSTANCE;
using HGDIOBJ = void*;  // any graphics object handle converts to it, as on the platform
using HLOCAL = void*;
using FARPROC = void (*)();

// The value the platform uses for "no valid handle" from file and find operations.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

struct SECURITY_ATTRIBUTES;  // accepted and ignored everywhere, as on the handheld

constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16); }
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }
