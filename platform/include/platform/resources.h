// Resources of programs and resource libraries.
//
// A resource library is a shared library built from our own C++ source that
// carries a string table, dialog templates and menus as plain data, exported
// under one well-known symbol (kResourceLibrarySymbol). A program loads it by
// name with LoadLibraryW and reads it through the platform's operations:
// LoadStringW, CreateDialogParamW / DialogBoxParamW (dialogs.h) and
// SHCreateMenuBar (shell.h).
//
// Example (the library's one source file):
//   constexpr QuorixStringResource kStrings[] = {{63651, u"Find"}};
//   constexpr QuorixDialogControl kOptions[] = {
//       {u"BUTTON", u"Match case", 1013, BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 0, 6, 40, 100, 12}};
//   constexpr QuorixDialogResource kDialogs[] = {
//       {625, WS_POPUP, 0, 0, 0, 160, 120, u"Options", u"Tahoma", 8, kOptions, 1}};
//   QUORIX_RESOURCE_LIBRARY(kStrings, kDialogs, kNoMenus);
//
// A program's own embedded resources (bitmaps, icons, raw data such as the
// "CEUX" "HI_RES_AWARE" value, see embedded_resources.h) are found through its
// instance with FindResourceW / LoadResource / LockResource / SizeofResource.
#pragma once

#include <iterator>

#include "platform/embedded_resources.h"
#include "platform/types.h"

extern "C" {

struct QuorixStringResource {
  WORD id;
  const char16_t* text;
};

// One control of a dialog template; position and size in dialog units.
struct QuorixDialogControl {
  const char16_t* className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysListView32", ...
  const char16_t* text;
  WORD id;
  DWORD style;  // WS_CHILD is added; WS_VISIBLE is as given
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
};

// A dialog template; position and size in dialog units of its font.
struct QuorixDialogResource {
  WORD id;
  DWORD style;
  DWORD exStyle;
  short x;
  short y;
  short cx;
  short cy;
  const char16_t* caption;
  const char16_t* fontFace;  // null: the system font
  WORD pointSize;
  const QuorixDialogControl* controls;
  unsigned controlCount;
};

// Menu item flags (the platform's MF_ values that a menu resource uses).
constexpr WORD kMenuItemGrayed = 0x0001;
constexpr WORD kMenuItemChecked = 0x0008;
constexpr WORD kMenuItemSeparator = 0x0800;

struct QuorixMenuItem {
  const char16_t* text;
  WORD command;  // 0 for a popup or a separator
  WORD flags;
  const QuorixMenuItem* popup;  // the items of a popup, or null
  unsigned popupCount;
};

struct QuorixMenuResource {
  WORD id;
  const QuorixMenuItem* items;
  unsigned count;
};

struct QuorixResourceLibrary {
  unsigned magic;  // kResourceLibraryMagic
  const QuorixStringResource* strings;
  unsigned stringCount;
  const QuorixDialogResource* dialogs;
  unsigned dialogCount;
  const QuorixMenuResource* menus;
  unsigned menuCount;
};
}

namespace quorix {

constexpr unsigned kResourceLibraryMagic = 0x51584C52;  // "QXLR"
constexpr const char* kResourceLibrarySymbol = "quorix_resource_library";

// The library's template or menu by id; null when the module has none.
const QuorixDialogResource* FindDialogResource(HINSTANCE module, WORD id);
const QuorixMenuResource* FindMenuResource(HINSTANCE module, WORD id);

}  // namespace quorix

// Exports a library's tables under the well-known symbol. Each argument is an
// array (or a std::span-convertible range) of the matching record type.
#define QUORIX_RESOURCE_LIBRARY(strings, dialogs, menus)                                                  \
  extern "C" __attribute__((visibility("default"))) const QuorixResourceLibrary quorix_resource_library; \
  extern "C" const QuorixResourceLibrary quorix_resource_library = {                                     \
      ::quorix::kResourceLibraryMagic,                                                                    \
      std::data(strings),                                                                                 \
      static_cast<unsigned>(std::size(strings)),                                                          \
      std::data(dialogs),                                                                                 \
      static_cast<unsigned>(std::size(dialogs)),                                                          \
      std::data(menus),                                                                                   \
      static_cast<unsigned>(std::size(menus))}

// ---- strings ----------------------------------------------------------------------
// Copies string `id` of the module into buffer (size in characters, NUL
// included) and returns its length, 0 when there is none. With a null buffer
// (size 0) it returns a pointer to the stored, NUL-terminated text instead,
// owned by the module; the result is pointer-sized on this host for that
// reason: (LPCWSTR)LoadStringW(library, id, nullptr, 0).
LONG_PTR LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);

// ---- raw resources --------------------------------------------------------------
using HGLOBAL = void*;
inline LPCWSTR MAKEINTRESOURCE_TYPE(WORD type) { return reinterpret_cast<LPCWSTR>(static_cast<UINT_PTR>(type)); }

// A resource of a module's embedded table (null module: the program).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
