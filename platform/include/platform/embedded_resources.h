// Resources embedded in a program or library at build time (bitmaps, icons,
// accelerator tables, raw data), found through the module's instance handle as
// the platform finds them. The CMake function quorix_embed_resources
// (cmake/QuorixResources.cmake) generates the table; a module holds at most one.
//
// Example (CMake): quorix_embed_resources(TARGET QuorixFind BITMAP 103 res/items.png)
// and then in the program: LoadBitmapW(instance, MAKEINTRESOURCEW(103)).
#pragma once

#include <cstddef>
#include <span>

#include "platform/types.h"

// Numeric resource types of the platform.
constexpr WORD RT_CURSOR = 1;
constexpr WORD RT_BITMAP = 2;
constexpr WORD RT_ICON = 3;
constexpr WORD RT_MENU = 4;
constexpr WORD RT_DIALOG = 5;
constexpr WORD RT_STRING = 6;
constexpr WORD RT_ACCELERATOR = 9;
constexpr WORD RT_RCDATA = 10;
constexpr WORD RT_GROUP_ICON = 14;

extern "C" {
// One resource: a numeric type or a type name (e.g. "CEUX"), and a numeric id
// or a name (e.g. "HI_RES_AWARE"); names are ASCII and compared ignoring case.
struct QuorixEmbeddedResource {
  unsigned type;          // 0 when typeName is set
  const char* typeName;   // null for a numeric type
  unsigned id;            // 0 when name is set
  const char* name;       // null for a numeric id
  const unsigned char* data;
  unsigned long size;
};
struct QuorixEmbeddedResourceTable {
  unsigned magic;  // kEmbeddedResourceMagic
  unsigned count;
  const QuorixEmbeddedResource* entries;
};
}

namespace quorix {

constexpr unsigned kEmbeddedResourceMagic = 0x51585253;  // "QXRS"
// The symbol each module's generated table is exported under.
constexpr const char* kEmbeddedResourceSymbol = "quorix_embedded_resources";

// The bytes of a resource of `module` (null module: the program). type and name
// follow the platform: MAKEINTRESOURCEW(number) or a text. Empty when missing.
std::span<const unsigned char> FindEmbeddedResource(HMODULE module, LPCWSTR type, LPCWSTR name);

}  // namespace quorix
