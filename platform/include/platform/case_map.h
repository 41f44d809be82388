// The platform's single-character case mapping: one UTF-16 unit in, one out.
// It uses the simple (one-to-one) Unicode mappings through ICU and never the
// process locale, so "I" maps to "i" on every host. Surrogate halves map to
// themselves; a character whose mapping would leave the basic plane is kept.
#pragma once

#include "platform/types.h"

WCHAR CharLowerBeyondAscii(WCHAR unit);
WCHAR CharUpperBeyondAscii(WCHAR unit);

// ASCII, most of what a search compares, maps here without a call into ICU
// (whose simple mappings of ASCII are these): a search folds every unit it tests.
inline WCHAR CharLowerUnit(WCHAR unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + (u'a' - u'A')) : unit;
  return CharLowerBeyondAscii(unit);
}
inline WCHAR CharUpperUnit(WCHAR unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<WCHAR>(unit - (u'a' - u'A')) : unit;
  return CharUpperBeyondAscii(unit);
}
