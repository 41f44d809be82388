// Reading vCard 2.1, 3.0 and 4.0 files into contacts, with the vCard parser of
// evolution-data-server's contacts library (EVCard), which decodes quoted-
// printable values and their CHARSET, 3.0 type lists and 4.0 parameters alike.
//
// Names (N, FN), ORG, TITLE, every TEL and EMAIL by its types, ADR, BDAY, NOTE,
// CATEGORIES and UID are taken; a telephone or e-mail address for which the
// contact has no free field is reported, not dropped silently.
#pragma once

#include <string_view>

#include "import_items.h"

namespace quorix::device_tool {

// The contacts of one vCard text (UTF-8; one or more BEGIN:VCARD ... END:VCARD).
ParsedFile ParseContacts(std::string_view text);

}  // namespace quorix::device_tool
