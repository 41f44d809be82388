// The device clock: the present moment as UTC and as device local time.
//
// It follows the host's clock unless the device says otherwise. Two device settings
// under HKEY_LOCAL_MACHINE\Software\Quorix\Device make "now" whatever a test or a
// person needs, and are read afresh at every call:
//   "ClockFixed"  REG_SZ "YYYY-MM-DD HH:MM[:SS[.mmm]]" ('T' may stand for the space;
//                 a date alone means midnight): the clock stands still at that device
//                 local time; with a trailing "Z" the time is UTC instead.
//   "ClockOffset" REG_DWORD (read as signed) or REG_SZ with a signed decimal number:
//                 seconds added to the clock, fixed or not; 259200 is three days ahead.
// A setting that cannot be read as described is ignored.
#pragma once

#include "platform/types.h"

void GetSystemTime(SYSTEMTIME* systemTime);
void GetLocalTime(SYSTEMTIME* systemTime);
void GetSystemTimeAsFileTime(FILETIME* fileTime);

namespace quorix {

inline constexpr WCHAR ClockFixedValue[] = u"ClockFixed";
inline constexpr WCHAR ClockOffsetValue[] = u"ClockOffset";

}  // namespace quorix
