// Dispatching and carrying out quorix-device's commands.
#include "commands.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "device_access.h"
#include "device_backup.h"
#include "device_check.h"
#include "device_json.h"
#include "import/import_command.h"
#include "load_journal.h"
#include "note_files.h"
#include "platform/device_folder.h"
#include "platform/device_paths.h"
#include "platform/device_stores.h"
#include "property_json.h"
#include "registry_text.h"
#include "store_files.h"
#include "sync/sync_command.h"
#include "tool_error.h"

namespace quorix::device_tool {
namespace {

// Returns the whole input as raw bytes. The name "-" reads standard input to its end, and a file
// is opened in binary mode so that line endings reach the parsers unchanged. A file that cannot be
// opened is a ToolError; an empty one yields an empty string.
std::string ReadInput(const std::string& file) {
  if (file == "-") return std::string(std::istreambuf_iterator<char>(std::cin), {});
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ToolError("cannot read file '" + file + "'");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns the JSON library's parse error into a ToolError that begins with the source, so the user
// learns which input was wrong. The callers pass the command-line argument as the source, which
// means that input from standard input is reported as "-".
Json ParseJson(const std::string& text, const std::string& source) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    throw ToolError(source + " is not valid JSON: " + error.what());
  }
}

// Gives the folder against which files named inside a JSON input are looked up. Standard input has
// no folder, so the current directory stands in. The path is made absolute first because
// parent_path of a bare "device.json" would be empty; run in /data, it gives /data.
std::filesystem::path FolderOf(const std::string& file) {
  if (file == "-") return std::filesystem::current_path();
  return std::filesystem::absolute(file).parent_path();
}

// Checks the argument count against inclusive bounds. RunCommand has already removed the command's
// own words, so "reg get KEY" arrives with one argument. It throws UsageError rather than
// ToolError because the help text gives a wrong command line exit status 2 and a failed command 1.
void Expect(const Arguments& args, std::size_t minimum, std::size_t maximum, const char* usage) {
  if (args.size() < minimum || args.size() > maximum) throw UsageError(std::string("usage: quorix-device ") + usage);
}

// Maps the command line's "@" to the empty name, under which a key's default value is addressed;
// other names are converted from UTF-8.
WideString ValueName(const std::string& name) { return name == "@" ? WideString() : Utf8ToWide(name); }

// ---- device -------------------------------------------------------------------

void Create(const Arguments& args, std::ostream& out) {
  Expect(args, 0, 0, "create");
  const auto& folder = DeviceFolder();
  // The one place that makes a device's stores: every other command opens them.
  if (std::string problem; !CreateDeviceStores(&problem)) throw ToolError("cannot make the device: " + problem);
  // Must come after CreateDeviceStores, since the key and the databases below live in those
  // stores. The key object is not used further; opening it with true, as reg set does before
  // writing, is the whole purpose of the line.
  RegistryKey software(ParseRegistryPath("HKEY_LOCAL_MACHINE\\Software"), true);
  EnsureStandardDatabases();
  out << "device ready in " << folder.string() << "\n";
}

void Load(const Arguments& args, std::ostream& out) {
  Expect(args, 1, 1, "load FILE");
  // The text is read and parsed completely before LoadWithJournal is entered, so an unreadable
  // file or malformed JSON stops the command before it begins to load.
  const LoadSummary summary = LoadWithJournal(ParseJson(ReadInput(args[0]), args[0]), FolderOf(args[0]), out);
  out << "loaded " << summary.registryValues << " registry values, " << summary.records << " records, " << summary.notes
      << " notes into " << DeviceFolder().string() << "\n";
}

void Check(const Arguments& args, std::ostream& out) {
  Expect(args, 0, 0, "check");
  // CheckDevice writes its report to out itself and returns the number of findings, which decides
  // between the closing line and the error below.
  const int findings = CheckDevice(out);
  if (findings == 0) {
    out << "the device is whole\n";
    return;
  }
  // The exception's message says the findings are listed above, so the buffered report has to
  // leave the stream before whoever catches the exception prints that message.
  out.flush();
  throw ToolError("the device is damaged: " + std::to_string(findings) + " finding" + (findings == 1 ? "" : "s") + ", listed above");
}

void Backup(const Arguments& args, std::ostream& out) {
  Expect(args, 1, 1, "backup DIR");
  BackupDevice(args[0], out);
}

void Import(const Arguments& args, std::ostream& out) {
  // Takes one or more paths with no upper limit, which is why the count is tested here instead of
  // through Expect.
  if (args.empty()) throw UsageError("usage: quorix-device import PATH... (.ics and .vcf files, or folders of them)");
  ImportFiles(args, out);
}

// ---- registry -----------------------------------------------------------------

void RegGet(const Arguments& args, std::ostream& out) {
  Expect(args, 1, 2, "reg get KEY [NAME]");
  // Opened with false, unlike in reg set: a mistyped path should be reported through exists() and
  // not become a new key.
  RegistryKey key(ParseRegistryPath(args[0]), false);
  if (!key.exists()) throw ToolError("registry key " + args[0] + " does not exist");
  // Without a name each value is printed on its own line. A key that exists but holds no values
  // prints nothing and still succeeds.
  if (args.size() == 1) {
    for (const auto& value : key.Values()) out << FormatValueLine(value) << "\n";
    return;
  }
  RegistryValue value;
  if (!key.Get(ValueName(args[1]), value)) throw ToolError("no value '" + args[1] + "' in " + args[0]);
  out << FormatValueLine(value) << "\n";
}

// Sets one value by first writing it in the textual form that reg import accepts and then handing
// that text to ParseValueData. The branches therefore only check and quote the arguments; the
// conversion to registry bytes is left to the parser.
void RegSet(const Arguments& args, std::ostream& out) {
  if (args.size() < 4) throw UsageError("usage: quorix-device reg set KEY NAME TYPE VALUE...");
  const std::string& type = args[2];
  RegistryValue value;
  if (type == "sz" || type == "expand_sz" || type == "multi_sz") {
    // Only multi_sz may have several texts. For the single-string types a further argument is
    // usually a text with spaces that was not quoted in the shell, and it is refused instead of
    // dropped.
    if (type != "multi_sz") Expect(args, 4, 4, "reg set KEY NAME sz|expand_sz TEXT");
    std::string data = type + ":";
    // Builds the data from the fourth argument on: the arguments one and two with type multi_sz
    // become multi_sz:"one","two". The comma is put before each text but the first, which has
    // index 3.
    for (std::size_t i = 3; i < args.size(); ++i) {
      std::string quoted = "\"";
      // Backslashes and quotes get a backslash in front because the text form uses both as syntax.
      // A device path such as \Windows is therefore written as \\Windows and comes back from the
      // parser unchanged.
      for (char c : args[i]) quoted += (c == '\\' || c == '"') ? std::string("\\") + c : std::string(1, c);
      data += (i > 3 ? "," : "") + quoted + "\"";
    }
    value = ParseValueData(data);
  } else if (type == "dword") {
    Expect(args, 4, 4, "reg set KEY NAME dword NUMBER");
    // Stays 0 when stoull throws, for text that is no number as well as for one too large for 64
    // bits. Both exceptions are logic_errors and are swallowed, because the test after the try
    // block then rejects the argument with a single message.
    std::size_t used = 0;
    unsigned long long number = 0;
    try {
      // Base 0 lets the prefix choose the base: 101 is decimal and 0x65 is the same number in hex.
      // A leading 0 selects octal, so 010 gives 8.
      number = std::stoull(args[3], &used, 0);
    } catch (const std::logic_error&) {
    }
    // Comparing used with the length rejects trailing text: "12abc" stops at 2 of 5 characters. An
    // empty argument would pass that comparison as 0 equals 0, hence its own test. The minus sign
    // is tested because stoull accepts it and wraps around: -18446744073709551615 would come out
    // as 1.
    if (used != args[3].size() || args[3].empty() || args[3][0] == '-' || number > 0xFFFFFFFFull) {
      throw ToolError("'" + args[3] + "' is not a number from 0 to 4294967295 (decimal, or hex with 0x)");
    }
    char hex[16];
    // Pads to eight hex digits, so 101 becomes dword:00000065. The range check above keeps the
    // number to eight digits, which makes 14 characters and the terminator, within the 16 bytes of
    // the buffer.
    std::snprintf(hex, sizeof hex, "dword:%08llx", number);
    value = ParseValueData(hex);
  } else if (type == "binary") {
    Expect(args, 4, 4, "reg set KEY NAME binary HEX");
    // The digits are passed on as typed, so it is ParseValueData that decides which hex text is
    // acceptable.
    value = ParseValueData("hex:" + args[3]);
  } else {
    throw UsageError("unknown type '" + type + "' (sz, expand_sz, dword, binary, multi_sz)");
  }
  // The name is filled in separately because ParseValueData is given only the data part of a line.
  value.name = ValueName(args[1]);
  // The key is opened for writing only once the value has been parsed, so a bad number or
  // malformed hex does not leave a new, empty key behind.
  RegistryKey key(ParseRegistryPath(args[0]), true);
  key.Set(value);
  out << FormatValueLine(value) << "\n";
}

void RegDelete(const Arguments& args, std::ostream&) {
  Expect(args, 1, 2, "reg delete KEY [NAME]");
  const RegistryPath path = ParseRegistryPath(args[0]);
  // With the key alone, the key and everything under it goes; with a name, only that value goes.
  // Either way a missing target is an error, so a script notices a mistyped path.
  if (args.size() == 1) {
    if (!DeleteRegistryKey(path)) throw ToolError("registry key " + args[0] + " does not exist");
    return;
  }
  RegistryKey key(path, false);
  if (!key.exists()) throw ToolError("registry key " + args[0] + " does not exist");
  if (!key.Delete(ValueName(args[1]))) throw ToolError("no value '" + args[1] + "' in " + args[0]);
}

void RegExport(const Arguments& args, std::ostream& out) {
  Expect(args, 0, 1, "reg export [KEY]");
  if (!args.empty()) {
    out << ExportRegistry(ParseRegistryPath(args[0]));
    return;
  }
  // Without a key the roots are exported one after another into the same stream. A root that is
  // not in this list appears only when it is named as KEY.
  for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_CLASSES_ROOT"}) {
    out << ExportRegistry(ParseRegistryPath(root));
  }
}

