// Contacts of a vCard file as device items.
#include "vcard_import.h"

#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <optional>

#include "calendar_zone.h"
#include "find/records/property_ids.h"
#include "import_keys.h"
#include "import_parse.h"
#include "note_files.h"
#include "tools/blobs/civil_date.h"

namespace quorix::device_tool {
namespace {

namespace Id = PropertyId;

struct CardUnref {
  void operator()(EVCard* card) const { g_object_unref(card); }
};

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && Upper(std::string(line.substr(0, prefix.size()))) == prefix;
}

std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t from = 0;
  while (from < text.size() && blank(text[from])) ++from;
  return text.substr(from);
}

// Where a property line's name and parameters end: its first ':' outside quotes.
std::size_t ValueStart(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// What a property's first line says about how its value is written.
struct ValueForm {
  std::string charset;                               // the CHARSET parameter, if any
  std::size_t charsetAt = std::string_view::npos;    // where ";CHARSET=..." is in the line
  std::size_t charsetLength = 0;
  bool encoded = false;                              // quoted-printable or base64: the value is ASCII
  bool quotedPrintable = false;
};

ValueForm ValueFormOf(std::string_view line) {
  ValueForm form;
  const std::string_view head = line.substr(0, std::min(ValueStart(line), line.size()));
  std::size_t at = head.find(';');
  while (at != std::string_view::npos) {
    std::size_t end = at + 1;
    for (bool quoted = false; end < head.size() && (quoted || head[end] != ';'); ++end) {
      if (head[end] == '"') quoted = !quoted;
    }
    const std::string parameter = Upper(std::string(head.substr(at + 1, end - at - 1)));
    if (parameter.rfind("CHARSET=", 0) == 0) {
      form.charset = std::string(head.substr(at + 9, end - at - 9));
      form.charset.erase(std::remove(form.charset.begin(), form.charset.end(), '"'), form.charset.end());
      form.charsetAt = at;
      form.charsetLength = end - at;
    }
    const std::string encoding = parameter.rfind("ENCODING=", 0) == 0 ? parameter.substr(9) : parameter;
    if (encoding == "QUOTED-PRINTABLE") form.quotedPrintable = true;
    if (encoding == "QUOTED-PRINTABLE" || encoding == "BASE64" || encoding == "B") form.encoded = true;
    at = end < head.size() ? end : std::string_view::npos;
  }
  return form;
}

std::size_t LineEnd(std::string_view text, std::size_t from) {
  const std::size_t newline = text.find('\n', from);
  return newline == std::string_view::npos ? text.size() : newline + 1;
}

// A quoted-printable line that goes on in the next one ("=" at its end).
bool EndsWithSoftBreak(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return !line.empty() && line.back() == '=';
}

bool IsUtf8(std::string_view text) { return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr); }

// One property (its first line and the lines that continue it) as UTF-8. The
// CHARSET parameter of a value that is not encoded is taken out once the value
// is decoded, or the vCard parser would decode it a second time.
std::string PropertyAsUtf8(std::string_view property, const ValueForm& form, CardText from) {
  const auto fallback = [](std::string_view text) { return IsUtf8(text) ? std::string(text) : Windows1252ToUtf8(text); };
  if (form.encoded) return fallback(property);  // its CHARSET applies to the decoded bytes: the parser's job
  std::string raw(property);
  if (form.charsetAt != std::string_view::npos) raw.erase(form.charsetAt, form.charsetLength);
  if (from == CardText::Unicode) return raw;
  std::string text;
  if (!form.charset.empty() && Upper(form.charset) != "UTF-8" && EightBitToUtf8(raw, form.charset, text)) return text;
  return fallback(raw);
}

// The whole text as UTF-8, each property decoded by its own charset.
std::string CardTextAsUtf8(std::string_view text, CardText from) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = LineEnd(text, at);
    const ValueForm form = ValueFormOf(text.substr(at, end - at));
    bool softBreak = form.quotedPrintable && EndsWithSoftBreak(text.substr(at, end - at));
    while (end < text.size() && (softBreak || text[end] == ' ' || text[end] == '\t')) {
      const std::size_t next = LineEnd(text, end);
      softBreak = form.quotedPrintable && EndsWithSoftBreak(text.substr(end, next - end));
      end = next;
    }
    out += PropertyAsUtf8(text.substr(at, end - at), form, from);
    at = end;
  }
  return out;
}

