// Single-unit case mapping through ICU's simple mappings (locale independent).
#include "platform/case_map.h"

#include <unicode/uchar.h>

namespace {

WCHAR MapWithinPlane(WCHAR unit, UChar32 mapped) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
  return mapped >= 0 && mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : unit;
}

}  // namespace

// ASCII, most of what a search compares, maps without asking ICU (whose
// simple mappings of ASCII are these): a search folds every unit it tests.
WCHAR CharLowerUnit(WCHAR unit) {
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<WCHAR>(unit + (u'a' - u'A')) : unit;
  return MapWithinPlane(unit, u_tolower(unit));
}

WCHAR CharUpperUnit(WCHAR unit) {
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<WCHAR>(unit - (u'a' - u'A')) : unit;
  return MapWithinPlane(unit, u_toupper(unit));
}