void RegImport(const Arguments& args, std::ostream& out) {
  Expect(args, 1, 1, "reg import FILE|-");
  // ImportRegistry gets the complete text at once, so input from a pipe is read to its end before
  // the first change is applied.
  const int changes = ImportRegistry(ReadInput(args[0]));
  out << "imported " << changes << " changes\n";
}

// ---- databases ----------------------------------------------------------------

Json DatabaseJson(const DatabaseSummary& db) {
  Json out;
  out["name"] = WideToUtf8(db.name);
  out["oid"] = db.oid;
  out["type"] = db.type;
  out["records"] = db.records;
  return out;
}

void DbList(const Arguments& args, std::ostream& out) {
  Expect(args, 0, 0, "db list");
  // Starts as an explicit array so that a device without databases prints [] and not null, which
  // is what a default-constructed Json would give.
  Json list = Json::array();
  for (const auto& db : ListDatabases()) list.push_back(DatabaseJson(db));
  out << list.dump(2) << "\n";
}

void DbCreate(const Arguments& args, std::ostream& out) {
  Expect(args, 1, 2, "db create NAME [TYPE]");
  const WideString name = Utf8ToWide(args[0]);
  // An existing name is refused before EnsureDatabase is called, so the message below cannot
  // report a database as created that was there already.
  if (FindDatabase(name)) throw ToolError("a database named '" + args[0] + "' exists already");
  // The type is read with base 0, so it may be decimal or hex with 0x, and it is 0 when left out.
  const CEOID oid = EnsureDatabase(name, args.size() > 1 ? static_cast<DWORD>(std::stoul(args[1], nullptr, 0)) : 0);
  out << "created '" << args[0] << "' (object id " << oid << ")\n";
}

