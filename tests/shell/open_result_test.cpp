// Opening a hit as the find dialog does on the list's item activation: the
// option records built from the suite settings reach the editor byte for byte
// and in their order for each kind (read back from the editor's call log), the
// date handed to the appointment and task editors, the editor setting, the
// journal entry after the edit call, and nothing at all for a message row.
// Record ids that are not in the store open no viewer, so only the note hit
// shows one, closed by an Escape that is already waiting.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "find/records/note_file_info.h"
#include "find/settings/settings.h"
#include "find/ui/open_result.h"
#include "platform/display.h"
#include "platform/registry_key.h"
#include "platform/windows.h"
#include "quorix_editor.h"
#include "temp_device.h"
#include "text_lines.h"

namespace {

using quorix::testing::FileLines;

// A record written field by field from the layout tables, independently of
// the builders under test.
class Record {
 public:
  // Starts with every byte zero, so a gap that no setter fills is compared as zero too, not
  // skipped. None of the setters checks its offset: the value must fit inside the size given here.
  explicit Record(std::size_t size) : bytes_(size) {}
  // Stores the value lowest byte first whatever the host's byte order: 0x11 at 0x9C gives the
  // bytes 11 00 00 00. Returns the record so that calls can be chained.
  Record& Dword(std::size_t offset, DWORD value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    return *this;
  }
  // Two bytes, low byte first: 0xBEEF becomes ef be in the hex text.
  Record& Word(std::size_t offset, WORD value) {
    bytes_[offset] = static_cast<BYTE>(value);
    bytes_[offset + 1] = static_cast<BYTE>(value >> 8);
    return *this;
  }
  // Copies the UTF-16 units without a terminator; the zero bytes left after the text end it.
  // "Verdana" takes 14 bytes, so a text needs at least two untouched bytes behind it.
  Record& Text(std::size_t offset, std::u16string_view text) {
    std::memcpy(bytes_.data() + offset, text.data(), text.size() * 2);
    return *this;
  }
  // Two lower-case digits for each byte with no separator, the form the call log is compared in.
  // The three-character buffer holds the digits and the terminating zero.
  std::string Hex() const {
    std::string hex;
    char digits[3];
    for (BYTE b : bytes_) {
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    return hex;
  }
  const std::vector<BYTE>& Bytes() const { return bytes_; }

 private:
  std::vector<BYTE> bytes_;
};

// The number in the low digits names the slot a colour came from and the high digit its table, so
// a colour taken from the wrong slot or table shows in the hex: Preview(3) is 0x100003, Picker(3)
// is 0x200003.
COLORREF Preview(int index) { return 0x100000u + static_cast<COLORREF>(index); }
COLORREF Picker(int index) { return 0x200000u + static_cast<COLORREF>(index); }

class OpenResultTest : public ::testing::Test {
 protected:
  // Fills the suite key and then loads the settings from it. Nearly every value is different, so
  // each field of an expected record can be traced to the one setting it comes from.
  void SetUp() override {
    RegistryKey suite = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, SuiteKeyPath);
    auto binary = [&](LPCWSTR name, const Record& record) {
      RegSetValueExW(suite.Get(), name, 0, REG_BINARY, record.Bytes().data(),
                     static_cast<DWORD>(record.Bytes().size()));
    };
    auto dword = [&](LPCWSTR name, DWORD value) {
      RegSetValueExW(suite.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
    };
    // The copy guarantees a terminating zero, which a string view does not, and the stored size
    // counts it: "\Icons" has 6 units, so (6 + 1) * 2 = 14 bytes are written.
    auto text = [&](LPCWSTR name, std::u16string_view value) {
      std::u16string stored(value);
      RegSetValueExW(suite.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored.c_str()),
                     static_cast<DWORD>((stored.size() + 1) * 2));
    };
    // The 5 at 0xA0 is no part of the display options; it comes back as setting=5 in the edit
    // calls.
    binary(u"Core.Display", Record(176).Text(0x14, u"Verdana").Dword(0x9C, 0x11).Dword(0xA0, 5));
    binary(u"Core.Global",
           Record(96).Dword(0x00, 21).Dword(0x08, 22).Dword(0x18, 23).Dword(0x28, 24).Dword(0x30, 1).Dword(0x54, 26));
    binary(u"Core.Notes", Record(96)
                              .Dword(0x00, 1)
                              .Dword(0x04, 3)
                              .Dword(0x08, 0)
                              .Dword(0x0C, 4)
                              .Word(0x14, 0xBEEF)
                              .Word(0x16, 9)
                              .Word(0x18, 12)
                              .Text(0x1C, u"Courier"));
    binary(u"Core.Journal", Record(12).Dword(0, 51).Dword(4, 52).Dword(8, 53));
    // The font size expected for appointments as well as tasks; contacts take theirs, 7, from
    // offset 0x04 of the next record.
    binary(u"Tasks.Opt", Record(40).Dword(0x20, 10));
    binary(u"Contacts.Opt", Record(68).Dword(0x04, 7).Dword(0x18, 31).Dword(0x30, 32).Dword(0x34, 33));
    // Nine colours in three groups, appointment 0 to 2, task 3 to 5 and contact 6 to 8, each in
    // the order background, text, third.
    Record previews(36);
    for (int i = 0; i < 9; ++i) previews.Dword(static_cast<std::size_t>(i) * 4, Preview(i));
    binary(u"Previews.Colors", previews);
    Record pickers(24);
    for (int i = 0; i < 6; ++i) pickers.Dword(static_cast<std::size_t>(i) * 4, Picker(i));
    binary(u"DatePicker.Colors", pickers);
    dword(u"LineIndex", 41);
    dword(u"AllowEndCall", 42);
    dword(u"UseDialingSettings", 43);
    text(u"Core.Categories", u"\\Icons");
    text(u"Core.JournalFile", u"\\Quorix.jnl");
    suite.Reset();
    // Must follow all the writes above, because the records under test are built from the settings
    // as loaded here.
    LoadSettings();
  }
  // Runs before the fixture's members are destroyed, so the editor is released while the temporary
  // device still exists.
  void TearDown() override { QuorixEditor_Destroy(); }

