// The suite settings as the find tool loads them at start-up, against a real
// device registry: defaults and their fall-back texts, the unsigned clamps,
// blocks of other sizes, both reset requests, the glyph-cache step and the
// getters the display options are built from.
#include <gtest/gtest.h>

#include "find/settings/settings.h"
#include "platform/gdi.h"
#include "registry_fixture.h"

namespace {

using settings_test::SuiteRegistry;

// Each test stores its registry values first and calls LoadSettings afterwards, since the checks
// read the result through GlobalSettings and the getters. The fixture's device is new for each
// test, so a value that a test does not store is absent unless the load itself writes it.
class LoadSettingsTest : public SuiteRegistry {};

WideString Text(const SettingsPath& path) { return WideString(WideView(path.data())); }

// Nothing is stored before the load, so each number and text checked here is what the load gives
// for an absent value.
TEST_F(LoadSettingsTest, AnEmptySuiteKeyGivesTheDefaultsAndTheFallBackTexts) {
  LoadSettings();
  const Settings& s = GlobalSettings();
  struct Field {
    const char* name;
    DWORD value;
    DWORD expected;
  };
  // The table copies the values while it is being built, so LoadSettings has to run above it. The
  // 16-bit note font at +0x18 is read with BlockWord and widened, which lets one comparison serve
  // all rows.
  const Field fields[] = {
      {"Core.Global +0x00", BlockDword(s.coreGlobal, 0x00), 15},
      {"Core.Global +0x08", BlockDword(s.coreGlobal, 0x08), 1},
      {"Core.Global +0x18", BlockDword(s.coreGlobal, 0x18), 1},
      {"Core.Global +0x28", BlockDword(s.coreGlobal, 0x28), 480},
      {"Core.Global +0x30", BlockDword(s.coreGlobal, 0x30), 1},
      {"Core.Display +0xA0", BlockDword(s.coreDisplay, 0xA0), 1},
      {"Core.Notes +0x00", BlockDword(s.coreNotes, 0x00), 2},
      {"Core.Notes +0x0C", BlockDword(s.coreNotes, 0x0C), 1},
      {"Core.Notes +0x18", BlockWord(s.coreNotes, 0x18), 10},
      {"Tasks.Opt +0x20", BlockDword(s.tasksOpt, 0x20), 8},
      {"Contacts.Opt +0x04", BlockDword(s.contactsOpt, 0x04), 8},
      // No phone library on this device: the non-phone defaults.
      {"Contacts.Opt +0x30", BlockDword(s.contactsOpt, 0x30), 1},
      {"Contacts.Opt +0x34", BlockDword(s.contactsOpt, 0x34), 1},
      {"LineIndex", s.lineIndex, 101},
      {"editor flag", s.editorOptionsFlag, 1},
      {"preview 0", s.previewColors[0], 0xFFFFFF},
      {"preview 2", s.previewColors[2], 0x800000},
      {"preview 7", s.previewColors[7], 0x000000},
  };
  for (const Field& field : fields) EXPECT_EQ(field.value, field.expected) << field.name;
  EXPECT_EQ(BlockText(s.coreDisplay, 0x14, 64), u"Tahoma");
  EXPECT_EQ(BlockText(s.coreNotes, 0x1C, 32), u"Tahoma");
  EXPECT_EQ(Text(s.coreCategories), u"\\Program Files\\Quorix\\Icons");
  EXPECT_EQ(Text(s.coreJournalFile), u"\\My Documents\\Quorix.jnl");
  EXPECT_FALSE(IsPhoneDevice());
  EXPECT_TRUE(IsPocketPC());
}

// Each row stores a block that is zero except for one field, loads it and checks that field alone.
// The bounds are unsigned: a stored -1 is 0xFFFFFFFF, so it counts as too large and is replaced,
// as in the +0x04 row, which gives 2.
TEST_F(LoadSettingsTest, StoredValuesAreReadAndClampedWithUnsignedBounds) {
  struct Case {
    const char* what;
    LPCWSTR value;
    std::size_t size;
    std::size_t offset;
    bool word;
    DWORD stored;
    DWORD loaded;
  };
  // Rows sit on both sides of a bound: note fonts 6 and 36 are kept, while 5 and 37 become 8. A
  // value out of range gets a fixed replacement, not the nearest bound, so tasks font 13 gives 8
  // and not 12. That replacement can differ from the default for an absent value: the note font is
  // 10 with an empty key but 8 when the stored one is out of range.
  const Case cases[] = {
      {"note font 5", u"Core.Notes", 96, 0x18, true, 5, 8},
      {"note font 37", u"Core.Notes", 96, 0x18, true, 37, 8},
      {"note font 6", u"Core.Notes", 96, 0x18, true, 6, 6},
      {"note font 36", u"Core.Notes", 96, 0x18, true, 36, 36},
      {"note +0x16 16", u"Core.Notes", 96, 0x16, true, 16, 0},
      {"note +0x16 15", u"Core.Notes", 96, 0x16, true, 15, 15},
      {"note +0x00 4", u"Core.Notes", 96, 0x00, false, 4, 2},
      {"note +0x04 -1", u"Core.Notes", 96, 0x04, false, 0xFFFFFFFF, 2},
      {"note +0x08 3", u"Core.Notes", 96, 0x08, false, 3, 3},
      {"note +0x0C 5", u"Core.Notes", 96, 0x0C, false, 5, 1},
      {"note +0x0C 4", u"Core.Notes", 96, 0x0C, false, 4, 4},
      {"tasks font 13", u"Tasks.Opt", 40, 0x20, false, 13, 8},
      {"tasks font 3", u"Tasks.Opt", 40, 0x20, false, 3, 8},
      {"tasks font -1", u"Tasks.Opt", 40, 0x20, false, 0xFFFFFFFF, 8},
      {"tasks font 12", u"Tasks.Opt", 40, 0x20, false, 12, 12},
      {"contacts font 4", u"Contacts.Opt", 68, 0x04, false, 4, 4},
      {"contacts font 0", u"Contacts.Opt", 68, 0x04, false, 0, 8},
      {"global +0x30 2", u"Core.Global", 96, 0x30, false, 2, 1},
      {"global +0x30 -1", u"Core.Global", 96, 0x30, false, 0xFFFFFFFF, 1},
      {"global +0x30 0", u"Core.Global", 96, 0x30, false, 0, 0},
      {"global +0x28 unclamped", u"Core.Global", 96, 0x28, false, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> block(c.size);
    if (c.word)
      SetBlockWord(block, c.offset, static_cast<WORD>(c.stored));
    else
      SetBlockDword(block, c.offset, c.stored);
    // One device serves the whole loop, so blocks from earlier rows stay stored. That does not
    // disturb a row, because it overwrites its own registry value and checks only the block loaded
    // from it.
    SetBinary(c.value, block);
    LoadSettings();
    const Settings& s = GlobalSettings();
    // Comparing as WideStringView compares the text rather than the pointers. Any name not listed
    // falls through to coreGlobal, so a row for another block needs a branch of its own here.
    std::span<const BYTE> loaded = c.value == WideStringView(u"Core.Notes")     ? std::span<const BYTE>(s.coreNotes)
                                   : c.value == WideStringView(u"Tasks.Opt")    ? std::span<const BYTE>(s.tasksOpt)
                                   : c.value == WideStringView(u"Contacts.Opt") ? std::span<const BYTE>(s.contactsOpt)
                                                                                : std::span<const BYTE>(s.coreGlobal);
    // The width has to match the field. A 32-bit read at 0x16 would also take in the font size at
    // 0x18 and spoil the comparison.
    EXPECT_EQ(c.word ? BlockWord(loaded, c.offset) : BlockDword(loaded, c.offset), c.loaded);
  }
}

// A block's length decides what is taken from it: one that is too long is dropped whole, and a
// shorter one is laid over the start of the defaults.
TEST_F(LoadSettingsTest, ALongerBlockIsIgnoredAndAShorterOneFillsItsStart) {
  SetBinary(u"Core.Display", Block(200, {{0xA0, 7}}));           // longer than 176: not read
  SetBinary(u"Core.Global", Block(12, {{0x00, 3}, {0x08, 9}}));  // shorter: only its bytes replace
  SetBinary(u"Tasks.State", Block(104, {{0x00, 5}}));            // the older size of this block
  SetDword(u"LineIndex", 7);
  SetString(u"Core.Categories", u"\\Storage Card\\Icons");
  SetString(u"Core.JournalFile", u"\\Journal.jnl");
  LoadSettings();
  const Settings& s = GlobalSettings();
  EXPECT_EQ(BlockDword(s.coreDisplay, 0xA0), 1u);
  // The long block holds zeros at 0x14, so the font name shows that no part of it was copied.
  EXPECT_EQ(BlockText(s.coreDisplay, 0x14, 64), u"Tahoma");
  EXPECT_EQ(BlockDword(s.coreGlobal, 0x00), 3u);
  EXPECT_EQ(BlockDword(s.coreGlobal, 0x08), 9u);
  // The stored 12 bytes cover offsets 0 to 11, and 0x28 is offset 40.
  EXPECT_EQ(BlockDword(s.coreGlobal, 0x28), 480u) << "beyond the stored bytes the default stays";
  EXPECT_EQ(BlockDword(s.tasksState, 0x00), 5u);
  EXPECT_EQ(s.lineIndex, 7u);
  EXPECT_EQ(Text(s.coreCategories), u"\\Storage Card\\Icons");
  EXPECT_EQ(Text(s.coreJournalFile), u"\\Journal.jnl");
}

// Nine 32-bit colours in 36 bytes, each different, so that a getter reading the wrong index shows
// up. Index i holds 0x010101 * (i + 1); index 4, for example, is 0x050505.
std::vector<BYTE> PreviewColours() {
  std::vector<BYTE> bytes(36);
  for (std::size_t i = 0; i < 9; ++i) SetBlockDword(bytes, i * 4, 0x010101 * static_cast<DWORD>(i + 1));
  return bytes;
}

// With ResetSettings set, the stored blocks and paths are passed over, but the preview colours
// still load because ResetColors is 0.
TEST_F(LoadSettingsTest, ASettingsResetKeepsTheDefaultsLoadsTheColoursAndDeletesTheFormatList) {
  SetDword(u"ResetSettings", 1);
  SetDword(u"ResetColors", 0);
  SetBinary(u"Core.Notes", Block(96, {{0x00, 3}}));
  SetBinary(u"Tasks.Opt", Block(40, {{0x20, 11}}));
  SetString(u"Core.Categories", u"\\Icons");
  SetBinary(u"Previews.Colors", PreviewColours());
  // FormatInternal4 is left out on purpose: the gap is what lets the check below see where the
  // deletion ends.
  for (LPCWSTR name : {u"FormatInternal1", u"FormatInternal2", u"FormatInternal3", u"FormatInternal5"})
    SetString(name, u"dd MMM");
  LoadSettings();
  const Settings& s = GlobalSettings();
  EXPECT_EQ(BlockDword(s.coreNotes, 0x00), 2u);
  EXPECT_EQ(BlockDword(s.tasksOpt, 0x20), 8u);
  // A reset differs from an empty key here: both paths stay empty and do not get the fall-back
  // texts.
  EXPECT_EQ(Text(s.coreCategories), u"");
  EXPECT_EQ(Text(s.coreJournalFile), u"");
  EXPECT_EQ(s.previewColors[4], 0x050505u);
  for (LPCWSTR name : {u"FormatInternal1", u"FormatInternal2", u"FormatInternal3"})
    EXPECT_FALSE(Exists(name)) << WideToUtf8(name);
  EXPECT_TRUE(Exists(u"FormatInternal5")) << "the deletion stops at the first gap";
  // GetDword gives nullopt for an absent value, so these checks require the requests to be stored
  // as 0, not deleted.
  EXPECT_EQ(GetDword(u"ResetSettings"), 0u);
  EXPECT_EQ(GetDword(u"ResetColors"), 0u);

  // The reset was carried out: the next start loads normally.
  LoadSettings();
  // The 11 stored at the top of the test is loaded now, so the reset passed over the stored block
  // without deleting or overwriting it.
  EXPECT_EQ(BlockDword(GlobalSettings().tasksOpt, 0x20), 11u);
}

// The counterpart of the settings reset: the stored Tasks.Opt value 11 is loaded, while both
// colour blocks are passed over and their defaults stay.
TEST_F(LoadSettingsTest, AColourResetLoadsEverythingButTheColours) {
  SetDword(u"ResetColors", 1);
  SetBinary(u"Tasks.Opt", Block(40, {{0x20, 11}}));
  SetBinary(u"Previews.Colors", PreviewColours());
  SetBinary(u"DatePicker.Colors", Block(24, {{0, 0x123456}}));
  LoadSettings();
  const Settings& s = GlobalSettings();
  EXPECT_EQ(BlockDword(s.tasksOpt, 0x20), 11u);
  EXPECT_EQ(s.previewColors[0], 0xFFFFFFu);
  EXPECT_EQ(s.previewColors[2], 0x800000u);
  EXPECT_EQ(DatePickerColor(0), 0u);
  // This test never stored ResetSettings, so reading 0 shows that the load writes both request
  // values, not just the one that was set.
  EXPECT_EQ(GetDword(u"ResetSettings"), 0u);
  EXPECT_EQ(GetDword(u"ResetColors"), 0u);
}

// A limit that is absent or below 16384 becomes 16384, and a larger one such as 20000 is left
// alone. PSGGCV, in the suite key, receives what was found before the change, or 0 when there was
// nothing.
TEST_F(LoadSettingsTest, TheGlyphCacheLimitIsRaisedAndTheFoundValueKept) {
  struct Case {
    std::optional<DWORD> stored;
    DWORD limitAfter;
    DWORD remembered;
  };
  const Case cases[] = {{20000, 20000, 20000}, {std::nullopt, 16384, 0}, {100, 16384, 100}, {16384, 16384, 16384}};
  for (const Case& c : cases) {
    // An absent value is traced as -1, which none of the stored limits can be mistaken for.
    SCOPED_TRACE(c.stored ? static_cast<long>(*c.stored) : -1L);
    {
      RegistryKey key = Key(GlyphCacheKeyPath);
      // The previous row leaves a limit behind, so without this deletion the nullopt row would
      // find 20000. The result is ignored because the first row may have nothing to delete.
      RegDeleteValueW(key.Get(), u"limit");
    }
    if (c.stored) SetDword(u"limit", *c.stored, GlyphCacheKeyPath);
    LoadSettings();
    EXPECT_EQ(GetDword(u"limit", GlyphCacheKeyPath), c.limitAfter);
    // PSGGCV is not cleared between rows, so each load has to write it anew: after the first row's
    // 20000 the second row expects 0.
    EXPECT_EQ(GetDword(u"PSGGCV"), c.remembered);
  }
}

// Each stored number is distinct within its group, so a result tells which block and index a
// getter read. Appointments and tasks share the font size in Tasks.Opt.
TEST_F(LoadSettingsTest, TheGettersPickTheirKindsGroup) {
  SetBinary(u"Previews.Colors", PreviewColours());
  SetBinary(u"Tasks.Opt", Block(40, {{0x20, 10}}));
  SetBinary(u"Contacts.Opt", Block(68, {{0x04, 6}}));
  // The 24 bytes hold six colours, so offset 20 is index 5, the last one.
  SetBinary(u"DatePicker.Colors", Block(24, {{0, 0xA}, {20, 0xF}}));
  LoadSettings();
  EXPECT_EQ(EditorFontSize(EditorKindAppointment), 10u);
  EXPECT_EQ(EditorFontSize(EditorKindTask), 10u);
  EXPECT_EQ(EditorFontSize(EditorKindContact), 6u);
  // Kind 4 takes neither of the stored sizes 10 and 6, but 9.
  EXPECT_EQ(EditorFontSize(4), 9u);
  // Colour i + 1 is 0x010101 * (i + 1).
  EXPECT_EQ(PreviewBackColor(EditorKindAppointment), 0x010101u);
  EXPECT_EQ(PreviewTextColor(EditorKindAppointment), 0x020202u);
  EXPECT_EQ(PreviewThirdColor(EditorKindAppointment), 0x030303u);
  // The task colours start at index 3, which holds 0x010101 * 4.
  EXPECT_EQ(PreviewBackColor(EditorKindTask), 0x040404u);
  EXPECT_EQ(PreviewTextColor(EditorKindTask), 0x020202u) << "tasks share the appointment group's text colour";
  EXPECT_EQ(PreviewThirdColor(EditorKindTask), 0x060606u);
  EXPECT_EQ(PreviewBackColor(EditorKindContact), 0x070707u);
  EXPECT_EQ(PreviewTextColor(EditorKindContact), 0x080808u);
  EXPECT_EQ(PreviewThirdColor(EditorKindContact), 0x090909u);
  // Kind 0 has no preview group, so the system's window colours are used instead of stored ones.
  EXPECT_EQ(PreviewBackColor(0), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(PreviewTextColor(0), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(DatePickerColor(0), 0xAu);
  EXPECT_EQ(DatePickerColor(5), 0xFu);
}

}  // namespace
