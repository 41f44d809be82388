// Contacts of a vCard file as device items.
#include "vcard_import.h"

#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <optional>

#include "calendar_zone.h"
#include "find/records/property_ids.h"
#include "import_keys.h"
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

// The cards of a file, one text each; a card whose END:VCARD is missing is
// reported instead.
std::vector<std::string> SplitCards(std::string_view text, ParsedFile& out) {
  std::vector<std::string> cards;
  std::string current;
  bool inside = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWithNoCase(line, "BEGIN:VCARD")) {
      if (inside) out.skipped.push_back({"vCard " + std::to_string(cards.size() + 1), "no END:VCARD before the next card"});
      inside = true;
      current.clear();
    }
    if (!inside) continue;
    current.append(line).append("\r\n");
    if (StartsWithNoCase(line, "END:VCARD")) {
      cards.push_back(std::move(current));
      current.clear();
      inside = false;
    }
  }
  if (inside) out.skipped.push_back({"vCard " + std::to_string(cards.size() + 1), "the file ends inside the card (no END:VCARD)"});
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
  ContactBuilder(int number, ParsedFile& out) : number_(number), out_(out) {}

  void Build(const std::vector<Attribute>& attributes) {
    const Attribute* fn = Find(attributes, "FN");
    const Attribute* n = Find(attributes, "N");
    const Attribute* org = Find(attributes, "ORG");
    std::string fileAs = fn ? Trimmed(fn->Joined(" ")) : "";
    const std::string last = n ? n->Value(0) : "", first = n ? n->Value(1) : "", suffix = n ? n->Value(4) : "";
    if (fileAs.empty()) fileAs = !last.empty() && !first.empty() ? last + ", " + first : last + first;
    if (fileAs.empty() && org) fileAs = org->Value(0);
    name_ = fileAs.empty() ? "vCard " + std::to_string(number_) : "vCard '" + fileAs + "'";
    if (fileAs.empty()) {
      out_.skipped.push_back({name_, "no name (FN or N) and no organisation (ORG)"});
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
    AddPhones(attributes);
    AddEmails(attributes);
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

  void AddEmails(const std::vector<Attribute>& attributes) {
    std::vector<const Attribute*> emails;
    for (const Attribute& attribute : attributes) {
      if (attribute.name == "EMAIL" && !attribute.Value(0).empty()) emails.push_back(&attribute);
    }
    std::stable_partition(emails.begin(), emails.end(), [](const Attribute* a) { return a->preferred; });
    constexpr std::array<CEPROPID, 3> fields{Id::Email1, Id::Email2, Id::Email3};
    for (std::size_t i = 0; i < emails.size(); ++i) {
      if (i == 0) firstEmail_ = emails[i]->Value(0);
      if (i < fields.size()) {
        Text(fields[i], emails[i]->Value(0));
      } else {
        LeftOut("e-mail address " + emails[i]->Value(0));
      }
    }
  }

  // Telephones come before e-mail addresses, the preferred one first: the
  // find tool shows a contact's first telephone or e-mail field as its detail line.
  void AddPhones(const std::vector<Attribute>& attributes) {
    std::vector<const Attribute*> phones;
    for (const Attribute& attribute : attributes) {
      if (attribute.name == "TEL" && !attribute.Value(0).empty()) phones.push_back(&attribute);
    }
    std::stable_partition(phones.begin(), phones.end(), [](const Attribute* a) { return a->preferred; });
    std::vector<std::pair<CEPROPID, std::string>> placed;
    for (const Attribute* phone : phones) {
      std::string number = phone->Value(0);
      if (StartsWithNoCase(number, "TEL:")) number = number.substr(4);  // 4.0 writes a tel: URI
      if (firstPhone_.empty()) firstPhone_ = number;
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
  ImportedItem item_;
  std::string name_;
  std::vector<CEPROPID> used_;
  std::string firstPhone_, firstEmail_;
};

}  // namespace

ParsedFile ParseContacts(std::string_view text) {
  ParsedFile out;
  const std::vector<std::string> cards = SplitCards(text, out);
  if (cards.empty() && out.skipped.empty()) {
    out.fileError = "no vCard data could be read (no BEGIN:VCARD ... END:VCARD)";
    return out;
  }
  int number = 0;
  for (const std::string& card : cards) {
    ++number;
    std::unique_ptr<EVCard, CardUnref> parsed(e_vcard_new_from_string(JoinSoftBreaks(card).c_str()));
    if (!parsed) {
      out.skipped.push_back({"vCard " + std::to_string(number), "the card could not be read"});
      continue;
    }
    ContactBuilder(number, out).Build(AttributesOf(parsed.get()));
  }
  return out;
}

}  // namespace quorix::device_tool
