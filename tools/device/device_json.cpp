// Applying a device description.
#include "device_json.h"

#include <algorithm>
#include <cstdio>

#include "device_access.h"
#include "note_files.h"
#include "pim_json.h"
#include "registry_text.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

constexpr PimKind kPimKinds[] = {PimKind::Categories, PimKind::Contacts, PimKind::Appointments, PimKind::Tasks};

std::vector<BYTE> Utf16Z(const std::vector<std::string>& texts, bool list) {
  std::vector<BYTE> bytes;
  auto put = [&](WCHAR unit) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  };
  for (const auto& text : texts) {
    for (WCHAR unit : Utf8ToWide(text)) put(unit);
    put(0);
  }
  if (list) put(0);
  return bytes;
}

RegistryValue RegistryValueFromJson(const std::string& name, const Json& spec) {
  RegistryValue value;
  value.name = name == "@" ? WideString() : Utf8ToWide(name);
  auto dword = [&](const Json& number) {
    if (!number.is_number_unsigned() || number.get<std::uint64_t>() > 0xFFFFFFFFu) {
      throw ToolError("registry value \"" + name + "\": a DWORD is a number from 0 to 4294967295");
    }
    const auto n = static_cast<DWORD>(number.get<std::uint64_t>());
    value.type = REG_DWORD;
    value.data = {static_cast<BYTE>(n), static_cast<BYTE>(n >> 8), static_cast<BYTE>(n >> 16), static_cast<BYTE>(n >> 24)};
  };
  if (spec.is_string()) {
    value.type = REG_SZ;
    value.data = Utf16Z({spec.get<std::string>()}, false);
  } else if (spec.is_number()) {
    dword(spec);
  } else if (spec.is_object() && spec.contains("sz")) {
    value.type = REG_SZ;
    value.data = Utf16Z({spec["sz"].get<std::string>()}, false);
  } else if (spec.is_object() && spec.contains("expand_sz")) {
    value.type = REG_EXPAND_SZ;
    value.data = Utf16Z({spec["expand_sz"].get<std::string>()}, false);
  } else if (spec.is_object() && spec.contains("dword")) {
    dword(spec["dword"]);
  } else if (spec.is_object() && spec.contains("multi_sz")) {
    value.type = REG_MULTI_SZ;
    value.data = Utf16Z(spec["multi_sz"].get<std::vector<std::string>>(), true);
  } else if (spec.is_object() && spec.contains("hex")) {
    value.type = spec.contains("type") ? spec["type"].get<DWORD>() : REG_BINARY;
    value.data = ParseHex(spec["hex"].get<std::string>());
  } else {
    throw ToolError("registry value \"" + name + "\": give a text, a number, or an object with sz, expand_sz, dword, multi_sz or hex");
  }
  return value;
}

int LoadRegistry(const Json& registry) {
  int count = 0;
  for (const auto& [keyPath, values] : registry.items()) {
    RegistryKey key(ParseRegistryPath(keyPath), true);
    for (const auto& [name, spec] : values.items()) {
      key.Set(RegistryValueFromJson(name, spec));
      ++count;
    }
  }
  return count;
}

// Adds one record per item, its properties made by fill(item, properties).
template <class Fill>
int AddRecords(WideStringView database, const Json& items, Fill&& fill) {
  if (!items.is_array()) throw ToolError("a list of records was expected");
  OpenedDatabase db(database);
  int count = 0;
  for (const auto& item : items) {
    PropertyList properties;
    fill(item, properties);
    db.Add(properties.values());
    ++count;
  }
  return count;
}

void FillRaw(const Json& record, const std::filesystem::path& baseDir, PropertyList& properties) {
  const Json& list = record.is_object() && record.contains("properties") ? record["properties"] : record;
  if (!list.is_array()) throw ToolError("a record is {\"properties\": [...]} or a list of properties");
  for (const auto& property : list) properties.AddJson(property, baseDir);
}

}  // namespace

void EnsureStandardDatabases() {
  for (PimKind kind : kPimKinds) EnsureDatabase(DatabaseName(kind), 0);
}