// "AGENT:" with nothing after it: vCard 2.1 writes the agent's card on the
// lines that follow.
bool IsAgentOnNextLines(std::string_view line) {
  const std::size_t colon = ValueStart(line);
  if (colon == std::string_view::npos || !Trimmed(std::string(line.substr(colon + 1))).empty()) return false;
  std::string name = Upper(std::string(line.substr(0, std::min(line.find(';'), colon))));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);  // a group ("item1.")
  return name == "AGENT";
}

struct CardSource {
  std::string text;
  int number = 0;   // counted by where the card begins
  int agentOf = 0;  // the number of the card whose AGENT this is
};

// The cards of a file, one text each, in the order they begin; a card whose
// END:VCARD is missing is reported instead.
std::vector<CardSource> SplitCards(std::string_view text, ParsedFile& out) {
  std::vector<CardSource> cards;
  std::vector<CardSource> open;  // the card being read, and the AGENT cards inside it
  int numbers = 0;
  bool agentNext = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = LineEnd(text, at);
    std::string_view line = text.substr(at, end - at);
    at = end;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // CR CR LF, as some programs write
    if (StartsWithNoCase(line, "BEGIN:VCARD")) {
      if (!open.empty() && !agentNext) {
        out.skipped.push_back({"vCard " + std::to_string(open.back().number), "no END:VCARD before the next card"});
        open.pop_back();
      }
      if (static_cast<int>(open.size()) >= MaxImportNesting) {
        out.fileError = "cards nested more than " + std::to_string(MaxImportNesting) + " deep (AGENT in AGENT): not read";
        return {};
      }
      open.push_back({"", ++numbers, open.empty() ? 0 : open.back().number});
    }
    if (open.empty()) continue;
    agentNext = IsAgentOnNextLines(line);
    if (!agentNext) open.back().text.append(line).append("\r\n");
    if (StartsWithNoCase(line, "END:VCARD")) {
      cards.push_back(std::move(open.back()));
      open.pop_back();
    }
  }
  for (auto card = open.rbegin(); card != open.rend(); ++card) {
    out.skipped.push_back({"vCard " + std::to_string(card->number), "the file ends inside the card (no END:VCARD)"});
  }
  std::sort(cards.begin(), cards.end(), [](const CardSource& a, const CardSource& b) { return a.number < b.number; });
  return cards;
}

// vCard 2.1 continues a quoted-printable value on the next line after a soft
// break ("=" at the end of the line), without the leading space of a folded
// line; the parser wants the value on one line.
std::string JoinSoftBreaks(const std::string& card) {
  std::string joined;
  std::size_t at = 0;
  bool continuing = false;
  while (at < card.size()) {
    std::size_t end = card.find("\r\n", at);
    if (end == std::string::npos) end = card.size();
    std::string line = card.substr(at, end - at);
    at = end + 2;
    const std::size_t colon = line.find(':');
    const bool quotedPrintable =
        continuing || (colon != std::string::npos && Upper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos);
    continuing = quotedPrintable && !line.empty() && line.back() == '=';
    if (continuing) {
      line.pop_back();
      joined += line;
    } else {
      joined += line + "\r\n";
    }
  }
  return joined;
}

struct Attribute {
  std::string name;                 // upper case, without a group ("item1.")
  std::vector<std::string> values;  // decoded, one per component
  std::vector<std::string> types;   // TYPE parameters, upper case
  bool preferred = false;

  std::string Joined(const char* separator) const {
    std::string text;
    for (const std::string& value : values) {
      if (value.empty()) continue;
      if (!text.empty()) text += separator;
      text += value;
    }
    return text;
  }
  std::string Value(std::size_t index) const { return index < values.size() ? Trimmed(values[index]) : std::string(); }
  bool Has(const char* type) const { return std::find(types.begin(), types.end(), type) != types.end(); }
};

