// SuiteResourceText (see suite_text.h).
#include "find/settings/suite_text.h"

#include "platform/kernel.h"
#include "platform/resources.h"

// Finds the suite's library by module name, which takes no reference on it, so the returned view
// must not outlive the loaded library.
WideStringView SuiteResourceText(UINT id) {
  const HMODULE library = GetModuleHandleW(u"quorixres");
  if (!library) return {};
  return WideView(reinterpret_cast<LPCWSTR>(LoadStringW(library, id, nullptr, 0)));
}
