// Named PIM fields and the property ids the find tool reads them by.
#include "pim_json.h"

#include <algorithm>

#include "appointment_blobs_json.h"
#include "find/records/property_ids.h"
#include "note_files.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Turns one JSON item of a PIM section into record properties by looking its member names up in
// tables. AddPimItem finds each name in the table that FieldsOf gives for the kind, and AddField
// converts the value as the entry's FieldKind says and appends it to the caller's PropertyList, so
// properties follow the order in which the item's members are walked. FieldNames reads the same
// tables, so a new row is both accepted and listed in error texts. Raw "properties" bypass the
// tables and go straight to PropertyList::AddJson.
enum class FieldKind { Text, Time, Flag32, Short, Notes, Categories, Addresses, Number16, Recurrence, TimeZone };

// The id carries a type in its low 16 bits, and kind has to agree with it. AddInteger chooses the
// value's member from the id, but the text, time and blob paths write theirs without looking at
// it.
struct Field {
  const char* name;
  CEPROPID id;
  FieldKind kind;
};

namespace Id = PropertyId;

constexpr Field kCategoryFields[] = {
    {"name", Id::CategoryName, FieldKind::Text},
    {"number", Id::CategoryNumber, FieldKind::Number16},
};

// "addresses" gives only the first of fifteen property ids; AddField works out the others from it.
constexpr Field kContactFields[] = {
    {"fileAs", Id::FileAs, FieldKind::Text},
    {"firstName", Id::FirstName, FieldKind::Text},
    {"lastName", Id::LastName, FieldKind::Text},
    {"suffix", Id::NameSuffix, FieldKind::Text},
    {"company", Id::Company, FieldKind::Text},
    {"jobTitle", Id::JobTitle, FieldKind::Text},
    {"department", Id::Department, FieldKind::Text},
    {"office", Id::OfficeLocation, FieldKind::Text},
    {"businessPhone", Id::BusinessTelephone, FieldKind::Text},
    {"homePhone", Id::HomeTelephone, FieldKind::Text},
    {"homePhone2", Id::SecondHomeTelephone, FieldKind::Text},
    {"mobilePhone", Id::MobileTelephone, FieldKind::Text},
    {"radioPhone", Id::RadioTelephone, FieldKind::Text},
    {"carPhone", Id::CarTelephone, FieldKind::Text},
    {"businessFax", Id::BusinessFax, FieldKind::Text},
    {"homeFax", Id::HomeFax, FieldKind::Text},
    {"email", Id::Email1, FieldKind::Text},
    {"email2", Id::Email2, FieldKind::Text},
    {"email3", Id::Email3, FieldKind::Text},
    {"addresses", Id::PostalAddressFirst, FieldKind::Addresses},
    {"notes", Id::Notes, FieldKind::Notes},
    {"categories", Id::Categories, FieldKind::Categories},
};

constexpr Field kAppointmentFields[] = {
    {"subject", Id::Subject, FieldKind::Text},
    {"location", Id::Location, FieldKind::Text},
    {"start", Id::AppointmentStart, FieldKind::Time},
    {"allDay", Id::AllDayEvent, FieldKind::Flag32},
    {"recurring", Id::Recurring, FieldKind::Short},
    {"recurrence", Id::Recurrence, FieldKind::Recurrence},
    {"timeZone", Id::AppointmentTimeZone, FieldKind::TimeZone},
    {"notes", Id::Notes, FieldKind::Notes},
    {"notes2", Id::SecondNotes, FieldKind::Notes},
    {"categories", Id::Categories, FieldKind::Categories},
};

constexpr Field kTaskFields[] = {
    {"subject", Id::Subject, FieldKind::Text},
    {"start", Id::TaskStartDate, FieldKind::Time},
    {"due", Id::TaskDueDate, FieldKind::Time},
    {"notes", Id::Notes, FieldKind::Notes},
    {"categories", Id::Categories, FieldKind::Categories},
};

// The spans point at constant tables that live as long as the program, so they may be kept. A
// value outside the enum gets an empty span, which makes every field name unknown.
std::span<const Field> FieldsOf(PimKind kind) {
  switch (kind) {
    case PimKind::Categories: return kCategoryFields;
    case PimKind::Contacts: return kContactFields;
    case PimKind::Appointments: return kAppointmentFields;
    case PimKind::Tasks: return kTaskFields;
  }
  return {};
}

std::string Text(const Json& value, const char* field) {
  if (!value.is_string()) throw ToolError(std::string("\"") + field + "\" needs a text");
  return value.get<std::string>();
}

// A notes field: note text, or {"hex"}/{"file"}/{"text"} like a raw property.
void AddNotesField(CEPROPID id, const Json& value, const std::filesystem::path& baseDir, PropertyList& properties) {
  // Plain text takes the default encoding, UTF-16; another one needs the object form with "text"
  // and "encoding".
  if (value.is_string()) {
    properties.AddBlob(id, EncodeNoteText(value.get<std::string>(), ""));
    return;
  }
  if (!IsBlobSource(value)) throw ToolError("a notes field is a text or an object with \"hex\", \"file\" or \"text\"");
  properties.AddBlob(id, BlobFromSource(value, baseDir));
}

