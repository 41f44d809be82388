// The outside components as the find tool links them: every call reaches the
// component under its exported name with its arguments, which the call log in
// the device folder shows line by line; the editor keeps copies of the option
// records, leaves activation changes to the caller, opens nothing for a record
// that is not in the store and journals into the file its options name.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "find/records/note_file_info.h"
#include "platform/display.h"
#include "platform/windows.h"
#include "quorix_dialer.h"
#include "quorix_editor.h"
#include "temp_device.h"
#include "text_lines.h"

namespace {

using quorix::testing::FileLines;

HWND FakeWindow(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }
HINSTANCE FakeInstance(std::uintptr_t value) { return reinterpret_cast<HINSTANCE>(value); }

class Components : public ::testing::Test {
 protected:
  void TearDown() override { QuorixEditor_Destroy(); }
  quorix::testing::TempDevice device_;
};

TEST_F(Components, EveryCallIsLoggedWithItsArgumentsInOrder) {
  RECT area{0, 0, 240, 295};
  SYSTEMTIME date{2024, 1, 1, 15, 18, 30, 0, 0};
  NoteFileInfo note;
  note.noteKind = NoteKindAlarm;
  note.alarmId = 26;
  const char16_t path[] = u"\\My Documents\\Dentist.pwi";
  std::memcpy(note.fullPath, path, sizeof path);

  EXPECT_EQ(QuorixDialer_Initialize(FakeInstance(0x5000)), 0);
  EXPECT_EQ(QuorixEditor_Initialize(FakeWindow(0x10), FakeInstance(0x5000), &area, 2), 0);
  EXPECT_EQ(QuorixEditor_HandleActivationChange(1), 0);
  EXPECT_EQ(QuorixEditor_EditAppointment(FakeWindow(0x10), &date, 77, 3, 0, 0, 0), 0);
  EXPECT_EQ(QuorixEditor_EditTask(FakeWindow(0x10), &date, 78, 3, 0, 0), 0);
  EXPECT_EQ(QuorixEditor_EditContact(FakeWindow(0x10), 79, 3, 0, 0), 0);
  // A note is shown from its name even when its file is gone: Escape, already
  // waiting, closes the viewer.
  quorix::UseHeadlessDisplay();
  quorix::SyntheticKeyPress(VK_ESCAPE);
  EXPECT_EQ(QuorixEditor_EditAlarmNote(FakeWindow(0x10), &note), 0);
  EXPECT_EQ(QuorixEditor_JournalEntry(77, QuorixEditorJournalAppointment, 0), 0);
  EXPECT_EQ(QuorixEditor_Destroy(), 0);

  EXPECT_EQ(FileLines(device_.path() / "dialer-calls.log"),
            std::vector<std::string>{"QuorixDialer_Initialize library=0x5000"});
  EXPECT_EQ(FileLines(device_.path() / "editor-calls.log"),
            (std::vector<std::string>{
                "QuorixEditor_Initialize window=0x10 library=0x5000 area=0,0,240,295 mode=2",
                "QuorixEditor_HandleActivationChange state=1",
                "QuorixEditor_EditAppointment parent=0x10 date=\"2024-01-15 18:30:00.000\" record=77 setting=3 "
                "reserved1=0 reserved2=0 reserved3=0",
                "QuorixEditor_EditTask parent=0x10 date=\"2024-01-15 18:30:00.000\" record=78 setting=3 reserved1=0 "
                "reserved2=0",
                "QuorixEditor_EditContact parent=0x10 record=79 setting=3 reserved1=0 reserved2=0",
                "QuorixEditor_EditAlarmNote parent=0x10 noteKind=4 alarmId=26 path=\"\\\\My Documents\\\\Dentist.pwi\"",
                "QuorixEditor_JournalEntry record=77 type=4 reserved=0",
                "QuorixEditor_Destroy",
            }));
}

struct OptionCase {
  int (*set)(const void*);
  QuorixEditorOptionKind kind;
  std::size_t size;
  const char* function;
};

TEST_F(Components, EditorKeepsACopyOfEachOptionRecordAndLogsItsBytes) {
  const OptionCase cases[] = {
      {QuorixEditor_SetDisplayOptions, QuorixEditorDisplay, 188, "QuorixEditor_SetDisplayOptions"},
      {QuorixEditor_SetEditorOptions, QuorixEditorEditor, 544, "QuorixEditor_SetEditorOptions"},
      {QuorixEditor_SetNoteOptions, QuorixEditorNote, 156, "QuorixEditor_SetNoteOptions"},
      {QuorixEditor_SetJournalOptions, QuorixEditorJournal, 536, "QuorixEditor_SetJournalOptions"},
      {QuorixEditor_SetContactOptions, QuorixEditorContact, 28, "QuorixEditor_SetContactOptions"},
  };
  std::vector<std::string> expected;
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(QuorixEditor_KeptOptions(c.kind), nullptr);
    std::vector<unsigned char> record(c.size);
    for (std::size_t i = 0; i < c.size; ++i) record[i] = static_cast<unsigned char>(i * 7 + c.size);
    EXPECT_EQ(c.set(record.data()), 0);
    std::vector<unsigned char> original = record;
    // The record is valid only during the call: the kept copy must not follow it.
    std::fill(record.begin(), record.end(), 0xEE);
    const auto* kept = static_cast<const unsigned char*>(QuorixEditor_KeptOptions(c.kind));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(kept, kept + c.size), original);
    std::string hex;
    char digits[3];
    for (unsigned char b : original) {
      std::snprintf(digits, sizeof digits, "%02x", b);
      hex += digits;
    }
    expected.push_back(std::string(c.function) + " options=" + hex);
  }
  EXPECT_EQ(FileLines(device_.path() / "editor-calls.log"), expected);
  QuorixEditor_Destroy();
  for (const OptionCase& c : cases) EXPECT_EQ(QuorixEditor_KeptOptions(c.kind), nullptr) << c.function;
}

}  // namespace

namespace {

TEST_F(Components, AJournalEntryIsAppendedToTheFileTheJournalOptionsName) {
  std::vector<unsigned char> journal(QuorixEditorJournalOptionsSize);
  const char16_t path[] = u"\\My Documents\\Quorix.jnl";
  std::memcpy(journal.data() + 16, path, sizeof path);
  std::filesystem::create_directories(device_.fs() / "My Documents");
  // Without journal options nothing is written.
  QuorixEditor_JournalEntry(40, QuorixEditorJournalTask, 0);
  EXPECT_FALSE(std::filesystem::exists(device_.fs() / "My Documents" / "Quorix.jnl"));
  QuorixEditor_SetJournalOptions(journal.data());
  QuorixEditor_JournalEntry(40213, QuorixEditorJournalContact, 0);
  QuorixEditor_JournalEntry(7, QuorixEditorJournalAppointment, 0);
  const std::vector<std::string> lines = FileLines(device_.fs() / "My Documents" / "Quorix.jnl");
  ASSERT_EQ(lines.size(), 2u);
  // "YYYY-MM-DD hh:mm:ss<tab>type<tab>id", each line ending in CR LF.
  EXPECT_EQ(lines[0].size(), 19u + std::string("\t3\t40213\r").size()) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("\t3\t40213\r")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with("\t4\t7\r")) << lines[1];
  EXPECT_EQ(lines[0][4], '-');
  EXPECT_EQ(lines[0][13], ':');
}

}  // namespace
