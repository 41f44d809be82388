// Settings: the suite's user settings as the suite's main program keeps them,
// named values directly under the suite key HKEY_LOCAL_MACHINE
// "SOFTWARE\Halvern\Quorix". The find tool loads them once at start-up
// (LoadSettings, before its main window exists and before any search thread
// runs) and afterwards only reads them: the option records handed to the item
// editor are built from them. It never saves them.
//
// Each stored value has one member of exactly its stored size: binary values
// as byte blocks read by offset (BlockDword and friends), strings as arrays of
// UTF-16 units, colour blocks as arrays of colours.
//
// Example: the editor setting handed to every edit call.
//   LoadSettings();
//   DWORD setting = BlockDword(GlobalSettings().coreDisplay, 0xA0);
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "platform/types.h"
#include "platform/wide_string.h"

// The suite key and the system key whose glyph-cache limit the load raises.
inline constexpr LPCWSTR SuiteKeyPath = u"SOFTWARE\\Halvern\\Quorix";
inline constexpr LPCWSTR GlyphCacheKeyPath = u"SYSTEM\\GDI\\GLYPHCACHE";
inline constexpr DWORD GlyphCacheMinimum = 0x4000;

// Editor kinds, as the getters and the display options take them.
inline constexpr int EditorKindAppointment = 1;
inline constexpr int EditorKindContact = 2;
inline constexpr int EditorKindTask = 3;

// A text value of at most 520 bytes.
using SettingsPath = std::array<WCHAR, 260>;

template <std::size_t N>
using SettingsBlock = std::array<BYTE, N>;

struct Settings {
  // Read and used.
  SettingsPath coreCategories{};   // "Core.Categories": the category icon folder
  SettingsPath coreJournalFile{};  // "Core.JournalFile": the journal file path
  SettingsBlock<96> coreGlobal{};
  SettingsBlock<176> coreDisplay{};
  SettingsBlock<96> coreNotes{};
  SettingsBlock<12> coreJournal{};
  SettingsBlock<40> tasksOpt{};
  SettingsBlock<68> contactsOpt{};
  DWORD lineIndex = 0;
  DWORD allowEndCall = 0;
  DWORD useDialingSettings = 0;
  std::array<COLORREF, 9> previewColors{};     // "Previews.Colors": three groups of background, text, third
  std::array<COLORREF, 6> datePickerColors{};  // "DatePicker.Colors"
  // An editor-options word that is never stored; always 1.
  DWORD editorOptionsFlag = 1;

  // Read with the others so that the load reads the same set as the suite;
  // nothing in the find tool consults them.
  DWORD noExit = 0;
  SettingsBlock<32> application{};
  SettingsPath coreNotesAlarm{};
  SettingsBlock<4> coreIcons{};
  std::array<WCHAR, 32> contactsGroupname{};
  SettingsBlock<96> todayOpt{};
  SettingsBlock<132> todayState{};
  SettingsBlock<96> agendaOpt{};
  SettingsBlock<132> agendaState{};
  SettingsBlock<20> hourlyDayOpt{};
  SettingsBlock<132> hourlyDayState{};
  SettingsBlock<36> hourlyWeekOpt{};
  SettingsBlock<132> hourlyWeekState{};
  SettingsBlock<100> weekOpt{};
  SettingsBlock<132> weekState{};
  SettingsBlock<104> monthOpt{};
  SettingsBlock<140> monthState{};
  SettingsBlock<4> yearOpt{};
  SettingsBlock<312> tasksState{};  // a stored value of the older size 104 fills its start
  SettingsBlock<144> contactsState{};
  SettingsBlock<8> alarmNotesOpt{};
  SettingsBlock<12> alarmNotesState{};
  SettingsBlock<8> projectOpt{};
  SettingsBlock<128> viewOrder{};
  // "EnableTaskMonitor" to "ResetViews", in the order the load reads them.
  std::array<DWORD, 14> otherNumbers{};
  std::array<COLORREF, 23> todayColors{};
  std::array<COLORREF, 26> agendaColors{};
  std::array<COLORREF, 26> hourlyDayColors{};
  std::array<COLORREF, 25> hourlyWeekColors{};
  std::array<COLORREF, 32> weekColors{};
  std::array<COLORREF, 50> monthColors{};
  std::array<COLORREF, 4> yearColors{};
  std::array<COLORREF, 12> tasksColors{};
  std::array<COLORREF, 20> contactsColors{};
  std::array<COLORREF, 6> alarmNotesColors{};
  std::array<COLORREF, 13> viewColors{};  // "Color.AlarmNoteView.1" to "Color.ProjectsView.2"
};

// The process-wide record: colours at their defaults and everything else zero
// until LoadSettings runs.
Settings& GlobalSettings();

// Fills GlobalSettings() from the registry: raises the glyph-cache limit,
// puts in the defaults, reads every value (or, on a settings reset, only the
// colours), hands the category filters to ConvertCategoryFilters, applies the
// clamps and clears both reset requests. Every failure keeps the defaults.
// Starts from a fresh record each time, so a test may call it again.
void LoadSettings();

// The two platform probes that decide the phone-dependent defaults.
bool IsPocketPC();
bool IsPhoneDevice();

// Getters for the display options (kind: EditorKind...).
DWORD EditorFontSize(int kind);
COLORREF PreviewBackColor(int kind);
COLORREF PreviewTextColor(int kind);
COLORREF PreviewThirdColor(int kind);
COLORREF DatePickerColor(int index);

// Little-endian numbers and texts at a byte offset of a stored block. An
// offset beyond the block reads 0 (or an empty text) and writes nothing.
DWORD BlockDword(std::span<const BYTE> block, std::size_t offset);
WORD BlockWord(std::span<const BYTE> block, std::size_t offset);
void SetBlockDword(std::span<BYTE> block, std::size_t offset, DWORD value);
void SetBlockWord(std::span<BYTE> block, std::size_t offset, WORD value);
// The text stored from offset up to its zero, at most maxUnits units.
WideString BlockText(std::span<const BYTE> block, std::size_t offset, std::size_t maxUnits);
// Stores text and a zero from offset, cut to maxUnits units with the zero.
void SetBlockText(std::span<BYTE> block, std::size_t offset, std::size_t maxUnits, WideStringView text);
