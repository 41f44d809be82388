// Writing and reading the registry's text form.
#include "registry_text.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Writes registry keys as text and reads that text back. Export walks a key depth first, giving it
// a bracketed line, its values one per line, then its subkeys; a value whose bytes do not fit its
// type's readable form is written as hex so that nothing is lost. Import goes line by line: a key
// line opens or deletes a key, and value lines act on the key opened last. Quoting escapes line
// breaks, because import splits at them before it looks at quotes. Changes take effect as lines
// are read, so an error leaves the earlier ones in place.
std::string Quote(WideStringView text) {
  std::string out = "\"";
  for (char c : WideToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Reads a quoted string starting at text[at] == '"'; at ends after the closing quote.
WideString Unquote(const std::string& text, std::size_t& at) {
  if (at >= text.size() || text[at] != '"') throw ToolError("a quoted text was expected");
  std::string out;
  for (++at; at < text.size(); ++at) {
    char c = text[at];
    if (c == '"') {
      ++at;
      // The text is collected as UTF-8 bytes and converted in one go, so characters of several
      // bytes pass through the loop unharmed.
      return Utf8ToWide(out);
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // Leaves the loop, not a switch, so a backslash at the very end is reported as an unclosed
    // text.
    if (++at >= text.size()) break;
    switch (text[at]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        if (at + 4 >= text.size()) throw ToolError("a \\u escape needs four hex digits");
        const unsigned long unit = std::stoul(text.substr(at + 1, 4), nullptr, 16);
        out += WideToUtf8(WideString(1, static_cast<WCHAR>(unit)));
        // Stops on the last hex digit; the loop's own step then moves past it.
        at += 4;
        break;
      }
      default:
        throw ToolError(std::string("unknown escape \\") + text[at]);
    }
  }
  throw ToolError("a quoted text is not closed");
}

// The UTF-16 units of data when they form one zero-terminated string.
std::optional<WideString> AsString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2) return std::nullopt;
  WideString units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
  // The one zero must be the last unit. Data such as A, 0, 0 is refused here and exported as hex,
  // because the quoted form would bring back just one zero.
  if (units.back() != 0 || units.find(u'\0') != units.size() - 1) return std::nullopt;
  units.pop_back();
  return units;
}

