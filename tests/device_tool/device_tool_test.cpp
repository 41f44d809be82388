// quorix-device run as people run it, on temporary devices; what it wrote is
// read back through the platform layer the programs use.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "device_tool_fixture.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/ink.h"
#include "platform/kernel.h"
#include "platform/object_store.h"
#include "platform/registry.h"
#include "platform/wide_string.h"

namespace {

namespace fs = std::filesystem;
using device_tool_test::DeviceToolFixture;
using device_tool_test::ToolRun;

// Each test drives the tool as a child process and then reads the device back in the test's own
// process. The helpers report a failure as a marker value, an empty list or nullopt instead of
// asserting, so the comparison in the calling test is what fails and shows it.
class DeviceToolTest : public DeviceToolFixture {
 protected:
  // The two markers tell a missing key from a missing value. A value of another type, or one too
  // long for the buffer, also gives "<no value>".
  static std::u16string QueryString(HKEY root, const char16_t* key, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &opened) != ERROR_SUCCESS) return u"<no key>";
    // Zeroed, so that a string stored without its terminator still ends, provided it is shorter
    // than the buffer.
    char16_t buffer[260] = {};
    // The registry counts bytes, not characters: size starts at 520 for 260 units.
    DWORD size = sizeof buffer, type = 0;
    LONG result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(opened);
    if (result != ERROR_SUCCESS || type != REG_SZ) return u"<no value>";
    return buffer;
  }
  // 0xDEAD stands for a missing key, a missing value and a value that is not a DWORD alike, so a
  // test must not store that number itself. A null name reads the key's default value.
  static DWORD QueryDword(HKEY root, const char16_t* key, const char16_t* name) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key, 0, 0, &opened) != ERROR_SUCCESS) return 0xDEAD;
    DWORD value = 0, size = 4, type = 0;
    LONG result = RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    return result == ERROR_SUCCESS && type == REG_DWORD ? value : 0xDEAD;
  }

  // Every record of a database as (property id -> value text), in store order.
  static std::vector<std::map<CEPROPID, std::u16string>> Records(const char16_t* name, std::vector<std::vector<CEPROPID>>* order = nullptr) {
    std::vector<std::map<CEPROPID, std::u16string>> records;
    CEOID oid = 0;
    // With oid 0 the database is looked up by its name. CEDB_AUTOINCREMENT moves on to the next
    // record after each read; without it the loop below would read the same record for ever.
    HANDLE db = CeOpenDatabase(&oid, name, 0, CEDB_AUTOINCREMENT, nullptr);
    // A database that cannot be opened gives the same empty list as one without records, so tests
    // that index the result assert its size first.
    if (db == INVALID_HANDLE_VALUE) return records;
    for (;;) {
      WORD count = 0;
      BYTE* buffer = nullptr;
      DWORD size = 0;
      // The null property list asks for all properties, and the null buffer with CEDB_ALLOWREALLOC
      // lets the call allocate one of the right size. The first read that fails, normally at the
      // end of the database, ends the loop.
      if (!CeReadRecordProps(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size)) break;
      auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
      std::map<CEPROPID, std::u16string> record;
      std::vector<CEPROPID> ids;
      for (WORD i = 0; i < count; ++i) {
        // The map sorts by id, so the stored order survives only in this list. It also names
        // properties whose type the switch leaves out.
        ids.push_back(values[i].propid);
        // The type is the low word of the id: 0x0037001F has type 0x001F, a string.
        switch (TypeFromPropertyId(values[i].propid)) {
          case CEVT_LPWSTR: record[values[i].propid] = values[i].val.lpwstr; break;
          case CEVT_I2: record[values[i].propid] = Utf8ToWide(std::to_string(values[i].val.iVal)); break;
          case CEVT_I4: record[values[i].propid] = Utf8ToWide(std::to_string(values[i].val.lVal)); break;
          case CEVT_FILETIME: {
            // The high half is widened before the shift, as shifting a 32-bit value by 32 is
            // undefined.
            const auto t = (static_cast<std::uint64_t>(values[i].val.filetime.dwHighDateTime) << 32) | values[i].val.filetime.dwLowDateTime;
            record[values[i].propid] = Utf8ToWide(std::to_string(t));
            break;
          }
          case CEVT_BLOB: {
            // One char16_t for each byte, not for each pair, so that blobs fit the same map as
            // text and size() counts bytes. InkText narrows them again.
            std::u16string bytes;
            for (DWORD b = 0; b < values[i].val.blob.dwCount; ++b) bytes += static_cast<char16_t>(values[i].val.blob.lpb[b]);
            record[values[i].propid] = bytes;
            break;
          }
          default: break;
        }
      }
      // The string and blob pointers in values lead into this one block, so it is freed only after
      // their contents have been copied into record.
      LocalFree(buffer);
      records.push_back(record);
      if (order) order->push_back(ids);
    }
    CloseHandle(db);
    return records;
  }

  // Takes bytes widened to one per char16_t, as Records and NoteText deliver them. nullopt means
  // the conversion failed, which differs from a note whose text is empty.
  static std::optional<std::u16string> InkText(const std::u16string& bytes) {
    std::vector<BYTE> raw(bytes.begin(), bytes.end());
    LPWSTR text = nullptr;
    if (FAILED(InkToString(static_cast<DWORD>(raw.size()), raw.data(), &text))) return std::nullopt;
    std::u16string copy(text);
    CoTaskMemFree(text);
    return copy;
  }

  // Reads the file through the platform's own paths and gathers its raw bytes. nullopt means
  // either that the file did not open or that its content could not be converted.
  static std::optional<std::u16string> NoteText(const char16_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::u16string bytes;
    BYTE buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, buffer + read);
    CloseHandle(file);
    return InkText(bytes);
  }

};