void DbDelete(const Arguments& args, std::ostream&) {
  Expect(args, 1, 1, "db delete NAME");
  DeleteDatabase(Utf8ToWide(args[0]));
}

// Adds records inside one ObjectStoreBatch. Commit is reached only when each record has been
// converted and added; an error in the third record leaves the function by exception with the
// batch uncommitted.
void DbAdd(const Arguments& args, std::ostream& out) {
  Expect(args, 2, 2, "db add NAME FILE|-");
  Json records = ParseJson(ReadInput(args[1]), args[1]);
  // Accepts an object holding "records", an array of records, or a single record, which the next
  // line wraps in an array. Assigning a part of records to itself is sound because the library's
  // assignment takes its argument by value: the inner array is copied before the outer object is
  // replaced.
  if (records.is_object() && records.contains("records")) records = records["records"];  // a dump of one database
  if (!records.is_array()) records = Json::array({records});
  const auto baseDir = FolderOf(args[1]);
  OpenedDatabase db(Utf8ToWide(args[0]));
  ObjectStoreBatch batch;
  if (!batch.ok()) ThrowPlatformError("starting to write the object store", GetLastError());
  int count = 0;
  for (const auto& record : records) {
    // A record is either an object with "properties" or the bare property array. Both branches
    // refer into the parsed input, so no copy is made.
    const Json& list = record.is_object() && record.contains("properties") ? record["properties"] : record;
    if (!list.is_array()) throw ToolError("record " + std::to_string(count + 1) + ": {\"properties\": [...]} expected");
    PropertyList properties;
    try {
      for (const auto& property : list) properties.AddJson(property, baseDir);
    } catch (const ToolError& error) {
      // Puts the record's position, counted from 1, in front of the property's own error. count
      // holds the records added so far, so a failure after two of them is reported as record 3.
      throw ToolError("record " + std::to_string(count + 1) + ": " + error.what());
    }
    db.Add(properties.values());
    ++count;
  }
  if (!batch.Commit()) ThrowPlatformError("committing the records", GetLastError());
  out << "added " << count << " records to '" << args[0] << "'\n";
}