  // What the log gained since the last call.
  std::vector<std::string> NewLines() {
    // Reads the whole log again and cuts off the lines already returned: after a first call that
    // gave 6 lines, the next starts at the seventh. This relies on the log only growing within a
    // test.
    std::vector<std::string> all = FileLines(device_.path() / "editor-calls.log");
    std::vector<std::string> added(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return added;
  }

  // The display options for a kind whose background, third and text colours
  // are the given preview colours.
  static std::string Display(int background, int third, int text, DWORD fontSize) {
    // The first field holds the record's own size. The colour arguments follow the record's order,
    // not that of the preview table: Display(0, 2, 1, 10) puts Preview(0) at 136, Preview(2) at
    // 140 and Preview(1) at 144. The six picker colours fill the end, the last at 164 + 5 * 4 =
    // 184; offset 160 stays zero.
    Record record(188);
    record.Dword(0, 188).Text(4, u"Verdana").Dword(132, 0x11).Dword(136, Preview(background));
    record.Dword(140, Preview(third)).Dword(144, Preview(text)).Dword(148, fontSize).Dword(152, 1).Dword(156, 26);
    for (int i = 0; i < 6; ++i) record.Dword(164 + static_cast<std::size_t>(i) * 4, Picker(i));
    return "QuorixEditor_SetDisplayOptions options=" + record.Hex();
  }
  static std::string Editor() {
    // The values from Core.Global change places here: 22 and 23 come before 21, and 24 goes behind
    // the path, which has 520 bytes, or 260 units, from offset 20 to 540.
    return "QuorixEditor_SetEditorOptions options=" +
           Record(544).Dword(0, 544).Dword(4, 22).Dword(8, 23).Dword(12, 21).Dword(16, 1).Text(20, u"\\Icons").Dword(540, 24).Hex();
  }
  static std::string Note() {
    // No size field leads this record. Against Core.Notes the first two values are swapped, and so
    // are 9 and 12; 0xBEEF and 12 widen from words to double words while 9 stays a word, which
    // puts the font name at the odd-looking offset 26.
    return "QuorixEditor_SetNoteOptions options=" + Record(156)
                                                        .Dword(0, 3)
                                                        .Dword(4, 1)
                                                        .Dword(8, 0)
                                                        .Dword(12, 4)
                                                        .Dword(16, 0xBEEF)
                                                        .Dword(20, 12)
                                                        .Word(24, 9)
                                                        .Text(26, u"Courier")
                                                        .Hex();
  }
  static std::string Journal() {
    return "QuorixEditor_SetJournalOptions options=" +
           Record(536).Dword(0, 536).Dword(4, 51).Dword(8, 52).Dword(12, 53).Text(16, u"\\Quorix.jnl").Hex();
  }
  static std::string Contact() {
    // Also without a size field: 33 comes first although it is stored last in Contacts.Opt. The
    // three single registry values 41 to 43 follow, and the last four bytes stay zero.
    return "QuorixEditor_SetContactOptions options=" +
           Record(28).Dword(0, 33).Dword(4, 31).Dword(8, 32).Dword(12, 41).Dword(16, 42).Dword(20, 43).Hex();
  }

  quorix::testing::TempDevice device_;
  std::size_t seen_ = 0;
};

// For the kinds that are identified by a record id. Note hits carry a NoteFileInfo in the same
// item field instead and are built in their own test.
FindResult Hit(ItemKind kind, CEOID id, DATE date) {
  FindResult result;
  result.kind = kind;
  result.item = id;
  result.date = date;
  return result;
}

TEST_F(OpenResultTest, EachKindHandsItsRecordsInOrderThenEditsAndJournals) {
  // A made-up handle, not a window; it serves to be recognised as parent=0x10 in the log.
  HWND parent = reinterpret_cast<HWND>(0x10);
  // 45425.5 is 2024-05-13 12:00.
  const FindResult appointment = Hit(ItemKind::Appointment, 901, 45425.5);
  // Each call is followed by its own NewLines, so the comparison covers exactly the lines of one
  // opening, their order included. The journal type goes with the kind: 4 for both appointment
  // kinds, 5 for a task, 3 for a contact.
  OpenResult(parent, &appointment);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            Display(0, 2, 1, 10), Editor(), Note(), Journal(),
                            "QuorixEditor_EditAppointment parent=0x10 date=\"2024-05-13 12:00:00.000\" record=901 "
                            "setting=5 reserved1=0 reserved2=0 reserved3=0",
                            "QuorixEditor_JournalEntry record=901 type=4 reserved=0"}));

  // An all-day appointment opens exactly like a timed one.
  const FindResult allDay = Hit(ItemKind::AllDayAppointment, 902, 45425.0);
  OpenResult(parent, &allDay);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            Display(0, 2, 1, 10), Editor(), Note(), Journal(),
                            "QuorixEditor_EditAppointment parent=0x10 date=\"2024-05-13 00:00:00.000\" record=902 "
                            "setting=5 reserved1=0 reserved2=0 reserved3=0",
                            "QuorixEditor_JournalEntry record=902 type=4 reserved=0"}));

  // A task: the task group's background and third colours, the appointment
  // group's text colour, the task font size; date 0 is 1899-12-30 00:00.
  const FindResult task = Hit(ItemKind::Task, 903, 0);
  OpenResult(parent, &task);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            Display(3, 5, 1, 10), Editor(), Note(), Journal(),
                            "QuorixEditor_EditTask parent=0x10 date=\"1899-12-30 00:00:00.000\" record=903 setting=5 "
                            "reserved1=0 reserved2=0",
                            "QuorixEditor_JournalEntry record=903 type=5 reserved=0"}));

  // A contact: five records, the contact options before the journal options.
  const FindResult contact = Hit(ItemKind::Contact, 904, 0);
  // The contact edit call takes no date, so the 0 in the hit appears nowhere in the log.
  OpenResult(parent, &contact);
  EXPECT_EQ(NewLines(), (std::vector<std::string>{
                            Display(6, 8, 7, 7), Editor(), Note(), Contact(), Journal(),
                            "QuorixEditor_EditContact parent=0x10 record=904 setting=5 reserved1=0 reserved2=0",
                            "QuorixEditor_JournalEntry record=904 type=3 reserved=0"}));
}