// The strings of a multi-string: each zero-terminated, then one more zero.
std::optional<std::vector<WideString>> AsMultiString(const std::vector<BYTE>& data) {
  if (data.size() < 2 || data.size() % 2) return std::nullopt;
  WideString units(data.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<WCHAR>(data[2 * i] | (data[2 * i + 1] << 8));
  if (units.size() < 2 || units[units.size() - 1] != 0 || units[units.size() - 2] != 0) {
    // A lone zero is the empty list, which is what Utf16Bytes writes for no strings with finalZero
    // set.
    if (units.size() == 1 && units[0] == 0) return std::vector<WideString>{};
    return std::nullopt;
  }
  std::vector<WideString> strings;
  std::size_t start = 0;
  // Stops short of the list's final zero. For A, 0, B, 0, 0 the zeros at 1 and 3 close "A" and
  // "B", and the one at 4 is not visited.
  for (std::size_t i = 0; i + 1 < units.size(); ++i) {
    if (units[i] == 0) {
      if (i == start) return std::nullopt;  // an empty string would end the list early
      strings.push_back(units.substr(start, i - start));
      start = i + 1;
    }
  }
  return strings;
}

std::string Hex(const std::vector<BYTE>& data) {
  std::string out;
  // Room for a comma, two digits and the closing zero.
  char byte[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", data[i]);
    out += byte;
  }
  return out;
}

// Commas and spaces are skipped before the digits are paired, so they need not stand between
// bytes.
std::vector<BYTE> ParseHexList(const std::string& text) {
  std::vector<BYTE> out;
  std::string digits;
  for (char c : text) {
    if (c == ',' || c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw ToolError(std::string("'") + c + "' is not a hex digit");
    digits += c;
  }
  if (digits.size() % 2) throw ToolError("hex data needs two digits per byte");
  for (std::size_t i = 0; i < digits.size(); i += 2) out.push_back(static_cast<BYTE>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

std::string Trim(const std::string& line) {
  // Counting \r as blank lets text with CRLF line ends be read, as getline removes just the \n.
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Recursive: a key's line and values come before its subkeys, and the key stays open while they
// are written.
void ExportKey(const RegistryPath& path, std::ostringstream& out) {
  RegistryKey key(path, false);
  if (!key.exists()) throw ToolError("registry key " + path.rootName + "\\" + WideToUtf8(path.subKey) + " does not exist");
  out << "[" << path.rootName << (path.subKey.empty() ? "" : "\\" + WideToUtf8(path.subKey)) << "]\n";
  for (const auto& value : key.Values()) out << FormatValueLine(value) << "\n";
  out << "\n";
  for (const auto& child : key.SubKeys()) {
    RegistryPath below = path;
    // A root has an empty subKey, so its children get no leading backslash.
    below.subKey = path.subKey.empty() ? child : path.subKey + u"\\" + child;
    ExportKey(below, out);
  }
}

}  // namespace

// Writes the low byte first and a zero after each string; finalZero adds the zero that ends a
// multi-string. "A" alone gives 41 00 00 00, and two more zero bytes with finalZero.
std::vector<BYTE> Utf16Bytes(const std::vector<WideString>& strings, bool finalZero) {
  std::vector<BYTE> out;
  auto put = [&](WCHAR u) {
    out.push_back(static_cast<BYTE>(u & 0xFF));
    out.push_back(static_cast<BYTE>(u >> 8));
  };
  for (const auto& s : strings) {
    for (WCHAR u : s) put(u);
    put(0);
  }
  if (finalZero) put(0);
  return out;
}

std::string FormatValueLine(const RegistryValue& value) {
  std::string line = value.name.empty() ? "@=" : Quote(value.name) + "=";
  // Text that is not properly terminated falls through to the hex(N) form at the end, which keeps
  // both type and bytes.
  if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && AsString(value.data)) {
    return line + (value.type == REG_SZ ? "sz:" : "expand_sz:") + Quote(*AsString(value.data));
  }
  // A DWORD value of another length also goes to hex(N). The bytes are low first: 01 00 00 00
  // becomes dword:00000001.
  if (value.type == REG_DWORD && value.data.size() == 4) {
    char number[16];
    std::snprintf(number, sizeof number, "dword:%08x",
                  static_cast<unsigned>(value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) | (value.data[3] << 24)));
    return line + number;
  }
  if (value.type == REG_MULTI_SZ) {
    if (auto strings = AsMultiString(value.data)) {
      line += "multi_sz:";
      for (std::size_t i = 0; i < strings->size(); ++i) line += (i ? "," : "") + Quote((*strings)[i]);
      return line;
    }
  }
  if (value.type == REG_BINARY) return line + "hex:" + Hex(value.data);
  // The type number is decimal, as ParseValueData expects.
  return line + "hex(" + std::to_string(value.type) + "):" + Hex(value.data);
}

// Leaves the name empty for the caller to fill in. Numbers that stoul cannot read raise a
// std::logic_error, not a ToolError; ImportRegistry catches both.
RegistryValue ParseValueData(const std::string& data) {
  RegistryValue value;
  // Splits at the first colon, so colons inside a quoted text stay in the data.
  const std::size_t colon = data.find(':');
  if (colon == std::string::npos) throw ToolError("value data needs a type, as in dword:00000001");
  const std::string type = data.substr(0, colon), rest = data.substr(colon + 1);
  std::size_t at = 0;
  if (type == "sz" || type == "expand_sz") {
    value.type = type == "sz" ? REG_SZ : REG_EXPAND_SZ;
    value.data = Utf16Bytes({Unquote(rest, at)}, false);
  } else if (type == "dword") {
    std::size_t used = 0;
    const unsigned long number = std::stoul(rest, &used, 16);
    // The upper limit matters where unsigned long has 64 bits; with 32 bits stoul itself throws.
    if (used != rest.size() || number > 0xFFFFFFFFul) throw ToolError("dword needs up to eight hex digits");
    value.type = REG_DWORD;
    value.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
                  static_cast<BYTE>(number >> 24)};
    return value;
  } else if (type == "multi_sz") {
    std::vector<WideString> strings;
    while (at < rest.size()) {
      strings.push_back(Unquote(rest, at));
      // Also steps over the comma, so the next Unquote starts at a quote.
      if (at < rest.size() && rest[at++] != ',') throw ToolError("multi_sz texts are separated by commas");
    }
    value.type = REG_MULTI_SZ;
    value.data = Utf16Bytes(strings, true);
    return value;
  } else if (type == "hex") {
    value.type = REG_BINARY;
    value.data = ParseHexList(rest);
    return value;
  } else if (type.rfind("hex(", 0) == 0 && type.back() == ')') {
    // Cuts the number out between the brackets: "hex(7)" has 6 characters, so one is taken from
    // position 4.
    value.type = static_cast<DWORD>(std::stoul(type.substr(4, type.size() - 5)));
    value.data = ParseHexList(rest);
    return value;
  } else {
    throw ToolError("unknown value type '" + type + "' (sz, expand_sz, dword, multi_sz, hex, hex(N))");
  }
  // Reached just by sz and expand_sz, as the other types return above.
  if (at != rest.size()) throw ToolError("unexpected text after the closing quote");
  return value;
}

std::string ExportRegistry(const RegistryPath& path) {
  std::ostringstream out;
  ExportKey(path, out);
  return out.str();
}

// Returns how many values were set or deleted and keys deleted; opening or creating a key is not
// counted.
int ImportRegistry(const std::string& text) {
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0, changes = 0;
  std::unique_ptr<RegistryKey> key;
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    try {
      if (line.front() == '[') {
        if (line.back() != ']') throw ToolError("a key line ends with ']'");
        // Closes the previous key before the next is opened or deleted. After a delete line no key
        // is open, so a value line there is refused.
        key.reset();
        const bool remove = line.size() > 1 && line[1] == '-';
        // Strips "[" and "]", or "[-" and "]": two or three characters in all.
        const RegistryPath path = ParseRegistryPath(line.substr(remove ? 2 : 1, line.size() - (remove ? 3 : 2)));
        if (remove) {
          DeleteRegistryKey(path);
          ++changes;
        } else {
          key = std::make_unique<RegistryKey>(path, true);
        }
        continue;
      }
      if (!key) throw ToolError("a value line comes before any [key] line");
      std::size_t at = 0;
      WideString name;
      if (line[0] == '@') {
        at = 1;
      } else {
        name = Unquote(line, at);
      }
      if (at >= line.size() || line[at] != '=') throw ToolError("'=' expected after the value name");
      const std::string data = Trim(line.substr(at + 1));
      // A bare dash deletes the value. It cannot be mistaken for data, which starts with a type
      // and a colon.
      if (data == "-") {
        key->Delete(name);
      } else {
        RegistryValue value = ParseValueData(data);
        value.name = name;
        key->Set(value);
      }
      ++changes;
    } catch (const ToolError& error) {
      throw ToolError("line " + std::to_string(lineNumber) + ": " + error.what());
    } catch (const std::logic_error&) {  // number conversions
      throw ToolError("line " + std::to_string(lineNumber) + ": malformed number");
    }
  }
  return changes;
}

}  // namespace quorix::device_tool
