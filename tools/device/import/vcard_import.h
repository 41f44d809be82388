// Reading vCard 2.1, 3.0 and 4.0 files into contacts, with the vCard parser of
// evolution-data-server's contacts library (EVCard), which decodes quoted-
// printable values and their CHARSET, 3.0 type lists and 4.0 parameters alike.
//
// Names (N, FN), ORG, TITLE, every TEL and EMAIL by its types, ADR, BDAY, NOTE,
// CATEGORIES and UID are taken (a card without a name or organisation is filed
// as its first e-mail address or telephone); a telephone or e-mail address for which the
// contact has no free field is reported, not dropped silently.
#pragma once

#include <string_view>

#include "import_items.h"

namespace quorix::device_tool {

// What the bytes of a vCard text are: as they were in the file, where each
// value is in the charset its CHARSET parameter names (UTF-8, or Windows-1252
// when it is not UTF-8, where none is named); or Unicode already (read from
// UTF-16 and now UTF-8), where CHARSET parameters name nothing.
enum class CardText { Bytes, Unicode };

// The contacts of one vCard text (one or more BEGIN:VCARD ... END:VCARD).
// A vCard 2.1 AGENT, a card inside the card, becomes a contact of its own.
ParsedFile ParseContacts(std::string_view text, CardText form);

}  // namespace quorix::device_tool
