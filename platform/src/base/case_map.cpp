// Single-unit case mapping through ICU's simple mappings (locale independent).
#include "platform/case_map.h"

#include <unicode/uchar.h>

namespace {

WCHAR MapWithinPlane(WCHAR unit, UChar32 mapped) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  return mapped >= 0 && mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : unit;
}

}  // namespace

WCHAR CharLowerBeyondAscii(WCHAR unit) { return MapWithinPlane(unit, u_tolower(unit)); }

WCHAR CharUpperBeyondAscii(WCHAR unit) { return MapWithinPlane(unit, u_toupper(unit)); }
