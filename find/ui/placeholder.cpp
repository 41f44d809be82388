// The placeholder family (see placeholder.h).
#include "find/ui/placeholder.h"

bool IsPlaceholder(WideStringView text) {
  // Every member is a non-empty prefix of the placeholder itself.
  return !text.empty() && text.size() <= Placeholder.size() && Placeholder.starts_with(text);
}
