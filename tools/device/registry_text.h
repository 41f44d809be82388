// The text form of registry keys that "reg export" writes and "reg import"
// reads, close to the .reg files people know:
//
//   [HKEY_LOCAL_MACHINE\Software\Halvern\Quorix]
//   "AppLocation"=sz:"\\Program Files\\Quorix\\Quorix.exe"
//   "LineIndex"=dword:00000065
//   "Core.Journal"=hex:00,00,00,00,01,00,00,00,00,00,00,00
//   "Folders"=multi_sz:"one","two"
//   @=sz:"the key's default value"
//   "Obsolete"=-
//   [-HKEY_LOCAL_MACHINE\Software\Old Key]
//
// Strings are UTF-8 with \\, \", \n, \r, \t and \uXXXX escapes; a value whose
// bytes are not a well-formed string of its type is written as hex(type):...
// Lines starting with ';' or '#' are comments. "=-" deletes a value and
// "[-...]" deletes a key with everything under it.
#pragma once

#include <string>
#include <vector>

#include "device_access.h"

namespace quorix::device_tool {

// The text of one value line: "name"=....
std::string FormatValueLine(const RegistryValue& value);

// The text of the key and everything under it, keys before their sub-keys.
std::string ExportRegistry(const RegistryPath& path);

// Applies text in the form above; returns the number of values set or deleted.
// A malformed line is an error naming its line number, and nothing after it is applied.
int ImportRegistry(const std::string& text);

// Parses the data part of a value line (after "="), e.g. "dword:0000002a".
RegistryValue ParseValueData(const std::string& data);

// The bytes of strings as a value holds them: UTF-16LE, each zero-terminated,
// and with finalZero one more zero (a multi-string).
std::vector<BYTE> Utf16Bytes(const std::vector<WideString>& strings, bool finalZero);

}  // namespace quorix::device_tool