// In these ids the low word gives the type: 001F string, 0002 and 0003 integers of 16 and 32 bits,
// 0040 FILETIME, 0041 blob.
constexpr CEPROPID kSubject = 0x0037001F;
constexpr CEPROPID kFileAs = 0x4013001F;
constexpr CEPROPID kCategoryName = 0x4001001F;
constexpr CEPROPID kCategoryNumber = 0x40020002;
// A bit set with one bit for each category number.
constexpr CEPROPID kCategories = 0x00160041;
constexpr CEPROPID kNotes = 0x00170041;
constexpr CEPROPID kStart = 0x420D0040;
constexpr CEPROPID kAllDay = 0x42150003;

TEST_F(DeviceToolTest, OneJsonFileBuildsAWholeDevice) {
  ToolRun run = Run({"load", std::string(QUORIX_DEVICE_EXAMPLES) + "/demo-device.json"});
  ASSERT_EQ(run.status, 0) << run.err;

  auto categories = Records(u"\\Categories Database");
  ASSERT_EQ(categories.size(), 3u);
  // operator[] yields an empty string for a property the record lacks, so absence has to be
  // checked with count(), as for the address line below.
  EXPECT_EQ(categories[2][kCategoryName], u"Holiday");
  EXPECT_EQ(categories[2][kCategoryNumber], u"2");

  std::vector<std::vector<CEPROPID>> contactOrder;
  auto contacts = Records(u"Contacts Database", &contactOrder);
  ASSERT_EQ(contacts.size(), 3u);
  EXPECT_EQ(contacts[0][kFileAs], u"Lovelace, Ada");
  EXPECT_EQ(contacts[0][0x4040001F], u"12 St James's Square");
  EXPECT_EQ(contacts[0][0x4041001F], u"London");
  EXPECT_EQ(contacts[0].count(0x4042001F), 0u);  // an empty address line is not stored
  // Bit 0 and bit 1 make 1 + 2 = 3, in the lowest of four little-endian bytes.
  EXPECT_EQ(contacts[1][kCategories], std::u16string({3, 0, 0, 0}));  // categories 0 and 1
  EXPECT_EQ(InkText(contacts[0][kNotes]), u"Met at the engine demonstration");
  // Fields are stored in the order the description gives them.
  ASSERT_GE(contactOrder[0].size(), 3u);
  EXPECT_EQ(contactOrder[0][0], kFileAs);
  EXPECT_EQ(contactOrder[0][1], 0x3A06001Fu);
  EXPECT_EQ(contactOrder[0][2], 0x3A11001Fu);

  auto appointments = Records(u"Appointments Database");
  ASSERT_EQ(appointments.size(), 4u);
  EXPECT_EQ(appointments[0][kSubject], u"Dentist");
  // 2024-05-02T08:30:00Z as a FILETIME.
  EXPECT_EQ(appointments[0][kStart], u"133591122000000000");
  EXPECT_EQ(appointments[2][kAllDay], u"1");
  // The repeating one (its pattern is checked in series_from_json_test.cpp).
  EXPECT_EQ(appointments[3][kSubject], u"Team meeting");
  EXPECT_EQ(appointments[3][0x42230002], u"1");
  // Records holds one unit per byte, so this is a length of 48 bytes.
  EXPECT_EQ(appointments[3][0x00010041].size(), 48u);

  auto tasks = Records(u"Tasks Database");
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[2][kSubject], u"Renew passport");

  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix", u"AppLocation"), u"\\Program Files\\Quorix\\Quorix.exe");
  EXPECT_EQ(QueryDword(HKEY_LOCAL_MACHINE, u"Software\\Halvern\\Quorix", u"LineIndex"), 101u);
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, u"Hardware\\Buttons\\C1", u"Program"), u"\\Program Files\\Quorix\\QuorixViewTasks.exe");
  // Zero shows that the value was written: a missing one would read as 0xDEAD.
  EXPECT_EQ(QueryDword(HKEY_LOCAL_MACHINE, u"Hardware\\Buttons\\C1", u"Down"), 0u);

  EXPECT_EQ(NoteText(u"\\My Documents\\Shopping.pwi"), u"milk, eggs, bread");
  EXPECT_EQ(NoteText(u"\\My Documents\\Work\\Ideas.pwi"), u"Difference engine\r\ngears");
  EXPECT_EQ(NoteText(u"\\Storage Card\\My Documents\\Card note.pwi"), u"stored on the card");
  // On this platform the temporary attribute on a folder is what tells a storage card from an
  // ordinary folder.
  EXPECT_EQ(GetFileAttributesW(u"\\Storage Card"), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY);
}