std::vector<Attribute> AttributesOf(EVCard* card) {
  std::vector<Attribute> attributes;
  for (GList* a = e_vcard_get_attributes(card); a; a = a->next) {
    auto* source = static_cast<EVCardAttribute*>(a->data);
    Attribute attribute;
    attribute.name = Upper(e_vcard_attribute_get_name(source) ? e_vcard_attribute_get_name(source) : "");
    for (GList* v = e_vcard_attribute_get_values(source); v; v = v->next) {
      attribute.values.emplace_back(v->data ? static_cast<const char*>(v->data) : "");
    }
    for (GList* p = e_vcard_attribute_get_params(source); p; p = p->next) {
      auto* param = static_cast<EVCardAttributeParam*>(p->data);
      const std::string name = Upper(e_vcard_attribute_param_get_name(param) ? e_vcard_attribute_param_get_name(param) : "");
      for (GList* v = e_vcard_attribute_param_get_values(param); v; v = v->next) {
        const std::string value = Upper(v->data ? static_cast<const char*>(v->data) : "");
        if (name == "TYPE") {
          std::size_t from = 0;
          while (from <= value.size()) {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            if (comma > from) attribute.types.push_back(value.substr(from, comma - from));
            from = comma + 1;
          }
        } else if (name == "PREF") {
          attribute.preferred = true;
        }
      }
    }
    if (attribute.Has("PREF")) attribute.preferred = true;
    attributes.push_back(std::move(attribute));
  }
  return attributes;
}

// The telephone fields a TEL may go to, most fitting first.
std::vector<CEPROPID> PhoneFields(const Attribute& tel) {
  if (tel.Has("FAX")) {
    return tel.Has("HOME") ? std::vector<CEPROPID>{Id::HomeFax, Id::BusinessFax}
                           : std::vector<CEPROPID>{Id::BusinessFax, Id::HomeFax};
  }
  if (tel.Has("CELL") || tel.Has("MOBILE") || tel.Has("IPHONE")) {
    return {Id::MobileTelephone, Id::CarTelephone, Id::RadioTelephone, Id::SecondHomeTelephone};
  }
  if (tel.Has("PAGER")) return {Id::RadioTelephone, Id::CarTelephone};
  if (tel.Has("CAR")) return {Id::CarTelephone, Id::RadioTelephone};
  if (tel.Has("WORK")) return {Id::BusinessTelephone, Id::CarTelephone, Id::RadioTelephone};
  return {Id::HomeTelephone, Id::SecondHomeTelephone, Id::BusinessTelephone, Id::CarTelephone, Id::RadioTelephone};
}

// The attributes of a name that have a value, the preferred ones first.
std::vector<const Attribute*> Listed(const std::vector<Attribute>& attributes, const char* name) {
  std::vector<const Attribute*> listed;
  for (const Attribute& attribute : attributes) {
    if (attribute.name == name && !attribute.Value(0).empty()) listed.push_back(&attribute);
  }
  std::stable_partition(listed.begin(), listed.end(), [](const Attribute* a) { return a->preferred; });
  return listed;
}

// A TEL's number as people dial it. vCard 4.0 writes a tel: URI (RFC 3966),
// whose parameters the parser splits off as further values; its extension
// ("tel:+1-555-0100;ext=102") is part of the number.
std::string PhoneNumber(const Attribute& tel) {
  std::string uri = tel.Value(0);
  if (!StartsWithNoCase(uri, "TEL:")) return uri;
  for (std::size_t i = 1; i < tel.values.size(); ++i) uri += ";" + tel.Value(i);
  std::string number, extension;
  for (std::size_t from = 4; from <= uri.size();) {
    const std::size_t semicolon = std::min(uri.find(';', from), uri.size());
    const std::string part = Trimmed(uri.substr(from, semicolon - from));
    if (from == 4) {
      number = part;
    } else if (StartsWithNoCase(part, "EXT=")) {
      extension = part.substr(4);
    }
    from = semicolon + 1;
  }
  return extension.empty() ? number : number + " ext. " + extension;
}

// Midnight UTC of a BDAY ("1980-05-04", "19800504", "1980-05-04T..."); nothing
// for a date without a year.
std::optional<std::uint64_t> BirthdayOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == 'T') break;
    if (std::isdigit(static_cast<unsigned char>(c))) digits += c;
  }
  if (digits.size() != 8 || text.rfind("--", 0) == 0) return std::nullopt;
  const blobs::CivilDate date{std::stoi(digits.substr(0, 4)), static_cast<unsigned>(std::stoi(digits.substr(4, 2))),
                              static_cast<unsigned>(std::stoi(digits.substr(6, 2)))};
  if (!blobs::IsValidDate(date)) return std::nullopt;
  const auto midnight = blobs::MidnightMinutes(date);
  if (!midnight) return std::nullopt;
  return FileTimeOfMinutes(*midnight);
}