Json DumpDatabase(const DatabaseSummary& summary) {
  Json out = DatabaseJson(summary);
  Json records = Json::array();
  OpenedDatabase db(summary.name, true);
  db.ForEachRecord([&](CEOID record, std::span<const CEPROPVAL> values) { records.push_back(RecordToJson(record, values)); });
  // Replaces the record count that DatabaseJson stored under the same key with the records
  // themselves. The result has the shape that db add unwraps, so the key must stay the same in
  // both places.
  out["records"] = std::move(records);
  return out;
}

// Prints one object when a database is named and an array of such objects otherwise, so the outer
// shape of the output depends on the argument. With no databases and no name the result is an
// empty array.
void DbDump(const Arguments& args, std::ostream& out) {
  Expect(args, 0, 1, "db dump [NAME]");
  Json dump = Json::array();
  bool found = false;
  for (const auto& db : ListDatabases()) {
    if (!args.empty() && !DeviceNamesEqual(db.name, Utf8ToWide(args[0]))) continue;
    found = true;
    // A named database is printed as soon as it matches, and the remaining ones are not opened.
    // Reaching the end of the loop with a name therefore means that nothing matched.
    if (!args.empty()) {
      out << DumpDatabase(db).dump(2) << "\n";
      return;
    }
    dump.push_back(DumpDatabase(db));
  }
  if (!args.empty() && !found) throw ToolError("no database named '" + args[0] + "'");
  out << dump.dump(2) << "\n";
}

// ---- notes and buttons ----------------------------------------------------------

void NoteAdd(const Arguments& args, std::ostream& out) {
  const char* usage = "note add PATH (--text TEXT | --file FILE) [--encoding utf16|utf8|rtf]";
  if (args.empty()) throw UsageError(std::string("usage: quorix-device ") + usage);
  std::string text, file, encoding;
  bool hasText = false;
  // Options come in pairs of name and value after the path, hence the step of two; the check
  // inside catches a last option without its value. When an option is repeated, the later value
  // replaces the earlier one.
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) throw UsageError(std::string("usage: quorix-device ") + usage);
    if (args[i] == "--text") {
      text = args[i + 1], hasText = true;
    } else if (args[i] == "--file") {
      file = args[i + 1];
    } else if (args[i] == "--encoding") {
      encoding = args[i + 1];
    } else {
      throw UsageError("unknown option '" + args[i] + "'; usage: quorix-device " + usage);
    }
  }
  // The two sides are equal when both sources are given or neither is, so exactly one gets past.
  // hasText is a flag of its own so that --text "" can write an empty note, whereas an empty file
  // name counts as not given.
  if (hasText == !file.empty()) throw UsageError(std::string("give either --text or --file; usage: quorix-device ") + usage);
  // The encoding applies to --text only; the contents of a file are stored byte for byte.
  const std::vector<BYTE> bytes = hasText ? EncodeNoteText(text, encoding) : ReadHostFile(file);
  WriteDeviceFile(Utf8ToWide(args[0]), bytes, true);
  out << "wrote " << bytes.size() << " bytes to " << args[0] << "\n";
}

