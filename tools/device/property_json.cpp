// JSON <-> record property values.
#include "property_json.h"

#include <cctype>
#include <cstdio>
#include <limits>

#include "device_access.h"
#include "note_files.h"
#include "tool_error.h"
#include "tools/blobs/civil_date.h"

namespace quorix::device_tool {
namespace {

// Converts record properties between JSON and the store's CEPROPVAL form. On the way in,
// PropertyList::AddJson takes the type from the property id, checks the JSON value against it and
// passes it to the typed Add methods; PropertyToJson goes the other way, in a form AddJson can
// read back for the types named here. The list owns the text and blob bytes while its CEPROPVAL
// entries only point at them, so the entries must not outlive the list. Times are counted in
// 100-nanosecond ticks from 1601, and the parsing helpers also serve the named fields of the PIM
// sections.
constexpr std::int64_t kUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
constexpr std::uint64_t kTicksPerSecond = 10000000;

struct TypeName {
  WORD type;
  const char* name;
};
// A type without a row here is refused by AddJson and shown as "unknown" by PropertyToJson. A new
// type needs a row and a case in both of their switches.
constexpr TypeName kTypeNames[] = {{CEVT_I2, "i2"},         {CEVT_UI2, "ui2"},           {CEVT_I4, "i4"},
                                   {CEVT_UI4, "ui4"},       {CEVT_BOOL, "bool"},         {CEVT_R8, "r8"},
                                   {CEVT_LPWSTR, "string"}, {CEVT_FILETIME, "filetime"}, {CEVT_BLOB, "blob"}};

const char* NameOfType(WORD type) {
  for (const auto& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return nullptr;
}

std::string IdText(CEPROPID id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", id);
  return text;
}

// Drops any fraction of a second, so PropertyToJson calls it only for whole seconds.
std::string FormatFileTime(std::uint64_t value) {
  const std::int64_t seconds = static_cast<std::int64_t>(value / kTicksPerSecond) - kUnixEpochSeconds;
  // Division rounds toward zero, so times before 1970 are shifted to round down. For seconds = -1,
  // (-1 - 86399) / 86400 is -1 and inDay becomes 86399, giving 23:59:59 on 1969-12-31 and not a
  // negative time of day.
  const std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const std::int64_t inDay = seconds - days * 86400;
  const blobs::CivilDate date = blobs::CivilFromDays(days);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", date.year, date.month, date.day,
                static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
  return text;
}

std::int64_t IntegerIn(const Json& value, std::int64_t low, std::int64_t high, CEPROPID id) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (!value.is_number_integer()) throw ToolError("property " + IdText(id) + " needs a whole number");
  // An unsigned JSON number beyond the signed 64-bit range would turn negative when read as
  // signed: 18446744073709551615 would become -1 and pass as an i2. Anything above high is
  // therefore replaced by high + 1, which the range check below refuses.
  const std::int64_t number = value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(high)
                                  ? high + 1
                                  : value.get<std::int64_t>();
  if (number < low || number > high) {
    throw ToolError("property " + IdText(id) + ": " + value.dump() + " is out of range");
  }
  return number;
}

}  // namespace

CEPROPID ParsePropertyId(const Json& id) {
  if (id.is_number_unsigned() && id.get<std::uint64_t>() <= 0xFFFFFFFFu) return static_cast<CEPROPID>(id.get<std::uint64_t>());
  if (id.is_string()) {
    const std::string text = id.get<std::string>();
    std::size_t used = 0;
    try {
      // Base 0 lets the prefix decide: "0x1F" is hex, "31" decimal and "010" octal, so 8.
      // Comparing used with the length refuses trailing characters, as in "12abc". Text that is no
      // number or too large throws a logic_error, which is swallowed so that every bad id ends in
      // the one error below.
      const unsigned long long value = std::stoull(text, &used, 0);
      if (used == text.size() && value <= 0xFFFFFFFFull) return static_cast<CEPROPID>(value);
    } catch (const std::logic_error&) {
    }
  }
  throw ToolError("property id " + id.dump() + " is not a 32-bit number (write it as \"0x3A06001F\")");
}

std::uint64_t ParseFileTime(const Json& value) {
  // A bare number is a raw tick count and is taken unchanged. PropertyToJson writes times with a
  // fraction of a second this way, so they survive a round trip.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (!value.is_string()) throw ToolError("a date-time is written as \"YYYY-MM-DDTHH:MM:SSZ\" or as a number");
  const std::string text = value.get<std::string>();
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n stores how many characters were read and is not counted in the result, hence 3. For
  // "2024-05-02T08:30Z" used is 10 and rest is "T08:30Z"; after the time, rest is "Z".
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used);
  if (fields != 3) throw ToolError("'" + text + "' is not a date (YYYY-MM-DD)");
  std::string rest = text.substr(static_cast<std::size_t>(used));
  // A date alone means midnight. Once a T or a space follows, hours and minutes are required and
  // only the seconds may be left out.
  if (!rest.empty() && (rest[0] == 'T' || rest[0] == ' ')) {
    int timeUsed = 0;
    if (std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &h, &mi, &timeUsed) != 2) throw ToolError("'" + text + "' has a bad time");
    rest = rest.substr(1 + static_cast<std::size_t>(timeUsed));
    if (!rest.empty() && rest[0] == ':') {
      int secondsUsed = 0;
      if (std::sscanf(rest.c_str() + 1, "%2d%n", &s, &secondsUsed) != 1) throw ToolError("'" + text + "' has bad seconds");
      rest = rest.substr(1 + static_cast<std::size_t>(secondsUsed));
    }
  }
  if (!rest.empty() && rest != "Z") throw ToolError("'" + text + "': only UTC times (ending in Z or nothing) are understood");
  // A day past its month's end (2024-02-30) is refused, not carried into the next month.
  if (!blobs::IsValidDate({y, static_cast<unsigned>(mo), static_cast<unsigned>(d)}) || h > 23 || mi > 59 || s > 59) {
    throw ToolError("'" + text + "' is out of range");
  }
  // For 1970-01-02 this is 86400; adding the epoch offset gives 11644560000 seconds, or
  // 116445600000000000 ticks.
  const std::int64_t seconds =
      blobs::DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 + mi * 60 + s;
  return static_cast<std::uint64_t>(seconds + kUnixEpochSeconds) * kTicksPerSecond;
}

