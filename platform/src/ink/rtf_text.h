// The plain text of an RTF document: characters are kept; control words,
// font, colour and style tables, pictures, document information and every
// "\*" destination are dropped; \par and \line become "\r\n", \tab "\t";
// \uN is decoded (its fallback characters skipped, as many as \ucN says) and
// \'xx is taken as Windows-1252. A document whose groups close more often
// than they open, or whose control words are malformed, is not RTF.
#pragma once

#include <optional>
#include <span>

#include "platform/types.h"
#include "platform/wide_string.h"

namespace quorix::ink {

// True when bytes start like an RTF document.
bool LooksLikeRtf(std::span<const BYTE> bytes);

std::optional<WideString> RtfToText(std::span<const BYTE> bytes);

}  // namespace quorix::ink