TEST_F(OpenResultTest, ANoteGetsOnlyItsNoteOptionsAndAMessageRowNothing) {
  FindResult message;
  message.kind = ItemKind::MessageRow;
  OpenResult(reinterpret_cast<HWND>(0x10), &message);
  // A null result is accepted and does nothing. The log is read once after both calls, so one
  // stray line from either would fail the test.
  OpenResult(reinterpret_cast<HWND>(0x10), nullptr);
  EXPECT_EQ(NewLines(), std::vector<std::string>{});

  auto info = std::make_unique<NoteFileInfo>();
  info->noteKind = NoteKindPlain;
  const char16_t path[] = u"\\My Documents\\Shopping.pwi";
  // The size of the array includes the terminating zero: 27 units, 54 bytes.
  std::memcpy(info->fullPath, path, sizeof path);
  for (ItemKind kind : {ItemKind::Note, ItemKind::AlarmNote, ItemKind::AlarmNoteNoId}) {
    FindResult note;
    note.kind = kind;
    // The hit owns its record, so each round gets a fresh copy and the original stays usable for
    // the next kind.
    note.item = std::make_unique<NoteFileInfo>(*info);
    quorix::UseHeadlessDisplay();
    // Has to be queued before the call: the viewer runs its own message loop inside OpenResult,
    // and with no key waiting the test would not get past it.
    quorix::SyntheticKeyPress(VK_ESCAPE);
    OpenResult(reinterpret_cast<HWND>(0x10), &note);
    // All three note kinds give the same two lines, with no display, editor or journal options and
    // no journal entry. The log doubles each backslash of the path.
    EXPECT_EQ(NewLines(), (std::vector<std::string>{Note(), "QuorixEditor_EditAlarmNote parent=0x10 noteKind=3 "
                                                            "alarmId=0 path=\"\\\\My Documents\\\\Shopping.pwi\""}))
        << static_cast<int>(kind);
  }
}

TEST(EditorDate, ConvertsTheVariantTimeOrGivesZeros) {
  // Zero is a valid date, the start of the variant time scale, and must not be mistaken for a
  // failed conversion.
  const SYSTEMTIME zero = EditorDate(0);
  EXPECT_EQ(zero.wYear, 1899);
  EXPECT_EQ(zero.wMonth, 12);
  EXPECT_EQ(zero.wDay, 30);
  EXPECT_EQ(zero.wHour, 0);
  // 1e12 days lies far beyond the year 9999, where variant time ends, so the conversion fails and
  // the fields come back as zeros.
  const SYSTEMTIME bad = EditorDate(1e12);
  EXPECT_EQ(bad.wYear, 0);
  EXPECT_EQ(bad.wDay, 0);
}

}  // namespace
