// Applying a device description: every section is first checked and turned into
// values, and only a description without a mistake is written to the device.
#include "device_json.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>

#include "device_access.h"
#include "note_files.h"
#include "platform/device_paths.h"
#include "platform/errors.h"
#include "platform/registry_batch.h"
#include "pim_json.h"
#include "registry_text.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Loading has two phases: Prepare turns the JSON into a PreparedDevice in memory, and LoadDevice
// then writes that to the stores and files. Records go first, in an object store batch of their
// own; registry values, folders, notes and buttons follow while a registry batch is open. The
// LoadProgress object is told of stages on the way and can answer that the records are already in,
// which makes a repeated load skip them. The kinds listed here drive both the standard record
// sections and the creation of the standard databases.
constexpr PimKind kPimKinds[] = {PimKind::Categories, PimKind::Contacts, PimKind::Appointments, PimKind::Tasks};

// Lays texts out as registry string data: UTF-16 units, low byte first, a zero unit after each
// text and, for a list, one more at the end. {"a", "b"} as a list gives 61 00 00 00 62 00 00 00 00
// 00; an empty list gives just the closing two zero bytes.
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

// The JSON kind picks the registry type. In an object the first known key in the order of the
// branches wins, so {"sz": "a", "dword": 1} becomes a REG_SZ. A boolean or null matches no branch
// and is refused.
RegistryValue RegistryValueFromJson(const std::string& name, const Json& spec) {
  RegistryValue value;
  value.name = name == "@" ? WideString() : Utf8ToWide(name);
  auto dword = [&](const Json& number) {
    // Parsed JSON holds a whole number without a minus sign as unsigned, so -1 and 1.5 fail the
    // first test; the second stops 4294967296 before the cast could turn it into 0.
    if (!number.is_number_unsigned() || number.get<std::uint64_t>() > 0xFFFFFFFFu) {
      throw ToolError("registry value \"" + name + "\": a DWORD is a number from 0 to 4294967295");
    }
    const auto n = static_cast<DWORD>(number.get<std::uint64_t>());
    value.type = REG_DWORD;
    // A DWORD is stored low byte first: 101 becomes 65 00 00 00.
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
    // "type" is read only beside "hex": {"type": 11, "hex": "01"} stores one byte under type 11,
    // and without "type" the bytes are REG_BINARY.
    value.type = spec.contains("type") ? spec["type"].get<DWORD>() : REG_BINARY;
    value.data = ParseHex(spec["hex"].get<std::string>());
  } else {
    throw ToolError("registry value \"" + name + "\": give a text, a number, or an object with sz, expand_sz, dword, multi_sz or hex");
  }
  return value;
}

// One key with its values, already converted, so that writing it needs no more JSON.
struct PreparedRegistryKey {
  RegistryPath path;
  std::vector<RegistryValue> values;
};

// The key path and each value are converted here, so a bad one throws before LoadDevice opens its
// registry batch.
std::vector<PreparedRegistryKey> PrepareRegistry(const Json& registry) {
  if (!registry.is_object()) throw ToolError("\"registry\" maps key paths to objects of values");
  std::vector<PreparedRegistryKey> keys;
  for (const auto& [keyPath, values] : registry.items()) {
    if (!values.is_object()) throw ToolError("registry key " + keyPath + ": its values are an object");
    PreparedRegistryKey key{ParseRegistryPath(keyPath), {}};
    for (const auto& [name, spec] : values.items()) key.values.push_back(RegistryValueFromJson(name, spec));
    keys.push_back(std::move(key));
  }
  return keys;
}

// The records for one database, made in full before the store is touched. The
// property lists point into themselves, so they stay where they were made.
struct PreparedRecords {
  WideString database;
  DWORD type = 0;
  bool create = false;  // a database of the "databases" section, made when missing
  std::deque<PropertyList> records;
};