void AddField(const Field& field, const Json& value, const std::filesystem::path& baseDir, PropertyList& properties) {
  switch (field.kind) {
    case FieldKind::Text:
      properties.AddString(field.id, Utf8ToWide(Text(value, field.name)));
      break;
    case FieldKind::Time:
      properties.AddFileTime(field.id, ParseFileTime(value));
      break;
    case FieldKind::Flag32:
    case FieldKind::Short:
    case FieldKind::Number16: {
      // true and false are taken as 1 and 0, so "allDay": true works. A fraction such as 1.5 is
      // refused instead of being cut to 1.
      if (!value.is_boolean() && !value.is_number_integer()) throw ToolError(std::string("\"") + field.name + "\" needs a number");
      const std::int64_t number = value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<std::int64_t>();
      // AddInteger narrows with a plain cast, so without this check 40000 would become -25536 in a
      // signed 16-bit property.
      if (field.kind != FieldKind::Flag32 && (number < -32768 || number > 32767)) {
        throw ToolError(std::string("\"") + field.name + "\" must fit in 16 bits");
      }
      properties.AddInteger(field.id, number);
      break;
    }
    case FieldKind::Notes:
      AddNotesField(field.id, value, baseDir, properties);
      break;
    case FieldKind::Recurrence:
      properties.AddBlob(field.id, RecurrenceBlobFromJson(value, baseDir));
      break;
    case FieldKind::TimeZone:
      properties.AddBlob(field.id, TimeZoneBlobFromJson(value, baseDir));
      break;
    case FieldKind::Categories:
      properties.AddBlob(field.id, BitSetFromJson(value));
      break;
    case FieldKind::Addresses: {
      // Up to three addresses of five lines each, in property order.
      if (!value.is_array() || value.size() > 3) throw ToolError("\"addresses\" holds up to three lists of five texts");
      for (std::size_t a = 0; a < value.size(); ++a) {
        if (!value[a].is_array() || value[a].size() > 5) throw ToolError("an address is a list of up to five texts");
        for (std::size_t line = 0; line < value[a].size(); ++line) {
          const std::string text = Text(value[a][line], "addresses");
          // The property number sits above the 16 type bits, hence the shift. The third line of
          // the second address (a = 1, line = 2) is 1 * 5 + 2 = 7, so 0x00070000 is added to the
          // first id and the type stays as it was. An empty text writes nothing but keeps its
          // place, so the lines after it still get their own ids.
          if (!text.empty()) properties.AddString(field.id + static_cast<CEPROPID>((a * 5 + line) << 16), Utf8ToWide(text));
        }
      }
      break;
    }
  }
}

}  // namespace

const char* SectionName(PimKind kind) {
  switch (kind) {
    case PimKind::Categories: return "categories";
    case PimKind::Contacts: return "contacts";
    case PimKind::Appointments: return "appointments";
    case PimKind::Tasks: return "tasks";
  }
  return "";
}

// These strings select the database, so each must stay exactly as spelled, including the backslash
// that only the categories name has.
const char16_t* DatabaseName(PimKind kind) {
  switch (kind) {
    case PimKind::Categories: return u"\\Categories Database";
    case PimKind::Contacts: return u"Contacts Database";
    case PimKind::Appointments: return u"Appointments Database";
    case PimKind::Tasks: return u"Tasks Database";
  }
  return u"";
}

std::string FieldNames(PimKind kind) {
  std::string names;
  for (const auto& field : FieldsOf(kind)) names += (names.empty() ? "" : ", ") + std::string(field.name);
  // "properties" is added by hand because AddPimItem handles it before the table lookup and no
  // table lists it.
  return names + ", properties";
}

void AddPimItem(PimKind kind, const Json& item, const std::filesystem::path& baseDir, PropertyList& properties) {
  if (!item.is_object()) throw ToolError(std::string("each item of \"") + SectionName(kind) + "\" is an object");
  const auto fields = FieldsOf(kind);
  for (const auto& [name, value] : item.items()) {
    if (name == "properties") {
      for (const auto& property : value) properties.AddJson(property, baseDir);
      continue;
    }
    const std::string& key = name;  // clang 14 does not capture structured bindings
    // The match is exact, including case: "Email" is an unknown field where "email" is known.
    auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return key == f.name; });
    if (field == fields.end()) {
      throw ToolError("unknown field \"" + name + "\" in " + SectionName(kind) + " (known: " + FieldNames(kind) + ")");
    }
    // Reading a JSON value as the wrong type throws the library's own exception, which does not
    // name the field. It is replaced here by one that does, while a ToolError from a converter
    // passes through as it is.
    try {
      AddField(*field, value, baseDir, properties);
    } catch (const nlohmann::json::exception&) {
      throw ToolError("field \"" + name + "\" in " + SectionName(kind) + " has the wrong kind of value");
    }
  }
  // A described series marks the appointment as repeating unless the item says otherwise.
  if (kind == PimKind::Appointments && item.contains("recurrence") && !item.contains("recurring") &&
      IsDescribedRecurrence(item["recurrence"])) {
    // Comes after the item's own members. Only the presence of the "recurring" key is tested
    // above, so an item that says "recurring": false keeps that value and gets no second one.
    properties.AddInteger(PropertyId::Recurring, 1);
  }
}

}  // namespace quorix::device_tool
