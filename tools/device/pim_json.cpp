// Named PIM fields and the property ids the find tool reads them by.
#include "pim_json.h"

#include <algorithm>

#include "note_files.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

enum class FieldKind { Text, Time, Flag32, Short, Notes, Categories, HexBlob, Addresses, Number16 };

struct Field {
  const char* name;
  CEPROPID id;
  FieldKind kind;
};

constexpr CEPROPID kNotes = 0x00170041;
constexpr CEPROPID kCategories = 0x00160041;
constexpr CEPROPID kFirstAddressProperty = 0x4040001F;

constexpr Field kCategoryFields[] = {
    {"name", 0x4001001F, FieldKind::Text},
    {"number", 0x40020002, FieldKind::Number16},
};

constexpr Field kContactFields[] = {
    {"fileAs", 0x4013001F, FieldKind::Text},        {"firstName", 0x3A06001F, FieldKind::Text},
    {"lastName", 0x3A11001F, FieldKind::Text},      {"suffix", 0x3A05001F, FieldKind::Text},
    {"company", 0x3A16001F, FieldKind::Text},       {"jobTitle", 0x3A17001F, FieldKind::Text},
    {"department", 0x3A18001F, FieldKind::Text},    {"office", 0x3A19001F, FieldKind::Text},
    {"businessPhone", 0x3A08001F, FieldKind::Text}, {"homePhone", 0x3A09001F, FieldKind::Text},
    {"homePhone2", 0x3A2F001F, FieldKind::Text},    {"mobilePhone", 0x3A1C001F, FieldKind::Text},
    {"radioPhone", 0x3A1D001F, FieldKind::Text},    {"carPhone", 0x3A1E001F, FieldKind::Text},
    {"businessFax", 0x3A24001F, FieldKind::Text},   {"homeFax", 0x3A25001F, FieldKind::Text},
    {"email", 0x4083001F, FieldKind::Text},         {"email2", 0x4093001F, FieldKind::Text},
    {"email3", 0x40A3001F, FieldKind::Text},        {"addresses", kFirstAddressProperty, FieldKind::Addresses},
    {"notes", kNotes, FieldKind::Notes},            {"categories", kCategories, FieldKind::Categories},
};

constexpr Field kAppointmentFields[] = {
    {"subject", 0x0037001F, FieldKind::Text},     {"location", 0x4208001F, FieldKind::Text},
    {"start", 0x420D0040, FieldKind::Time},       {"allDay", 0x42150003, FieldKind::Flag32},
    {"recurring", 0x42230002, FieldKind::Short},  {"recurrence", 0x40150041, FieldKind::HexBlob},
    {"timeZone", 0x00010041, FieldKind::HexBlob}, {"notes", kNotes, FieldKind::Notes},
    {"notes2", 0x00050041, FieldKind::Notes},     {"categories", kCategories, FieldKind::Categories},
};

constexpr Field kTaskFields[] = {
    {"subject", 0x0037001F, FieldKind::Text}, {"start", 0x41040040, FieldKind::Time},
    {"due", 0x41050040, FieldKind::Time},     {"notes", kNotes, FieldKind::Notes},
    {"categories", kCategories, FieldKind::Categories},
};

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

// A blob field given as hex text or as {"hex"}/{"file"}/{"text"} like a raw property.
void AddBlobField(CEPROPID id, const Json& value, const std::filesystem::path& baseDir, PropertyList& properties,
                  bool textMeansNote) {
  if (value.is_string()) {
    if (textMeansNote) {
      properties.AddBlob(id, EncodeNoteText(value.get<std::string>(), ""));
    } else {
      properties.AddBlob(id, ParseHex(value.get<std::string>()));
    }
    return;
  }
  if (!value.is_object()) throw ToolError("a blob field is a text or an object with \"hex\", \"file\" or \"text\"");
  Json property = value;
  property["id"] = id;
  properties.AddJson(property, baseDir);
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
      if (!value.is_boolean() && !value.is_number_integer()) throw ToolError(std::string("\"") + field.name + "\" needs a number");
      const std::int64_t number = value.is_boolean() ? (value.get<bool>() ? 1 : 0) : value.get<std::int64_t>();
      if (field.kind != FieldKind::Flag32 && (number < -32768 || number > 32767)) {
        throw ToolError(std::string("\"") + field.name + "\" must fit in 16 bits");
      }
      properties.AddInteger(field.id, number);
      break;
    }
    case FieldKind::Notes:
      AddBlobField(field.id, value, baseDir, properties, true);
      break;
    case FieldKind::HexBlob:
      AddBlobField(field.id, value, baseDir, properties, false);
      break;
    case FieldKind::Categories:
      properties.AddBlob(field.id, BitSetBytes(value.get<std::vector<int>>()));
      break;
    case FieldKind::Addresses: {
      // Up to three addresses of five lines each, in property order.
      if (!value.is_array() || value.size() > 3) throw ToolError("\"addresses\" holds up to three lists of five texts");
      for (std::size_t a = 0; a < value.size(); ++a) {
        if (!value[a].is_array() || value[a].size() > 5) throw ToolError("an address is a list of up to five texts");
        for (std::size_t line = 0; line < value[a].size(); ++line) {
          const std::string text = Text(value[a][line], "addresses");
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
    auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return name == f.name; });
    if (field == fields.end()) {
      throw ToolError("unknown field \"" + name + "\" in " + SectionName(kind) + " (known: " + FieldNames(kind) + ")");
    }
    try {
      AddField(*field, value, baseDir, properties);
    } catch (const nlohmann::json::exception&) {
      throw ToolError("field \"" + name + "\" in " + SectionName(kind) + " has the wrong kind of value");
    }
  }
}

}  // namespace quorix::device_tool