BYTE ButtonKeyCode(const std::string& button) {
  if (button.size() == 1 && button[0] >= '1' && button[0] <= '6') return static_cast<BYTE>(0xC0 + (button[0] - '0'));
  unsigned code = 0;
  int used = 0;
  if (std::sscanf(button.c_str(), "0x%2x%n", &code, &used) == 1 && static_cast<std::size_t>(used) == button.size() && code) {
    return static_cast<BYTE>(code);
  }
  throw ToolError("button '" + button + "': give 1 to 6 (the application buttons) or a key code such as 0xC1");
}

namespace {
RegistryPath ButtonKey(BYTE keyCode) {
  char name[8];
  std::snprintf(name, sizeof name, "%02X", keyCode);
  return RegistryPath{HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", u"Hardware\\Buttons\\" + Utf8ToWide(name)};
}
}  // namespace

void SetButtonProgram(BYTE keyCode, const std::string& program) {
  RegistryKey key(ButtonKey(keyCode), true);
  key.Set(RegistryValue{u"Program", REG_SZ, Utf16Z({program}, false)});
}

void SetButtonDown(BYTE keyCode, bool down) {
  RegistryKey key(ButtonKey(keyCode), true);
  const BYTE flag = down ? 1 : 0;
  key.Set(RegistryValue{u"Down", REG_DWORD, {flag, 0, 0, 0}});
}

LoadSummary LoadDevice(const Json& description, const std::filesystem::path& baseDir) {
  if (!description.is_object()) throw ToolError("a device description is a JSON object");
  static const char* const kSections[] = {"registry", "categories", "contacts", "appointments", "tasks",
                                          "databases", "folders", "notes", "buttons"};
  for (const auto& [section, content] : description.items()) {
    if (std::find(std::begin(kSections), std::end(kSections), section) == std::end(kSections)) {
      throw ToolError("unknown section \"" + section + "\" (known: registry, categories, contacts, appointments, tasks, "
                      "databases, folders, notes, buttons)");
    }
  }
  LoadSummary summary;
  if (description.contains("registry")) summary.registryValues = LoadRegistry(description["registry"]);

  EnsureStandardDatabases();
  {
    // All records in one commit: a large description loads in seconds, and a
    // failure part way leaves the stores as they were.
    ObjectStoreBatch batch;
    if (!batch.ok()) ThrowPlatformError("starting to write the object store", GetLastError());
    for (PimKind kind : kPimKinds) {
      if (!description.contains(SectionName(kind))) continue;
      try {
        summary.records += AddRecords(DatabaseName(kind), description[SectionName(kind)], [&](const Json& item, PropertyList& properties) {
          AddPimItem(kind, item, baseDir, properties);
        });
      } catch (const ToolError& error) {
        throw ToolError(std::string(SectionName(kind)) + ": " + error.what());
      }
    }
    if (description.contains("databases")) {
      for (const auto& db : description["databases"]) {
        const WideString name = Utf8ToWide(db.at("name").get<std::string>());
        EnsureDatabase(name, db.value("type", DWORD{0}));
        if (db.contains("records")) {
          summary.records += AddRecords(name, db["records"], [&](const Json& record, PropertyList& properties) {
            FillRaw(record, baseDir, properties);
          });
        }
      }
    }
    if (!batch.Commit()) ThrowPlatformError("committing the records", GetLastError());
  }

  if (description.contains("folders")) {
    for (const auto& folder : description["folders"]) CreateDeviceFolders(Utf8ToWide(folder.get<std::string>()));
  }
  if (description.contains("notes")) {
    for (const auto& note : description["notes"]) {
      std::vector<BYTE> bytes;
      if (note.contains("file")) {
        std::filesystem::path file = note["file"].get<std::string>();
        bytes = ReadHostFile((file.is_absolute() ? file : baseDir / file).string());
      } else {
        bytes = EncodeNoteText(note.at("text").get<std::string>(), note.value("encoding", ""));
      }
      WriteDeviceFile(Utf8ToWide(note.at("path").get<std::string>()), bytes, true);
      ++summary.notes;
    }
  }
  if (description.contains("buttons")) {
    for (const auto& button : description["buttons"]) {
      const Json& which = button.at("button");
      const BYTE code = ButtonKeyCode(which.is_string() ? which.get<std::string>() : std::to_string(which.get<int>()));
      if (button.contains("program")) SetButtonProgram(code, button["program"].get<std::string>());
      if (button.contains("down")) SetButtonDown(code, button["down"].get<bool>());
    }
  }
  return summary;
}

}  // namespace quorix::device_tool