class ContactBuilder {
 public:
  // keysMade counts the keys made for cards without a UID in this file, so
  // that two cards alike in name, telephone and e-mail stay two contacts.
  ContactBuilder(int number, ParsedFile& out, std::map<std::string, int>& keysMade)
      : number_(number), out_(out), keysMade_(keysMade) {}

  void Build(const std::vector<Attribute>& attributes) {
    const Attribute* fn = Find(attributes, "FN");
    const Attribute* n = Find(attributes, "N");
    const Attribute* org = Find(attributes, "ORG");
    const std::vector<const Attribute*> phones = Listed(attributes, "TEL"), emails = Listed(attributes, "EMAIL");
    if (!phones.empty()) firstPhone_ = PhoneNumber(*phones.front());
    if (!emails.empty()) firstEmail_ = emails.front()->Value(0);
    std::string fileAs = fn ? Trimmed(fn->Joined(" ")) : "";
    const std::string last = n ? n->Value(0) : "", first = n ? n->Value(1) : "", suffix = n ? n->Value(4) : "";
    if (fileAs.empty()) fileAs = !last.empty() && !first.empty() ? last + ", " + first : last + first;
    if (fileAs.empty() && org) fileAs = org->Value(0);
    // A card of an address alone, as phones and mail programs keep them, is
    // filed as that address.
    if (fileAs.empty()) fileAs = !firstEmail_.empty() ? firstEmail_ : firstPhone_;
    name_ = fileAs.empty() ? "vCard " + std::to_string(number_) : "vCard '" + fileAs + "'";
    if (fileAs.empty()) {
      out_.skipped.push_back({name_, "no name (FN or N), organisation (ORG), e-mail or telephone"});
      return;
    }
    item_.kind = PimKind::Contacts;
    item_.title = fileAs;
    Text(Id::FileAs, fileAs);
    Text(Id::FirstName, first);
    Text(Id::LastName, last);
    Text(Id::NameSuffix, suffix);
    if (org) {
      Text(Id::Company, org->Value(0));
      Text(Id::Department, org->Value(1));
    }
    if (const Attribute* title = Find(attributes, "TITLE")) Text(Id::JobTitle, Trimmed(title->Joined(" ")));
    AddPhones(phones);
    AddEmails(emails);
    AddAddresses(attributes);
    if (const Attribute* note = Find(attributes, "NOTE")) {
      const std::string text = note->Joined(";");  // a semicolon in the text splits it into values
      if (!text.empty()) item_.Blob(Id::Notes, EncodeNoteText(text, ""));
    }
    if (const Attribute* bday = Find(attributes, "BDAY")) {
      if (auto birthday = BirthdayOf(bday->Value(0))) item_.Time(ImportPropertyId::Birthday, *birthday);
    }
    for (const Attribute& attribute : attributes) {
      if (attribute.name != "CATEGORIES") continue;
      for (const std::string& value : attribute.values) {
        const std::string category = Trimmed(value);
        if (!category.empty() && std::find(item_.categories.begin(), item_.categories.end(), category) == item_.categories.end())
          item_.categories.push_back(category);
      }
    }
    const Attribute* uid = Find(attributes, "UID");
    item_.uid = uid ? uid->Value(0) : "";
    if (item_.uid.empty()) {
      item_.uid = KeyWithoutUid("vcard", {fileAs, n ? n->Joined(";") : "", firstPhone_, firstEmail_});
      // The first card of a key keeps the key earlier imports gave it.
      if (const int earlier = keysMade_[item_.uid]++; earlier > 0) item_.uid += "-" + std::to_string(earlier + 1);
    }
    out_.items.push_back(std::move(item_));
  }

 private:
  static const Attribute* Find(const std::vector<Attribute>& attributes, const char* name) {
    for (const Attribute& attribute : attributes) {
      if (attribute.name == name) return &attribute;
    }
    return nullptr;
  }

