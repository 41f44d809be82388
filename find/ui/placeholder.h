// The placeholder of an empty search field, "< ... >", and its damaged forms:
// what is left of it when the user deletes characters from its end. A field
// holding any of them counts as empty.
#pragma once

#include "platform/wide_string.h"

inline constexpr WideStringView Placeholder = u"< ... >";

// True when text is the placeholder or one of its shortened forms
// ("< ... ", "< ...", "< ..", "< .", "< ", "<").
bool IsPlaceholder(WideStringView text);