void ButtonSet(const Arguments& args, std::ostream&) {
  Expect(args, 2, 2, "button set N PROGRAM");
  SetButtonProgram(ButtonKeyCode(args[0]), args[1]);
}

void ButtonState(const Arguments& args, std::ostream&) {
  Expect(args, 2, 2, "button state N up|down");
  // Any other word is refused before the registry is touched, since the comparison on the next
  // line would otherwise take a misspelled "down" for up.
  if (args[1] != "up" && args[1] != "down") throw UsageError("a button is 'up' or 'down'");
  SetButtonDown(ButtonKeyCode(args[0]), args[1] == "down");
}

// The stores a command uses: each must open, or the command does not start
// (only create makes a store that is missing).
enum StoreUse : unsigned { kNoStore = 0, kRegistry = 1, kObjects = 2, kBothStores = kRegistry | kObjects };

// One row of the dispatch table. run receives only the arguments after the command's own words,
// and stores is a combination of StoreUse bits that RunCommand has checked before run is called.
struct Command {
  const char* group;  // first word, or null for a one-word command
  const char* name;
  void (*run)(const Arguments&, std::ostream&);
  unsigned stores;
};

// create, check and backup look at the stores themselves.
constexpr Command kCommands[] = {
    {nullptr, "create", Create, kNoStore},
    {nullptr, "load", Load, kBothStores},
    {nullptr, "import", Import, kBothStores},
    {nullptr, "check", Check, kNoStore},
    {nullptr, "backup", Backup, kNoStore},
    {"reg", "get", RegGet, kRegistry},
    {"reg", "set", RegSet, kRegistry},
    {"reg", "delete", RegDelete, kRegistry},
    {"reg", "export", RegExport, kRegistry},
    {"reg", "import", RegImport, kRegistry},
    {"db", "list", DbList, kObjects},
    {"db", "create", DbCreate, kObjects},
    {"db", "delete", DbDelete, kObjects},
    {"db", "add", DbAdd, kObjects},
    {"db", "dump", DbDump, kObjects},
    {"note", "add", NoteAdd, kNoStore},
    {"button", "set", ButtonSet, kRegistry},
    {"button", "state", ButtonState, kRegistry},
    {"sources", "add", SourcesAddCommand, kBothStores},
    {"sources", "list", SourcesListCommand, kBothStores},
    {"sources", "remove", SourcesRemoveCommand, kBothStores},
    {nullptr, "sync", SyncCommand, kBothStores},
};

// Tests each bit separately, the registry first, so a command that uses both stores reports a
// registry problem before one in the object store. kNoStore has no bits and checks nothing.
void RequireStores(unsigned stores) {
  if (stores & kRegistry) RequireSoundStore(DeviceStore::Registry);
  if (stores & kObjects) RequireSoundStore(DeviceStore::Objects);
}

}  // namespace

// Finds the first row whose words match, checks its stores and runs it. Failures travel as
// exceptions from here and from the commands; a normal return means success.
void RunCommand(const Arguments& args, std::ostream& out) {
  if (args.empty()) throw UsageError("no command given; see quorix-device --help");
  for (const auto& command : kCommands) {
    // A grouped command needs both words, and the size test guards args[1]: "reg" alone matches no
    // row and ends in the unknown-command message. "reg import" and "import" cannot be confused,
    // because the first word is compared with the group in one case and the name in the other.
    const bool named = command.group ? args[0] == command.group && args.size() > 1 && args[1] == command.name
                                     : args[0] == command.name;
    if (!named) continue;
    // Runs before the command sees its arguments, so with an unusable store that error is reported
    // even if the arguments are wrong too.
    RequireStores(command.stores);
    const std::size_t words = command.group ? 2 : 1;
    // Drops one or two leading words, so "reg get KEY" hands RegGet just KEY. The commands'
    // argument indexes and the bounds they give to Expect rely on this.
    command.run(Arguments(args.begin() + static_cast<std::ptrdiff_t>(words), args.end()), out);
    return;
  }
  // Names at most the first two words, enough to show a wrong group or subcommand without
  // repeating a long argument list.
  throw UsageError("unknown command '" + args[0] + (args.size() > 1 ? " " + args[1] : "") + "'; see quorix-device --help");
}