// Spaces, commas and colons are skipped wherever they stand, so "0a:1F" and "0a1f" give the same
// two bytes. Empty text gives no bytes.
std::vector<BYTE> ParseHex(const std::string& hex) {
  std::string digits;
  for (char c : hex) {
    if (c == ' ' || c == ',' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw ToolError("'" + hex + "' is not hex");
    digits += c;
  }
  if (digits.size() % 2) throw ToolError("hex needs two digits per byte: '" + hex + "'");
  std::vector<BYTE> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) bytes.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The size grows in whole 32-bit steps. For bits 0 and 33, highest / 32 + 1 is 2, so there are 8
// bytes, with 0x01 in byte 0 and 0x02 in byte 4. An empty list gives four zero bytes, because -1 /
// 32 is 0. A number given twice just sets the same bit again.
std::vector<BYTE> BitSetBytes(const std::vector<int>& bits) {
  int highest = -1;
  for (int bit : bits) {
    if (bit < 0 || bit > 1023) throw ToolError("category number " + std::to_string(bit) + " is outside 0 to 1023");
    highest = std::max(highest, bit);
  }
  std::vector<BYTE> bytes(static_cast<std::size_t>((highest / 32 + 1) * 4), 0);
  for (int bit : bits) bytes[static_cast<std::size_t>(bit / 8)] |= static_cast<BYTE>(1u << (bit % 8));
  return bytes;
}

std::vector<BYTE> BitSetFromJson(const Json& numbers) {
  if (!numbers.is_array()) throw ToolError("a category bit set is a list of numbers from 0 to 1023");
  std::vector<int> bits;
  for (const Json& number : numbers) {
    // Checked before conversion: a fraction has no bit, and a number beyond
    // int (1e90) cannot even be converted to one.
    const bool inRange = number.is_number_unsigned()   ? number.get<std::uint64_t>() <= 1023
                         : number.is_number_integer() ? number.get<std::int64_t>() >= 0 && number.get<std::int64_t>() <= 1023
                                                      : false;
    if (!inRange) throw ToolError("category number " + number.dump() + " is not a whole number from 0 to 1023");
    bits.push_back(number.get<int>());
  }
  return BitSetBytes(bits);
}

bool IsBlobSource(const Json& source) {
  return source.is_object() &&
         (source.contains("hex") || source.contains("file") || source.contains("text") || source.contains("bits"));
}

// The caller checks IsBlobSource first, because the last line takes "bits" for granted. When
// several keys are present the first in this order wins: hex, file, text, bits.
std::vector<BYTE> BlobFromSource(const Json& source, const std::filesystem::path& baseDir) {
  if (source.contains("hex")) return ParseHex(source["hex"].get<std::string>());
  if (source.contains("file")) {
    const std::filesystem::path file = source["file"].get<std::string>();
    return ReadHostFile((file.is_absolute() ? file : baseDir / file).string());
  }
  if (source.contains("text")) return EncodeNoteText(source["text"].get<std::string>(), source.value("encoding", ""));
  return BitSetFromJson(source["bits"]);
}

void PropertyList::AddString(CEPROPID id, WideString text) {
  strings_.push_back(std::move(text));
  CEPROPVAL value{};
  value.propid = id;
  // Taken after the move into strings_, because a short string may keep its characters inside the
  // object itself. The pointer holds only while that element is neither moved nor changed.
  value.val.lpwstr = strings_.back().data();
  values_.push_back(value);
}

void PropertyList::AddBlob(CEPROPID id, std::vector<BYTE> bytes) {
  blobs_.push_back(std::move(bytes));
  CEPROPVAL value{};
  value.propid = id;
  value.val.blob.dwCount = static_cast<DWORD>(blobs_.back().size());
  value.val.blob.lpb = blobs_.back().data();
  values_.push_back(value);
}

// Does no range check and simply narrows to the type in the id, so callers check first, as
// IntegerIn and AddField do. A type that holds no whole number throws before anything is added.
void PropertyList::AddInteger(CEPROPID id, std::int64_t number) {
  CEPROPVAL value{};
  value.propid = id;
  switch (TypeFromPropertyId(id)) {
    case CEVT_I2: value.val.iVal = static_cast<SHORT>(number); break;
    case CEVT_UI2: value.val.uiVal = static_cast<USHORT>(number); break;
    case CEVT_I4: value.val.lVal = static_cast<LONG>(number); break;
    case CEVT_UI4: value.val.ulVal = static_cast<ULONG>(number); break;
    case CEVT_BOOL: value.val.boolVal = number ? TRUE : FALSE; break;
    default: throw ToolError("property " + IdText(id) + " is not a whole-number type");
  }
  values_.push_back(value);
}

void PropertyList::AddFileTime(CEPROPID id, std::uint64_t time) {
  CEPROPVAL value{};
  value.propid = id;
  value.val.filetime = FILETIME{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
  values_.push_back(value);
}

void PropertyList::AddJson(const Json& property, const std::filesystem::path& baseDir) {
  if (!property.is_object() || !property.contains("id")) throw ToolError("a property is an object with an \"id\": " + property.dump());
  const CEPROPID id = ParsePropertyId(property["id"]);
  const WORD type = TypeFromPropertyId(id);
  const char* typeName = NameOfType(type);
  if (!typeName) throw ToolError("property " + IdText(id) + " has a type the store does not keep (low 16 bits)");
  // "type" is optional and serves only as a cross-check; the id alone decides how the value is
  // stored.
  if (property.contains("type") && property["type"] != typeName) {
    throw ToolError("property " + IdText(id) + " is of type " + typeName + ", not " + property["type"].dump());
  }
  // Returns a reference into property, so nothing is copied, and names the missing key together
  // with the id and type.
  auto need = [&](const char* key) -> const Json& {
    if (!property.contains(key)) throw ToolError("property " + IdText(id) + " (" + typeName + ") needs \"" + key + "\"");
    return property[key];
  };
  switch (type) {
    case CEVT_LPWSTR: {
      const Json& text = need("value");
      if (!text.is_string()) throw ToolError("property " + IdText(id) + " needs a text value");
      AddString(id, Utf8ToWide(text.get<std::string>()));
      break;
    }
    case CEVT_I2: AddInteger(id, IntegerIn(need("value"), -32768, 32767, id)); break;
    case CEVT_UI2: AddInteger(id, IntegerIn(need("value"), 0, 65535, id)); break;
    case CEVT_I4: AddInteger(id, IntegerIn(need("value"), std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max(), id)); break;
    case CEVT_UI4: AddInteger(id, IntegerIn(need("value"), 0, 0xFFFFFFFFll, id)); break;
    case CEVT_BOOL: AddInteger(id, IntegerIn(need("value"), 0, 1, id)); break;
    case CEVT_R8: {
      const Json& number = need("value");
      if (!number.is_number()) throw ToolError("property " + IdText(id) + " needs a number");
      CEPROPVAL value{};
      value.propid = id;
      value.val.dblVal = number.get<double>();
      values_.push_back(value);
      break;
    }
    case CEVT_FILETIME: AddFileTime(id, ParseFileTime(need("value"))); break;
    case CEVT_BLOB:
      // A blob's source keys stand beside "id" in the property itself, not under "value";
      // PropertyToJson writes "hex" in the same place.
      if (!IsBlobSource(property)) {
        throw ToolError("blob property " + IdText(id) + " needs \"hex\", \"file\", \"text\" or \"bits\"");
      }
      AddBlob(id, BlobFromSource(property, baseDir));
      break;
    // Not reached: a type without a name was refused above, and each named one has a case.
    default:
      break;
  }
}

Json PropertyToJson(const CEPROPVAL& value) {
  const WORD type = TypeFromPropertyId(value.propid);
  const char* typeName = NameOfType(type);
  Json out;
  out["id"] = IdText(value.propid);
  out["type"] = typeName ? typeName : "unknown";
  switch (type) {
    case CEVT_I2: out["value"] = value.val.iVal; break;
    case CEVT_UI2: out["value"] = value.val.uiVal; break;
    case CEVT_I4: out["value"] = value.val.lVal; break;
    case CEVT_UI4: out["value"] = value.val.ulVal; break;
    case CEVT_BOOL: out["value"] = value.val.boolVal != 0; break;
    case CEVT_R8: out["value"] = value.val.dblVal; break;
    case CEVT_LPWSTR: out["value"] = WideToUtf8(WideView(value.val.lpwstr)); break;
    case CEVT_FILETIME: {
      const std::uint64_t time = (static_cast<std::uint64_t>(value.val.filetime.dwHighDateTime) << 32) | value.val.filetime.dwLowDateTime;
      // The text form has whole seconds only, so a time with a fraction is written as its tick
      // count to lose nothing.
      if (time % kTicksPerSecond == 0) {
        out["value"] = FormatFileTime(time);
      } else {
        out["value"] = time;
      }
      break;
    }
    case CEVT_BLOB: {
      std::string hex;
      char byte[3];
      for (DWORD i = 0; i < value.val.blob.dwCount; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", value.val.blob.lpb[i]);
        hex += byte;
      }
      out["hex"] = hex;
      break;
    }
    default:
      break;
  }
  return out;
}

Json RecordToJson(CEOID record, std::span<const CEPROPVAL> values) {
  Json out;
  out["oid"] = record;
  // Made an array from the start, so a record without properties gives [] and not null.
  Json properties = Json::array();
  for (const auto& value : values) properties.push_back(PropertyToJson(value));
  out["properties"] = std::move(properties);
  return out;
}

}  // namespace quorix::device_tool
