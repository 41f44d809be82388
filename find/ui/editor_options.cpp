// Building the editor's option records from the suite Settings (see
// editor_options.h).
#include "find/ui/editor_options.h"

namespace {

// Packs the suite's settings into fixed byte records for the editor. Each builder reads
// GlobalSettings, starts from a zeroed array and writes its fields at fixed offsets, so bytes that
// no field covers stay zero. Destination offsets are decimal, offsets into the settings blocks
// hexadecimal. The display, editor and journal records open with their own size, while the note
// and contact records begin directly with data.
template <std::size_t N>
void PutSize(std::array<BYTE, N>& record) {
  // The size comes from the array type and so follows the record's length: 188 for the display
  // options.
  SetBlockDword(record, 0, static_cast<DWORD>(N));
}

}  // namespace

DisplayOptionsRecord BuildDisplayOptions(int kind) {
  const Settings& s = GlobalSettings();
  DisplayOptionsRecord record{};
  PutSize(record);
  // 64 characters of two bytes take 128 bytes, so the next field starts at 132.
  SetBlockText(record, 4, 64, BlockText(s.coreDisplay, 0x14, 64));
  SetBlockDword(record, 132, BlockDword(s.coreDisplay, 0x9C));
  SetBlockDword(record, 136, PreviewBackColor(kind));
  SetBlockDword(record, 140, PreviewThirdColor(kind));
  SetBlockDword(record, 144, PreviewTextColor(kind));
  SetBlockDword(record, 148, EditorFontSize(kind));
  SetBlockDword(record, 152, BlockDword(s.coreGlobal, 0x30));
  SetBlockDword(record, 156, BlockDword(s.coreGlobal, 0x54));
  SetBlockDword(record, 160, 0);
  // Six colours of four bytes fill offsets 164 to 187 and end the 188-byte record.
  for (int i = 0; i < 6; ++i) SetBlockDword(record, 164 + 4 * static_cast<std::size_t>(i), DatePickerColor(i));
  return record;
}

EditorOptionsRecord BuildEditorOptions() {
  const Settings& s = GlobalSettings();
  EditorOptionsRecord record{};
  PutSize(record);
  SetBlockDword(record, 4, BlockDword(s.coreGlobal, 0x08));
  SetBlockDword(record, 8, BlockDword(s.coreGlobal, 0x18));
  SetBlockDword(record, 12, BlockDword(s.coreGlobal, 0x00));
  SetBlockDword(record, 16, s.editorOptionsFlag);
  // 260 two-byte characters fill offsets 20 to 539, right up to the last field.
  SetBlockText(record, 20, 260, WideView(s.coreCategories.data()));
  SetBlockDword(record, 540, BlockDword(s.coreGlobal, 0x28));
  return record;
}

NoteOptionsRecord BuildNoteOptions() {
  const Settings& s = GlobalSettings();
  NoteOptionsRecord record{};
  SetBlockDword(record, 0, BlockDword(s.coreNotes, 0x04));
  SetBlockDword(record, 4, BlockDword(s.coreNotes, 0x00));
  SetBlockDword(record, 8, BlockDword(s.coreNotes, 0x08));
  SetBlockDword(record, 12, BlockDword(s.coreNotes, 0x0C));
  SetBlockDword(record, 16, BlockWord(s.coreNotes, 0x14));
  SetBlockDword(record, 20, BlockWord(s.coreNotes, 0x18));
  // This value stays a 16-bit word, unlike the two widened above it, which is why the text begins
  // at 26.
  SetBlockWord(record, 24, BlockWord(s.coreNotes, 0x16));
  // One character more than the 64 read leaves room for the closing zero; 26 + 65 * 2 gives 156,
  // the record's length.
  SetBlockText(record, 26, 65, BlockText(s.coreNotes, 0x1C, 64));
  return record;
}

JournalOptionsRecord BuildJournalOptions() {
  const Settings& s = GlobalSettings();
  JournalOptionsRecord record{};
  PutSize(record);
  SetBlockDword(record, 4, BlockDword(s.coreJournal, 0x00));
  SetBlockDword(record, 8, BlockDword(s.coreJournal, 0x04));
  SetBlockDword(record, 12, BlockDword(s.coreJournal, 0x08));
  SetBlockText(record, 16, 260, WideView(s.coreJournalFile.data()));
  return record;
}

ContactOptionsRecord BuildContactOptions() {
  const Settings& s = GlobalSettings();
  ContactOptionsRecord record{};
  SetBlockDword(record, 0, BlockDword(s.contactsOpt, 0x34));
  SetBlockDword(record, 4, BlockDword(s.contactsOpt, 0x18));
  SetBlockDword(record, 8, BlockDword(s.contactsOpt, 0x30));
  SetBlockDword(record, 12, s.lineIndex);
  SetBlockDword(record, 16, s.allowEndCall);
  SetBlockDword(record, 20, s.useDialingSettings);
  SetBlockDword(record, 24, 0);
  return record;
}

DWORD EditorSetting() { return BlockDword(GlobalSettings().coreDisplay, 0xA0); }