// One property list per item, its properties made by fill(item, properties).
template <class Fill>
void PrepareRecords(const Json& items, PreparedRecords& prepared, const std::string& section, Fill&& fill) {
  // The caller's section text begins each message, and items are counted from 1: a mistake in
  // items[2] of the contacts is reported as "contacts item 3". A record half filled when fill
  // throws stays in the list, which does no harm because the exception ends the whole preparation.
  if (!items.is_array()) throw ToolError(section + ": a list of records was expected");
  for (std::size_t i = 0; i < items.size(); ++i) {
    try {
      fill(items[i], prepared.records.emplace_back());
    } catch (const ToolError& error) {
      throw ToolError(section + " item " + std::to_string(i + 1) + ": " + error.what());
    } catch (const nlohmann::json::exception&) {
      throw ToolError(section + " item " + std::to_string(i + 1) + ": a value has the wrong kind");
    }
  }
}

// Both forms of a record lead to the same list. The const reference binds to the JSON inside the
// description, so nothing is copied.
void FillRaw(const Json& record, const std::filesystem::path& baseDir, PropertyList& properties) {
  const Json& list = record.is_object() && record.contains("properties") ? record["properties"] : record;
  if (!list.is_array()) throw ToolError("a record is {\"properties\": [...]} or a list of properties");
  for (const auto& property : list) properties.AddJson(property, baseDir);
}

// The contents are held as final bytes, whether they came from a host file or from encoded text.
struct PreparedNote {
  WideString path;
  std::vector<BYTE> bytes;
};

// An absent optional means that the description does not mention the setting, and LoadDevice then
// leaves it alone. "down": false is different: it is present and writes 0.
struct PreparedButton {
  BYTE keyCode = 0;
  std::optional<std::string> program;
  std::optional<bool> down;
};

// Everything a description asks for, checked and turned into values: a mistake
// anywhere in the description is found before anything is written.
struct PreparedDevice {
  std::vector<PreparedRegistryKey> registry;
  // A deque, because adding at its end leaves the earlier elements in place. A growing vector
  // could copy them, and a copied PropertyList would point into the old one.
  std::deque<PreparedRecords> databases;
  std::vector<WideString> folders;
  std::vector<PreparedNote> notes;
  std::vector<PreparedButton> buttons;
};

// The section must exist, since reading a missing key of a const JSON object is undefined; callers
// test contains first. The result refers into the description and is valid only as long as that
// is.
const Json& ListSection(const Json& description, const char* section) {
  const Json& list = description[section];
  if (!list.is_array()) throw ToolError(std::string("\"") + section + "\" is a list");
  return list;
}

// A path that cannot be a device path (one leading out of the device, a name
// the handheld does not allow) is a mistake of the description, found before
// anything is written.
void RequireDevicePath(const WideString& path, const char* what) {
  if (!HostPathForDevicePath(path)) ThrowPlatformError(std::string(what) + " " + WideToUtf8(path), GetLastError());
}