// The text is a raw string, so backslashes and quotes appear exactly as typed; the doubled ones in
// the JSON and registry examples are part of those formats. Nothing here is generated from
// kCommands or the usage strings, so a new or changed command must be described here by hand.
std::string HelpText() {
  return R"(quorix-device: set up and inspect an emulated Quorix device.

usage: quorix-device [--device DIR] COMMAND ...

The device folder is DIR, else $QUORIX_DEVICE, else $XDG_DATA_HOME/quorix/device
(~/.local/share/quorix/device). It is created with its standard folders on first use.

Device
  create                          make the device: folders, registry, the four PIM databases
  load FILE|-                     add everything a JSON device description holds (see below)
  import PATH...                  iCalendar (.ics) and vCard (.vcf) files, or folders of them read
                                  recursively: events become appointments (repeating ones with
                                  their deleted and changed occurrences), to-dos tasks, cards
                                  contacts, categories their categories. A second import of the
                                  same items updates them (found by UID). One transaction per
                                  file; a report lists what was imported, skipped or changed.
                                  Fails when nothing could be imported.
  check                           look the device over for damage: SQLite's integrity check of
                                  registry.db and objectstore.db, and every note file read (empty,
                                  unreadable, cut short, or left by a stopped write). One line per
                                  store and for the notes, each finding below; exit status 0 when
                                  the device is whole, 1 when something is damaged
  backup DIR                      copy the device, also while programs use it, into the new device
                                  folder DIR (missing or empty): the stores through SQLite's online
                                  backup, then the files of fs/; DIR works as a device

Sync with your own folders
  sources add PATH... [--as NAME] remember folders (read recursively) or files as sources; each is
                                  named after its folder, or all of them NAME
  sources list                    the sources: name TAB path, one path a line
  sources remove NAME             forget a source and remove the items and notes it brought
  sync [--watch] [NAME...]        bring the device in line with its sources (all, or those named):
                                  new and changed .ics/.vcf files are imported as by import, .txt
                                  and .md files become notes under \My Documents\<source name>,
                                  what was deleted from a folder leaves the device; unchanged files
                                  are not read. Safe to stop at any moment; a second sync waits for
                                  the first. --watch stays running and syncs within about a second
                                  of a change, until SIGINT or SIGTERM.

Registry (KEY is HKEY_LOCAL_MACHINE\... or HKEY_CURRENT_USER\..., also HKLM\... and HKCU\...;
NAME "@" is the key's default value)
  reg get KEY [NAME]              print one value, or all values of KEY
  reg set KEY NAME TYPE VALUE...  TYPE: sz TEXT | expand_sz TEXT | dword NUMBER | binary HEX |
                                  multi_sz TEXT...
  reg delete KEY [NAME]           delete a value, or KEY with everything under it
  reg export [KEY]                print KEY (default: every root) and all below it as text
  reg import FILE|-               apply text in the export form:
                                    [HKEY_LOCAL_MACHINE\Software\Halvern\Quorix]
                                    "AppLocation"=sz:"\\Program Files\\Quorix\\Quorix.exe"
                                    "LineIndex"=dword:00000065
                                    "Core.Journal"=hex:00,01,02
                                    "Folders"=multi_sz:"one","two"
                                    "Obsolete"=-
                                    [-HKEY_LOCAL_MACHINE\Software\Old]
Databases
  db list                         the databases as JSON (name, oid, type, records)
  db create NAME [TYPE]
  db delete NAME
  db add NAME FILE|-              add records from JSON: [{"properties": [PROPERTY, ...]}, ...]
  db dump [NAME]                  the records of one database (or all) as JSON, in store order
      PROPERTY: {"id": "0x3A06001F", "value": "Ada"}             string (type = low 16 bits of id)
                {"id": "0x42150003", "value": 1}                  i2 ui2 i4 ui4 r8, bool true/false
                {"id": "0x420D0040", "value": "2024-05-02T08:30:00Z"}  filetime (UTC) or a number
                {"id": "0x00170041", "hex": "fffe41004200"}       blob; or "file": PATH,
                "text": TEXT (+ "encoding": utf16|utf8|rtf), "bits": [category numbers]
Notes
  note add PATH (--text TEXT | --file FILE) [--encoding utf16|utf8|rtf]
                                  write a note file at a device path, e.g. "\My Documents\Shopping.pwi";
                                  text is stored as UTF-16 with a byte-order mark unless told otherwise
Hardware buttons (registry values other programs read)
  button set N PROGRAM            button N starts PROGRAM (a device path)
  button state N up|down          whether button N is held
      N is 1 to 6 (application buttons, key codes 0xC1 to 0xC6) or a key code such as 0xC1.
      Kept under HKEY_LOCAL_MACHINE\Hardware\Buttons\<key code, two hex digits, e.g. C1>:
      "Program" (REG_SZ, device path of the program) and "Down" (REG_DWORD, 1 while held).

Device description (load), a JSON object with any of these sections:
  "registry":     {"HKEY_LOCAL_MACHINE\\Software\\Halvern\\Quorix": {"AppLocation": "\\...",
                   "LineIndex": 101, "Core.Journal": {"hex": "00"}, "List": {"multi_sz": ["a"]},
                   "Path": {"expand_sz": "..."}, "Raw": {"type": 11, "hex": "01"}}}
  "categories":   [{"number": 0, "name": "Business"}]
  "contacts":     [{"fileAs", "firstName", "lastName", "suffix", "company", "jobTitle", "department",
                    "office", "businessPhone", "homePhone", "homePhone2", "mobilePhone", "radioPhone",
                    "carPhone", "businessFax", "homeFax", "email", "email2", "email3",
                    "addresses": [[five texts], ...], "notes", "categories": [0, 2]}]
  "appointments": [{"subject", "location", "start": "2024-05-02T08:30:00Z", "allDay": true,
                    "recurring": 1, "recurrence": SERIES, "timeZone": ZONE, "notes", "notes2", "categories"}]
      SERIES: {"type": "daily|weekly|monthly|monthlyNth|yearly|yearlyNth", "period": 1,
               "days": ["monday"], "dayOfMonth": 15, "week": 1-4|"last", "firstDayOfWeek": "sunday",
               "firstDate": "2024-05-06", "lastDate": "2024-07-01" or "count": 8 (or neither),
               "startTime": "10:00", "endTime": "11:00", "deleted": ["2024-05-27"],
               "exceptions": [{"date": "2024-05-13", "start": "2024-05-14T11:00", "end": ...,
                               "subject", "location", "notes", "allDay", "reminder", "reminderSet",
                               "busyStatus", "meetingType"}]}
              dates and times in the appointment's own zone; sets "recurring" to 1 unless given
      ZONE:   {"posix": "CET-1CEST,M3.5.0,M10.5.0/3"} or {"bias": -60, "daylightBias": -60,
               "standardDate": {"month": 10, "week": 5, "dayOfWeek": 0, "hour": 3}, "daylightDate": {...}}
      SERIES and ZONE may also be raw bytes: a hex text, {"hex"} or {"file"} (see tools/device/README.md)
  "tasks":        [{"subject", "start", "due", "notes", "categories"}]
      every item may also hold "properties": [PROPERTY, ...]; "notes" is text (or {"hex"}, {"file"})
  "databases":    [{"name": "Other Database", "type": 0, "records": [{"properties": [...]}]}]
  "folders":      ["\\Storage Card\\My Documents"]
  "notes":        [{"path": "\\My Documents\\Shopping.pwi", "text": "milk", "encoding": "utf16"},
                   {"path": "\\My Documents\\Ink.pwi", "file": "ink.bin"}]
  "buttons":      [{"button": 1, "program": "\\Program Files\\Quorix\\QuorixViewTasks.exe", "down": false}]
  Times are UTC. Files named in a description are found beside it. See tools/device/examples/.

Writes are whole: a note is written to a temporary file beside it and renamed over the old one,
so a full disk or a stop leaves the old note; a load stopped part way (killed, a full disk) is
completed by running it again, without adding its records twice.

Exit status: 0 on success, 1 when the command failed (check: the device is damaged), 2 for a
wrong command line or a device store that cannot be used (missing, empty, cut short, not SQLite,
unreadable; the message names the file and the cause).
)";
}

}  // namespace quorix::device_tool
