// The repetition of an appointment series in words, as the viewer shows it:
// "every 2 weeks on Monday, Friday", "every month on the last Friday, 8 times".
// Day names come from the user's locale. The pattern bytes come from a record
// and are not trusted: a pattern that cannot be read gives an empty text.
#pragma once

#include "platform/types.h"
#include "platform/wide_string.h"

WideString RecurrenceInWords(const BYTE* pattern, DWORD length);