PreparedDevice Prepare(const Json& description, const std::filesystem::path& baseDir) {
  PreparedDevice device;
  if (description.contains("registry")) device.registry = PrepareRegistry(description["registry"]);
  for (PimKind kind : kPimKinds) {
    // A section left out adds no entry; its database is still made by EnsureStandardDatabases,
    // which is why create stays false for these.
    if (!description.contains(SectionName(kind))) continue;
    PreparedRecords& prepared = device.databases.emplace_back();
    prepared.database = DatabaseName(kind);
    PrepareRecords(description[SectionName(kind)], prepared, SectionName(kind),
                   [&](const Json& item, PropertyList& properties) { AddPimItem(kind, item, baseDir, properties); });
  }
  if (description.contains("databases")) {
    for (const auto& db : ListSection(description, "databases")) {
      // The name is checked by hand for a clear message, and the unchecked reads of it below
      // depend on this test.
      if (!db.is_object() || !db.contains("name") || !db["name"].is_string()) {
        throw ToolError("each of \"databases\" is an object with a \"name\"");
      }
      PreparedRecords& prepared = device.databases.emplace_back();
      prepared.database = Utf8ToWide(db["name"].get<std::string>());
      prepared.type = db.value("type", DWORD{0});
      prepared.create = true;
      if (db.contains("records")) {
        PrepareRecords(db["records"], prepared, "database " + db["name"].get<std::string>(),
                       [&](const Json& record, PropertyList& properties) { FillRaw(record, baseDir, properties); });
      }
    }
  }
  if (description.contains("folders")) {
    for (const auto& folder : ListSection(description, "folders")) {
      device.folders.push_back(Utf8ToWide(folder.get<std::string>()));
      RequireDevicePath(device.folders.back(), "folder");
    }
  }
  if (description.contains("notes")) {
    for (const auto& note : ListSection(description, "notes")) {
      PreparedNote prepared;
      prepared.path = Utf8ToWide(note.at("path").get<std::string>());
      RequireDevicePath(prepared.path, "note");
      // "file" wins when a note has both; "text" and "encoding" are then not read. A relative name
      // is joined to baseDir: "ink.bin" with the folder /data is read from /data/ink.bin.
      if (note.contains("file")) {
        std::filesystem::path file = note["file"].get<std::string>();
        prepared.bytes = ReadHostFile((file.is_absolute() ? file : baseDir / file).string());
      } else {
        prepared.bytes = EncodeNoteText(note.at("text").get<std::string>(), note.value("encoding", ""));
      }
      device.notes.push_back(std::move(prepared));
    }
  }
  if (description.contains("buttons")) {
    for (const auto& button : ListSection(description, "buttons")) {
      const Json& which = button.at("button");
      PreparedButton prepared;
      // A number is turned into text so that 1 and "1" take the same path. Key codes have to be
      // given as text: the number 193 becomes "193", which ButtonKeyCode refuses.
      prepared.keyCode = ButtonKeyCode(which.is_string() ? which.get<std::string>() : std::to_string(which.get<int>()));
      if (button.contains("program")) prepared.program = button["program"].get<std::string>();
      if (button.contains("down")) prepared.down = button["down"].get<bool>();
      device.buttons.push_back(std::move(prepared));
    }
  }
  return device;
}

}  // namespace

void EnsureStandardDatabases() {
  for (PimKind kind : kPimKinds) EnsureDatabase(DatabaseName(kind), 0);
}

// "1" to "6" map to 0xC1 to 0xC6 by adding the digit to 0xC0. Other input is read as a hexadecimal
// key code, where zero is refused.
BYTE ButtonKeyCode(const std::string& button) {
  if (button.size() == 1 && button[0] >= '1' && button[0] <= '6') return static_cast<BYTE>(0xC0 + (button[0] - '0'));
  unsigned code = 0;
  int used = 0;
  // %n stores how many characters were read and does not count in the result of sscanf. Comparing
  // it with the length refuses leftovers: "0x1234" stops after 4 of its 6 characters.
  if (std::sscanf(button.c_str(), "0x%2x%n", &code, &used) == 1 && static_cast<std::size_t>(used) == button.size() && code) {
    return static_cast<BYTE>(code);
  }
  throw ToolError("button '" + button + "': give 1 to 6 (the application buttons) or a key code such as 0xC1");
}

namespace {
// Two upper-case digits name the key, so 0xC1 gives Hardware\Buttons\C1. Both setters build their
// path here and so write to the same key.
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
  // The flag is the lowest of the four bytes of a DWORD, giving 1 or 0.
  const BYTE flag = down ? 1 : 0;
  key.Set(RegistryValue{u"Down", REG_DWORD, {flag, 0, 0, 0}});
}