  void Text(CEPROPID id, const std::string& text) {
    if (!text.empty()) item_.Text(id, Utf8ToWide(text));
  }

  void LeftOut(const std::string& what) { out_.notices.push_back({name_, what + ": no free field on the device, left out"}); }

  void AddEmails(const std::vector<const Attribute*>& emails) {
    constexpr std::array<CEPROPID, 3> fields{Id::Email1, Id::Email2, Id::Email3};
    for (std::size_t i = 0; i < emails.size(); ++i) {
      if (i < fields.size()) {
        Text(fields[i], emails[i]->Value(0));
      } else {
        LeftOut("e-mail address " + emails[i]->Value(0));
      }
    }
  }

  // Telephones come before e-mail addresses, the preferred one first: the
  // find tool shows a contact's first telephone or e-mail field as its detail line.
  void AddPhones(const std::vector<const Attribute*>& phones) {
    std::vector<std::pair<CEPROPID, std::string>> placed;
    for (const Attribute* phone : phones) {
      const std::string number = PhoneNumber(*phone);
      bool stored = false;
      for (CEPROPID field : PhoneFields(*phone)) {
        if (std::find(used_.begin(), used_.end(), field) != used_.end()) continue;
        used_.push_back(field);
        placed.emplace_back(field, number);
        stored = true;
        break;
      }
      if (!stored) LeftOut("telephone " + number);
    }
    for (const auto& [field, number] : placed) Text(field, number);
  }

  // Up to three addresses (work, home, other), five lines each: street (with
  // post office box and extended address), city, region, postal code, country.
  void AddAddresses(const std::vector<Attribute>& attributes) {
    std::array<bool, 3> taken{};
    for (const Attribute& address : attributes) {
      if (address.name != "ADR") continue;
      std::size_t slot = address.Has("WORK") ? 0 : address.Has("HOME") ? 1 : 2;
      while (slot < taken.size() && taken[slot]) ++slot;
      if (slot >= taken.size()) slot = std::find(taken.begin(), taken.end(), false) - taken.begin();
      if (slot >= taken.size()) {
        LeftOut("address " + address.Joined(", "));
        continue;
      }
      taken[slot] = true;
      std::string street;
      for (std::size_t part : {0u, 1u, 2u}) {
        const std::string value = address.Value(part);
        if (!value.empty()) street += (street.empty() ? "" : ", ") + value;
      }
      const std::array<std::string, 5> lines{street, address.Value(3), address.Value(4), address.Value(5), address.Value(6)};
      for (std::size_t line = 0; line < lines.size(); ++line) {
        Text(Id::PostalAddressFirst + static_cast<CEPROPID>((slot * 5 + line) << 16), lines[line]);
      }
    }
  }

  int number_;
  ParsedFile& out_;
  std::map<std::string, int>& keysMade_;
  ImportedItem item_;
  std::string name_;
  std::vector<CEPROPID> used_;
  std::string firstPhone_, firstEmail_;
};

}  // namespace

ParsedFile ParseContacts(std::string_view text, CardText form) {
  ParsedFile out;
  const std::vector<CardSource> cards = SplitCards(CardTextAsUtf8(text, form), out);
  if (!out.fileError.empty()) return out;
  if (cards.empty() && out.skipped.empty()) {
    out.fileError = "no vCard data could be read (no BEGIN:VCARD ... END:VCARD)";
    return out;
  }
  std::map<std::string, int> keysMade;
  for (const CardSource& card : cards) {
    std::unique_ptr<EVCard, CardUnref> parsed(e_vcard_new_from_string(JoinSoftBreaks(card.text).c_str()));
    if (!parsed) {
      out.skipped.push_back({"vCard " + std::to_string(card.number), "the card could not be read"});
      continue;
    }
    const std::size_t before = out.items.size();
    ContactBuilder(card.number, out, keysMade).Build(AttributesOf(parsed.get()));
    if (card.agentOf && out.items.size() > before) {
      out.notices.push_back({"vCard '" + out.items.back().title + "'", "the AGENT (a card inside the card) of vCard " +
                                                                         std::to_string(card.agentOf) +
                                                                         ": stored as a contact of its own"});
    }
  }
  return out;
}

}  // namespace quorix::device_tool
