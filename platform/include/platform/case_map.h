// The platform's single-character case mapping: one UTF-16 unit in, one out.
// It uses the simple (one-to-one) Unicode mappings through ICU and never the
// process locale, so "I" maps to "i" on every host. Surrogate halves map to
// themselves; a character whose mapping would leave the basic plane is kept.
#pragma once

#include "platform/types.h"

WCHAR CharLowerUnit(WCHAR unit);
WCHAR CharUpperUnit(WCHAR unit);