LoadSummary LoadDevice(const Json& description, const std::filesystem::path& baseDir, LoadProgress& progress) {
  if (!description.is_object()) throw ToolError("a device description is a JSON object");
  // A misspelled section is refused, not passed over in silence. A new section needs its name here
  // and in the message below, and a branch in Prepare.
  static const char* const kSections[] = {"registry", "categories", "contacts", "appointments", "tasks",
                                          "databases", "folders", "notes", "buttons"};
  for (const auto& [section, content] : description.items()) {
    if (std::find(std::begin(kSections), std::end(kSections), section) == std::end(kSections)) {
      throw ToolError("unknown section \"" + section + "\" (known: registry, categories, contacts, appointments, tasks, "
                      "databases, folders, notes, buttons)");
    }
  }
  PreparedDevice device;
  try {
    device = Prepare(description, baseDir);
  } catch (const nlohmann::json::exception& error) {
    // Catches what Prepare does not check itself, such as a note without "path" or a folder that
    // is not text.
    throw ToolError(std::string("unexpected JSON content: ") + error.what());
  }
  progress.Checked();

  // The records come first: they are the one part a second run must not write
  // again, and their commit carries the journal's mark of it.
  LoadSummary summary;
  // Counts the records of the description, also when an earlier run has committed them and this
  // one skips the writing.
  for (const PreparedRecords& prepared : device.databases) summary.records += static_cast<int>(prepared.records.size());
  EnsureStandardDatabases();
  if (!progress.RecordsCommitted()) {
    // All records in one commit: a large description loads in seconds, and a
    // failure part way leaves the stores as they were.
    ObjectStoreBatch batch;
    if (!batch.ok()) ThrowPlatformError("starting to write the object store", GetLastError());
    for (PreparedRecords& prepared : device.databases) {
      // Comes before the test for empty records, so a database described without records is still
      // created.
      if (prepared.create) EnsureDatabase(prepared.database, prepared.type);
      if (prepared.records.empty()) continue;
      OpenedDatabase db(prepared.database);
      for (PropertyList& properties : prepared.records) db.Add(properties.values());
    }
    // Has to stay between the last Add and Commit: what the progress object writes here is to
    // become permanent together with the records or not at all.
    progress.CommittingRecords();
    if (!batch.Commit()) ThrowPlatformError("committing the records", GetLastError());
    progress.Passed("load-records-committed");
  }

  // Each of the rest writes the same again when repeated. The registry's
  // writes, the buttons' among them, are kept back until one commit after the
  // last of them, so a stop anywhere before it leaves the registry as it was.
  RegistryWriteBatch registryBatch;
  if (!registryBatch.ok()) ThrowPlatformError("starting to write the registry", GetLastError());
  for (const PreparedRegistryKey& prepared : device.registry) {
    RegistryKey key(prepared.path, true);
    for (const RegistryValue& value : prepared.values) {
      key.Set(value);
      ++summary.registryValues;
      progress.Passed("load-registry-value");
    }
  }
  // Folders come before notes, so a note can lie in a folder that the same description names.
  // Neither is held back by the registry batch: files already written stay if a later step fails.
  for (const WideString& folder : device.folders) CreateDeviceFolders(folder);
  for (const PreparedNote& note : device.notes) {
    WriteDeviceFile(note.path, note.bytes, true);
    ++summary.notes;
    progress.Passed("load-note-written");
  }
  for (const PreparedButton& button : device.buttons) {
    if (button.program) SetButtonProgram(button.keyCode, *button.program);
    if (button.down) SetButtonDown(button.keyCode, *button.down);
  }
  if (!registryBatch.Commit()) ThrowPlatformError("committing the registry values", GetLastError());
  progress.Passed("load-registry-committed");
  return summary;
}

// The plain LoadProgress answers that no records are committed, so calling this twice with one
// description adds its records twice.
LoadSummary LoadDevice(const Json& description, const std::filesystem::path& baseDir) {
  LoadProgress alone;
  return LoadDevice(description, baseDir, alone);
}

}  // namespace quorix::device_tool
