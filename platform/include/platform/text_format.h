// FormatTexts: a format text of the resource library filled with text
// arguments, "%s" taking the next argument and "%%" giving "%".
//
// Example: FormatTexts(u"%s Filter", {u"Today"}) is u"Today Filter".
#pragma once

#include <initializer_list>

#include "platform/wide_string.h"

// A "%s" without an argument left gives nothing; any other "%" stays as it is.
WideString FormatTexts(WideStringView format, std::initializer_list<WideStringView> arguments);