TEST_F(DeviceToolTest, RegistryTextExportsAndImportsEveryValueType) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr, 0, 0, nullptr, &key, nullptr), ERROR_SUCCESS);
  // The quote, the backslash and the line break each need an escape in the text form, where a
  // value takes one line.
  const char16_t text[] = u"quote \" back\\slash\nline";
  RegSetValueExW(key, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  // The literal's own terminator follows the written one, which gives the double null that ends a
  // list: 9 units, 18 bytes.
  const char16_t list[] = u"one\0two\0";
  RegSetValueExW(key, u"List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list), sizeof list);
  const BYTE block[] = {0, 1, 0xFE, 0xFF};
  RegSetValueExW(key, u"Block", 0, REG_BINARY, block, sizeof block);
  // A type given by number with only three bytes of data. The export falls back to raw bytes, with
  // the type in decimal as hex(11).
  RegSetValueExW(key, u"Odd", 0, 11, block, 3);
  // Four bytes are just "ab" without a terminator. Exporting it as sz would hide that, so the
  // bytes are expected as hex(1), REG_SZ being type 1.
  RegSetValueExW(key, u"Unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"ab"), 4);
  DWORD number = 0xCAFE;
  // The null name is the key's default value, which the text form writes as @.
  RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4);
  RegCloseKey(key);

  ToolRun exported = Run({"reg", "export", "HKEY_CURRENT_USER"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find("\"Text\"=sz:\"quote \\\" back\\\\slash\\nline\""), std::string::npos) << exported.out;
  EXPECT_NE(exported.out.find("\"List\"=multi_sz:\"one\",\"two\""), std::string::npos);
  EXPECT_NE(exported.out.find("\"Block\"=hex:00,01,fe,ff"), std::string::npos);
  EXPECT_NE(exported.out.find("\"Odd\"=hex(11):00,01,fe"), std::string::npos);
  EXPECT_NE(exported.out.find("\"Unterminated\"=hex(1):61,00,62,00"), std::string::npos);
  EXPECT_NE(exported.out.find("@=dword:0000cafe"), std::string::npos);

  // Importing the text after deleting everything gives back the same registry.
  ASSERT_EQ(Run({"reg", "delete", "HKCU\\Control Panel"}).status, 0);
  EXPECT_EQ(QueryDword(HKEY_CURRENT_USER, u"Control Panel\\International", nullptr), 0xDEADu);
  // Deleting a key that is not there is no failure, so an import can be repeated.
  ToolRun imported = Run({"reg", "import", "-"}, exported.out + "[-HKEY_CURRENT_USER\\Gone]\n");
  ASSERT_EQ(imported.status, 0) << imported.err;
  // Comparing the complete export also covers the types and the odd values that are not queried
  // one by one.
  EXPECT_EQ(Run({"reg", "export", "HKEY_CURRENT_USER"}).out, exported.out);
  EXPECT_EQ(QueryString(HKEY_CURRENT_USER, u"Control Panel\\International", u"Text"), text);

  // Values and keys deleted by the text form.
  ASSERT_EQ(Run({"reg", "import", "-"}, "[HKEY_CURRENT_USER\\Control Panel\\International]\n\"Text\"=-\n").status, 0);
  // "<no value>" rather than "<no key>" shows that only the value went and its key stayed.
  EXPECT_EQ(QueryString(HKEY_CURRENT_USER, u"Control Panel\\International", u"Text"), u"<no value>");
}

TEST_F(DeviceToolTest, RecordsRoundTripThroughJson) {
  ASSERT_EQ(Run({"db", "create", "Extra Database", "7"}).status, 0);
  const std::string records = R"([
    {"properties": [
      {"id": "0x0037001F", "value": "S\u00e9ance"},
      {"id": "0x42230002", "value": -1},
      {"id": "0x40000012", "value": 65535},
      {"id": "0x42150003", "value": -2147483648},
      {"id": "0x40010013", "value": 4294967295},
      {"id": "0x4002000B", "value": true},
      {"id": "0x40030005", "value": 2.5},
      {"id": "0x420D0040", "value": "2024-05-02T08:30:00Z"},
      {"id": "0x420E0040", "value": 133590474001234567},
      {"id": "0x00170041", "hex": "fffe41004200"},
      {"id": "0x00160041", "bits": [0, 33]}
    ]},
    {"properties": []}
  ])";
  // The name is in lower case on purpose: database names match whatever their case.
  ToolRun added = Run({"db", "add", "extra database", "-"}, records);
  ASSERT_EQ(added.status, 0) << added.err;

  ToolRun dumped = Run({"db", "dump", "Extra Database"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  // The literal is split after \xA9 because the "a" that follows would be read as another hex
  // digit. The FILETIME with a fraction of a second is expected as a number, since a date in whole
  // seconds would lose it.
  for (const char* expected : {"\"value\": \"S\xC3\xA9" "ance\"", "\"value\": -1", "\"value\": 65535", "\"value\": -2147483648",
                               "\"value\": 4294967295", "\"value\": true", "\"value\": 2.5",
                               "\"value\": \"2024-05-02T08:30:00Z\"", "\"value\": 133590474001234567",
                               "\"hex\": \"fffe41004200\"", "\"hex\": \"0100000002000000\"", "\"type\": 7"}) {
    EXPECT_NE(dumped.out.find(expected), std::string::npos) << expected << "\n" << dumped.out;
  }
  // The dump is itself input for db add: a second database gets the same records.
  ASSERT_EQ(Run({"db", "create", "Copy Database"}).status, 0);
  ASSERT_EQ(Run({"db", "add", "Copy Database", "-"}, dumped.out).status, 0);
  auto original = Records(u"Extra Database");
  auto copy = Records(u"Copy Database");
  // Two records, because the one without properties has to survive as well.
  ASSERT_EQ(original.size(), 2u);
  // Records turns only strings, signed integers, FILETIMEs and blobs into text, so those are
  // compared here; the other types rest on the dump checked above.
  EXPECT_EQ(copy, original);
  // The blob is the byte order mark ff fe followed by 41 00 and 42 00, "AB" in UTF-16.
  EXPECT_EQ(InkText(original[0][kNotes]), u"AB");
}

TEST_F(DeviceToolTest, FailuresAreReportedWithANonZeroStatus) {
  // The failures below are of the commands, on a device that is there.
  ASSERT_EQ(Run({"create"}).status, 0);
  // Status 2 means the command line itself is wrong, 1 that a well-formed command failed. Some
  // inputs miss by the least possible: 4294967296 is one more than a DWORD holds, and 2023 has no
  // 29 February.
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string message;  // part of stderr
  } cases[] = {
      {{"frobnicate"}, "", 2, "unknown command"},
      {{"reg", "get"}, "", 2, "usage"},
      {{"reg", "get", "HKLM\\No\\Such\\Key"}, "", 1, "does not exist"},
      {{"reg", "get", "HKEY_NOWHERE\\x"}, "", 1, "unknown registry root"},
      {{"reg", "set", "HKLM\\A", "v", "dword", "4294967296"}, "", 1, "not a number"},
      {{"reg", "import", "-"}, "\"v\"=dword:1\n", 1, "line 1"},
      {{"reg", "import", "-"}, "[HKLM\\A]\n\"v\"=qword:1\n", 1, "line 2: unknown value type"},
      {{"db", "dump", "Nothing Database"}, "", 1, "no database"},
      {{"db", "add", "Nothing Database", "-"}, "[]", 1, "no database"},
      {{"load", "-"}, "{ not json", 1, "not valid JSON"},
      {{"load", "-"}, R"({"contacts": [{"nickname": "x"}]})", 1, "unknown field \"nickname\""},
      {{"load", "-"}, R"({"tasks": [{"subject": 5}]})", 1, "needs a text"},
      {{"load", "-"}, R"({"gadgets": []})", 1, "unknown section"},
      {{"load", "-"}, R"({"tasks": [{"due": "2023-02-29T00:00:00Z"}]})", 1, "out of range"},
      {{"load", "-"}, R"({"tasks": [{"properties": [{"id": "0x12340099", "value": 1}]}]})", 1, "type the store does not keep"},
      {{"note", "add", "\\..\\outside.pwi", "--text", "x"}, "", 1, "access denied"},
      {{"note", "add", "\\My Documents\\a.pwi"}, "", 2, "--text or --file"},
      {{"button", "set", "9", "\\x.exe"}, "", 1, "1 to 6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "") + " / " + c.input);
    ToolRun run = Run(c.args, c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // A failing load leaves no half of its records behind.
  Run({"load", "-"}, R"({"tasks": [{"subject": "first"}, {"subject": 5}]})");
  // The valid task comes before the faulty one, so a load that kept records as it went would leave
  // one here.
  EXPECT_TRUE(Records(u"Tasks Database").empty());
  // One step up from the device's root folder fs is the device folder itself, where the refused
  // note would have landed.
  EXPECT_FALSE(fs::exists(device_.path() / "outside.pwi"));

  ToolRun help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Hardware\\Buttons"), std::string::npos);
}

TEST_F(DeviceToolTest, NotesAndButtons) {
  ASSERT_EQ(Run({"note", "add", "\\My Documents\\Trip\\Plan.pwi", "--text", "Pack the charger"}).status, 0);
  // The folder Trip did not exist before, so the command had to make it. Reading with a lower-case
  // path shows that file names match whatever their case.
  EXPECT_EQ(NoteText(u"\\my documents\\trip\\plan.pwi"), u"Pack the charger");
  ASSERT_EQ(Run({"note", "add", "\\My Documents\\Rich.pwi", "--text", "{\\rtf1 Hello\\par World}", "--encoding", "rtf"}).status, 0);
  // The \par of the RTF text comes back as a line break of two characters.
  EXPECT_EQ(NoteText(u"\\My Documents\\Rich.pwi"), u"Hello\r\nWorld");

  ASSERT_EQ(Run({"button", "set", "2", "\\Windows\\Calc.exe"}).status, 0);
  ASSERT_EQ(Run({"button", "state", "2", "down"}).status, 0);
  EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, u"Hardware\\Buttons\\C2", u"Program"), u"\\Windows\\Calc.exe");
  EXPECT_EQ(QueryDword(HKEY_LOCAL_MACHINE, u"Hardware\\Buttons\\C2", u"Down"), 1u);
  // A button can be named by its number or by its key code: 2 and 0xC2 both lead to the key C2.
  ASSERT_EQ(Run({"button", "state", "0xC2", "up"}).status, 0);
  EXPECT_EQ(QueryDword(HKEY_LOCAL_MACHINE, u"Hardware\\Buttons\\C2", u"Down"), 0u);
}

}  // namespace
