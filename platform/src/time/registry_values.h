// Reading the single registry values that the time and locale areas take their
// device and user settings from. Each read opens the key, reads one value and
// closes the key again, so a change made by another process (the device tool)
// applies to the next read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/registry.h"
#include "platform/wide_string.h"

namespace quorix::settings {

// The emulated handheld's own settings (clock, time zone, system locale).
inline constexpr WCHAR DeviceKey[] = u"Software\\Quorix\\Device";
// The user's regional settings, as on the handheld.
inline constexpr WCHAR InternationalKey[] = u"Control Panel\\International";

// Brackets a stretch of work in which this thread's reads of the settings below
// are settled: the registry's change stamp is read once, at the outermost
// SettleBegin, and values already read under that stamp are not read again.
void SettleBegin();
void SettleEnd();

// Where this thread's settled reads stand. generation stays the same from one
// settled stretch to the next while the values read in them are kept, and
// changes once they were dropped: what a thread works out from settled values
// alone may be kept as long as it stays the same. stretch changes with every
// outermost stretch. Nothing outside a stretch, or when the registry could not
// be read at its start (then nothing is kept).
struct SettledMark {
  std::uint64_t generation = 0;
  std::uint64_t stretch = 0;
};
std::optional<SettledMark> CurrentSettledMark();

// A REG_SZ or REG_EXPAND_SZ value without its terminator; nothing when the key or
// value is missing or holds another type.
std::optional<WideString> ReadText(HKEY root, LPCWSTR subKey, LPCWSTR valueName);

// A REG_DWORD value, or a REG_SZ holding a number: decimal with an optional sign,
// or hexadecimal after "0x". Nothing when missing, of another type or not a number.
std::optional<DWORD> ReadNumber(HKEY root, LPCWSTR subKey, LPCWSTR valueName);

// The bytes of a value of any type, with the type.
struct RegistryBytes {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};
std::optional<RegistryBytes> ReadBytes(HKEY root, LPCWSTR subKey, LPCWSTR valueName);

// Creates the key when needed and stores the value. Returns the registry's result.
LONG WriteBytes(HKEY root, LPCWSTR subKey, LPCWSTR valueName, DWORD type, const BYTE* data, DWORD size);
LONG DeleteValue(HKEY root, LPCWSTR subKey, LPCWSTR valueName);

}  // namespace quorix::settings
