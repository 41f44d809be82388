// Loading the suite settings (see settings.h): the glyph-cache step, the
// defaults, the normal load or the settings reset, the colours, the clamps and
// the two platform probes.
#include "find/settings/settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "find/settings/category_filters.h"
#include "platform/case_map.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/registry_key.h"

namespace {

// A COLORREF holds blue in its high byte and red in its low one, so 0x800000 is a dark blue, not a
// dark red.
constexpr COLORREF DefaultBackground = 0xFFFFFF;
constexpr COLORREF DefaultText = 0x000000;
constexpr COLORREF DefaultThird = 0x800000;

// Bytes handed to a registry read: a member's storage.
struct Target {
  LPCWSTR name;
  BYTE* data;
  DWORD size;
};

// The size is in bytes, not elements: a SettingsPath of 260 units gives 520 and nine colours give
// 36. The result points into the member, so it must not outlive the record.
template <typename T, std::size_t N>
Target Into(LPCWSTR name, std::array<T, N>& member) {
  return {name, reinterpret_cast<BYTE*>(member.data()), static_cast<DWORD>(N * sizeof(T))};
}
Target Into(LPCWSTR name, DWORD& member) { return {name, reinterpret_cast<BYTE*>(&member), sizeof member}; }

// Reads a value into its member with a buffer of exactly the member's size. A
// longer stored value is not read; a shorter one replaces the leading bytes.
// The member is touched only when the read succeeded.
bool Read(HKEY key, const Target& target) {
  std::vector<BYTE> buffer(target.size);
  DWORD size = target.size;
  // A stored value longer than the buffer makes the query fail with ERROR_MORE_DATA, which counts
  // here like a missing value. The value's type is not checked.
  if (RegQueryValueExW(key, target.name, nullptr, nullptr, buffer.data(), &size) != ERROR_SUCCESS) return false;
  // The query has set size to the number of bytes stored, so whatever lies behind a shorter value
  // keeps its earlier content, such as a default.
  std::memcpy(target.data, buffer.data(), std::min(size, target.size));
  return true;
}

// A value that cannot be read gives 0, so an absent "ResetSettings" or "ResetColors" means that no
// reset is requested.
DWORD ReadDwordValue(HKEY key, LPCWSTR name) {
  DWORD value = 0;
  Read(key, Into(name, value));
  return value;
}

void WriteDwordValue(HKEY key, LPCWSTR name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// A text member read whole; the last unit always stays a terminator.
bool ReadText(HKEY key, LPCWSTR name, SettingsPath& text) {
  if (!Read(key, Into(name, text))) return false;
  // A stored text that fills all 260 units loses its last one. A shorter text stored without a
  // zero ends correctly because the fresh record is zero behind it.
  text.back() = 0;
  return true;
}

void PutText(SettingsPath& member, WideStringView text) {
  // Clearing first ends the text with a zero whatever its length; at most 259 units are copied.
  member.fill(0);
  const std::size_t count = std::min(text.size(), member.size() - 1);
  std::copy_n(text.begin(), count, member.begin());
}

// Step 1: the system glyph-cache limit is raised to at least 16384; the value
// found is returned (0 when the key cannot be opened or holds no limit).
DWORD RaiseGlyphCache() {
  RegistryKey key = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, GlyphCacheKeyPath);
  if (!key) return 0;
  const DWORD found = ReadDwordValue(key.Get(), u"limit");
  // A limit of 0x2000 is raised to 0x4000 but returned as 0x2000; a limit of 0x8000 is left alone.
  // A missing limit reads as 0 and so gets written too.
  if (found < GlyphCacheMinimum) WriteDwordValue(key.Get(), u"limit", GlyphCacheMinimum);
  return found;
}

// Has to run on a fresh record and before the registry reads. Read leaves a member alone when it
// fails, so whatever is set here is what a missing value ends up with. Offsets not mentioned stay
// zero.
void PutDefaults(Settings& s) {
  const bool phone = IsPhoneDevice();
  SetBlockDword(s.coreGlobal, 0x00, 15);
  SetBlockDword(s.coreGlobal, 0x08, 1);
  SetBlockDword(s.coreGlobal, 0x18, 1);
  SetBlockDword(s.coreGlobal, 0x28, 480);
  SetBlockDword(s.coreGlobal, 0x30, 1);
  SetBlockDword(s.coreGlobal, 0x54, 0);
  // 64 units are 128 bytes, so the text field covers 0x14 to 0x93 and stays clear of the numbers
  // at 0x9C and 0xA0.
  SetBlockText(s.coreDisplay, 0x14, 64, u"Tahoma");
  SetBlockDword(s.coreDisplay, 0x9C, 0);
  SetBlockDword(s.coreDisplay, 0xA0, 1);
  SetBlockDword(s.coreNotes, 0x00, 2);
  SetBlockDword(s.coreNotes, 0x04, 2);
  SetBlockDword(s.coreNotes, 0x08, 2);
  SetBlockDword(s.coreNotes, 0x0C, 1);
  SetBlockWord(s.coreNotes, 0x14, 0);
  SetBlockWord(s.coreNotes, 0x16, 0);
  SetBlockWord(s.coreNotes, 0x18, 10);
  SetBlockText(s.coreNotes, 0x1C, 32, u"Tahoma");
  SetBlockDword(s.tasksOpt, 0x20, 8);
  SetBlockDword(s.contactsOpt, 0x04, 8);
  SetBlockDword(s.contactsOpt, 0x18, 0);
  SetBlockDword(s.contactsOpt, 0x30, phone ? 0 : 1);
  SetBlockDword(s.contactsOpt, 0x34, 1);
  s.lineIndex = phone ? 0xFFFFFFFF : 101;
  s.allowEndCall = 0;
  s.useDialingSettings = 0;
}

// Step 8.
void ReadColours(HKEY key, Settings& s) {
  // Each colour block is read independently. One that is missing or too long keeps its fresh
  // content: the default colours for the previews, zeros for the others.
  for (const Target& target :
       {Into(u"Today.Colors", s.todayColors), Into(u"Agenda.Colors", s.agendaColors),
        Into(u"HourlyDay.Colors", s.hourlyDayColors), Into(u"HourlyWeek.Colors", s.hourlyWeekColors),
        Into(u"Week.Colors", s.weekColors), Into(u"Month.Colors", s.monthColors), Into(u"Year.Colors", s.yearColors),
        Into(u"Tasks.Colors", s.tasksColors), Into(u"Contacts.Colors", s.contactsColors),
        Into(u"AlarmNotes.Colors", s.alarmNotesColors), Into(u"Previews.Colors", s.previewColors),
        Into(u"DatePicker.Colors", s.datePickerColors)})
    Read(key, target);
  // A name's position is its index in s.viewColors. The names are not grouped by view, so sorting
  // them would put colours into the wrong entries; a new name also needs a larger array.
  static constexpr LPCWSTR ViewColourNames[] = {
      u"Color.AlarmNoteView.1", u"Color.AlarmNoteView.2", u"Color.TasksView.1",     u"Color.TasksView.2",
      u"Color.YearView.1",      u"Color.TasksView.3",     u"Color.TasksView.4",     u"Color.ContactsView.1",
      u"Color.ContactsView.2",  u"Color.AlarmNoteView.3", u"Color.AlarmNoteView.4", u"Color.ProjectsView.1",
      u"Color.ProjectsView.2"};
  for (std::size_t i = 0; i < std::size(ViewColourNames); ++i) Read(key, Into(ViewColourNames[i], s.viewColors[i]));
}

// The program file's folder ("\Program Files\Quorix\") followed by "Icons";
// empty when the path holds no backslash.
WideString DefaultIconFolder() {
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  const WideStringView program = WideView(path);
  const std::size_t slash = program.rfind(u'\\');
  if (slash == WideStringView::npos) return {};
  // Taking slash + 1 units keeps the backslash, so "Icons" can follow directly.
  return WideString(program.substr(0, slash + 1)) + u"Icons";
}

WideString DefaultJournalFile() {
  WCHAR documents[MAX_PATH] = {};
  // Without a documents folder the journal goes to the device's root.
  if (!SHGetSpecialFolderPath(nullptr, documents, CSIDL_PERSONAL, FALSE)) documents[0] = 0;
  return WideString(WideView(documents)) + u"\\Quorix.jnl";
}

// Step 7, up to the colours.
void ReadEverything(HKEY key, Settings& s) {
  // The default folder is worked out only when the read fails, which includes a stored path of
  // more than 520 bytes. A stored empty text counts as read and is kept.
  if (!ReadText(key, u"Core.Categories", s.coreCategories)) PutText(s.coreCategories, DefaultIconFolder());
  if (!ReadText(key, u"Core.JournalFile", s.coreJournalFile)) PutText(s.coreJournalFile, DefaultJournalFile());
  ReadText(key, u"Core.Notes.Alarm", s.coreNotesAlarm);
  // These reads land on top of the defaults. A "Core.Global" value of only 48 bytes, for example,
  // replaces offsets 0x00 to 0x2F and leaves the default 1 at 0x30.
  for (const Target& target :
       {Into(u"Core.Global", s.coreGlobal), Into(u"Core.Display", s.coreDisplay), Into(u"Core.Notes", s.coreNotes),
        Into(u"Core.Icons", s.coreIcons), Into(u"Core.Journal", s.coreJournal),
        Into(u"Contacts.Groupname", s.contactsGroupname), Into(u"Today.Opt", s.todayOpt),
        Into(u"Today.State", s.todayState), Into(u"Agenda.Opt", s.agendaOpt), Into(u"Agenda.State", s.agendaState),
        Into(u"HourlyDay.Opt", s.hourlyDayOpt), Into(u"HourlyDay.State", s.hourlyDayState),
        Into(u"HourlyWeek.Opt", s.hourlyWeekOpt), Into(u"HourlyWeek.State", s.hourlyWeekState),
        Into(u"Week.Opt", s.weekOpt), Into(u"Week.State", s.weekState), Into(u"Month.Opt", s.monthOpt),
        Into(u"Month.State", s.monthState), Into(u"Year.Opt", s.yearOpt), Into(u"Tasks.Opt", s.tasksOpt),
        Into(u"Tasks.State", s.tasksState), Into(u"Contacts.Opt", s.contactsOpt),
        Into(u"Contacts.State", s.contactsState), Into(u"AlarmNotes.Opt", s.alarmNotesOpt),
        Into(u"AlarmNotes.State", s.alarmNotesState), Into(u"Project.Opt", s.projectOpt),
        Into(u"ViewOrder", s.viewOrder), Into(u"LineIndex", s.lineIndex), Into(u"AllowEndCall", s.allowEndCall)})
    Read(key, target);
  static constexpr LPCWSTR BeforeDialing[] = {u"EnableTaskMonitor"};
  static constexpr LPCWSTR AfterDialing[] = {
      u"ContactOpt.DisplayExtState", u"EnableCompanyDialing",    u"DisplayUndatedTasksPos",
      u"TaskOpt.WrapTasks",          u"TaskOpt.ShowPriority",    u"TaskOpt.AddExtra",
      u"TaskOpt.DisplayUndatedTasksPos", u"YearViewOpt.ViewMode", u"YearViewOpt.CurrentColor",
      u"ContactOpt.NameColumnExtra", u"ColorScheme.User",        u"GradientFillMode",
      u"ResetViews"};
  // One index runs through both loops: "EnableTaskMonitor" fills entry 0 and the thirteen later
  // names fill 1 to 13. "UseDialingSettings" has its own member and takes no index. The index is
  // not checked, so a name added to either list needs a larger otherNumbers.
  std::size_t next = 0;
  for (LPCWSTR name : BeforeDialing) Read(key, Into(name, s.otherNumbers[next++]));
  Read(key, Into(u"UseDialingSettings", s.useDialingSettings));
  for (LPCWSTR name : AfterDialing) Read(key, Into(name, s.otherNumbers[next++]));
}

// Step 9. Every comparison is unsigned: a stored negative number is above
// every bound.
void ApplyClamps(Settings& s) {
  // A value out of range is replaced by the given replacement, not by the nearest bound. Where low
  // is 0, only the upper bound can fail.
  auto clampDword = [](std::span<BYTE> block, std::size_t offset, DWORD low, DWORD high, DWORD replacement) {
    const DWORD value = BlockDword(block, offset);
    if (value < low || value > high) SetBlockDword(block, offset, replacement);
  };
  auto clampWord = [](std::span<BYTE> block, std::size_t offset, WORD low, WORD high, WORD replacement) {
    const WORD value = BlockWord(block, offset);
    if (value < low || value > high) SetBlockWord(block, offset, replacement);
  };
  clampDword(s.coreGlobal, 0x30, 0, 1, 1);
  clampDword(s.coreNotes, 0x00, 0, 3, 2);
  clampDword(s.coreNotes, 0x04, 0, 3, 2);
  clampDword(s.coreNotes, 0x08, 0, 3, 2);
  clampDword(s.coreNotes, 0x0C, 0, 4, 1);
  clampWord(s.coreNotes, 0x16, 0, 15, 0);
  // A missing size keeps the default 10 from PutDefaults, while a stored 40 becomes 8 and not 36.
  clampWord(s.coreNotes, 0x18, 6, 36, 8);
  clampDword(s.tasksOpt, 0x20, 4, 12, 8);
  clampDword(s.contactsOpt, 0x04, 4, 12, 8);
}

// Deletes "FormatInternal1", "FormatInternal2", ... until one is missing.
void DeleteFormatList() {
  RegistryKey key = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, SuiteKeyPath);
  if (!key) return;
  // Each pass removes a value, so the loop ends at the first number that cannot be deleted. With
  // 1, 2 and 4 stored, 1 and 2 go and 4 stays.
  for (unsigned number = 1;; ++number) {
    const WideString name = u"FormatInternal" + Utf8ToWide(std::to_string(number));
    if (RegDeleteValueW(key.Get(), name.c_str()) != ERROR_SUCCESS) break;
  }
}

Settings FreshSettings() {
  Settings s;
  // Group g holds its background, text and third colour at 3g, 3g + 1 and 3g + 2, the layout
  // PreviewColor relies on. Group 2, for instance, fills entries 6 to 8.
  for (std::size_t group = 0; group < 3; ++group) {
    s.previewColors[group * 3 + 0] = DefaultBackground;
    s.previewColors[group * 3 + 1] = DefaultText;
    s.previewColors[group * 3 + 2] = DefaultThird;
  }
  return s;
}

}  // namespace

Settings& GlobalSettings() {
  static Settings settings = FreshSettings();
  return settings;
}

// Works in layers: fresh record, defaults, stored values, clamps. Each layer overwrites the one
// before, so the order matters. If the suite key cannot be opened, the function stops after the
// defaults and leaves any reset requests in place.
void LoadSettings() {
  Settings& s = GlobalSettings();
  // Assigning into the existing object keeps references obtained earlier from GlobalSettings
  // valid.
  s = FreshSettings();
  const DWORD glyphCacheLimit = RaiseGlyphCache();
  PutDefaults(s);

  RegistryKey suite = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, SuiteKeyPath);
  if (!suite) return;
  // Both requests are read before the branch because they are cleared at the end. ResetSettings
  // alone keeps the stored colours, ResetColors alone keeps everything else, and both together
  // give defaults for all but "NoExit" and "Application".
  const DWORD resetSettings = ReadDwordValue(suite.Get(), u"ResetSettings");
  const DWORD resetColors = ReadDwordValue(suite.Get(), u"ResetColors");
  WriteDwordValue(suite.Get(), u"PSGGCV", glyphCacheLimit);
  Read(suite.Get(), Into(u"NoExit", s.noExit));
  Read(suite.Get(), Into(u"Application", s.application));

  // A settings reset needs no clamps, since every default that ApplyClamps would test already lies
  // within its bounds. It also leaves the category filters unconverted.
  if (resetSettings != 0) {
    if (resetColors == 0) ReadColours(suite.Get(), s);
    DeleteFormatList();
  } else {
    ReadEverything(suite.Get(), s);
    ConvertCategoryFilters(suite.Get());
    if (resetColors == 0) ReadColours(suite.Get(), s);
    // Has to follow ReadEverything, because stored blocks may carry any number. The getters return
    // what they find without checking its range.
    ApplyClamps(s);
  }
  // Clearing the requests makes a reset happen once; otherwise each start would discard the stored
  // settings again. The values are created if they were absent.
  WriteDwordValue(suite.Get(), u"ResetSettings", 0);
  WriteDwordValue(suite.Get(), u"ResetColors", 0);
}

bool IsPocketPC() {
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the structure's size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version) || version.dwMajorVersion < 3) return false;
  WCHAR platformType[256] = {};
  if (!SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof platformType, platformType, 0)) return false;
  // Forces an end to the text before WideView looks for its length.
  platformType[255] = 0;
  const WideStringView type = WideView(platformType);
  const WideStringView expected = u"PocketPC";
  // The lengths are compared first because std::equal takes as many units from expected as type
  // has, and a longer type would run past its end. "POCKETPC" matches; "PocketPC2" does not.
  return type.size() == expected.size() &&
         std::equal(type.begin(), type.end(), expected.begin(),
                    [](WCHAR a, WCHAR b) { return CharUpperUnit(a) == CharUpperUnit(b); });
}

// A device counts as a phone when it passes IsPocketPC, phone.dll loads and the library exports
// PhoneMakeCall. The function is only looked up, not called.
bool IsPhoneDevice() {
  if (!IsPocketPC()) return false;
  HINSTANCE phone = LoadLibraryW(u"phone.dll");
  if (!phone) return false;
  const bool canCall = GetProcAddressW(phone, u"PhoneMakeCall") != nullptr;
  // Only the bool outlives the library; the looked-up address would be invalid after this call.
  FreeLibrary(phone);
  return canCall;
}

// Appointments share the tasks' size. After LoadSettings both stored sizes lie between 4 and 12;
// before it they read as 0. Any unknown kind gets 9.
DWORD EditorFontSize(int kind) {
  const Settings& s = GlobalSettings();
  switch (kind) {
    case EditorKindAppointment:
    case EditorKindTask: return BlockDword(s.tasksOpt, 0x20);
    case EditorKindContact: return BlockDword(s.contactsOpt, 0x04);
    default: return 9;
  }
}

namespace {

// Roles inside a preview group, and the group of each editor kind.
enum PreviewRole { PreviewBackground = 0, PreviewText = 1, PreviewThird = 2 };

// Expects a group from 0 to 2, so callers deal with PreviewGroup's -1 first. Group 1 with
// PreviewThird reads entry 5.
COLORREF PreviewColor(int group, PreviewRole role) {
  return GlobalSettings().previewColors[static_cast<std::size_t>(group * 3 + role)];
}

// The groups do not follow the numbering of the kinds: kinds 1, 2 and 3 map to groups 0, 2 and 1,
// so kind - 1 would swap contacts and tasks.
int PreviewGroup(int kind) {
  switch (kind) {
    case EditorKindAppointment: return 0;
    case EditorKindTask: return 1;
    case EditorKindContact: return 2;
    default: return -1;
  }
}

}  // namespace

COLORREF PreviewBackColor(int kind) {
  const int group = PreviewGroup(kind);
  // An unknown kind gets the system's window colour instead of a stored one.
  return group < 0 ? GetSysColor(COLOR_WINDOW) : PreviewColor(group, PreviewBackground);
}

// Tasks share the appointment group's text colour.
COLORREF PreviewTextColor(int kind) {
  // For a task this reads entry 1 rather than 4, while its background and third colour still come
  // from entries 3 and 5 of its own group.
  const int group = kind == EditorKindTask ? PreviewGroup(EditorKindAppointment) : PreviewGroup(kind);
  return group < 0 ? GetSysColor(COLOR_WINDOWTEXT) : PreviewColor(group, PreviewText);
}

COLORREF PreviewThirdColor(int kind) {
  const int group = PreviewGroup(kind);
  return group < 0 ? GetSysColor(COLOR_WINDOWTEXT) : PreviewColor(group, PreviewThird);
}

COLORREF DatePickerColor(int index) {
  const auto& colors = GlobalSettings().datePickerColors;
  // The sign is tested before the cast, which would turn a negative index into a huge one. An
  // index out of range gives 0, which is black.
  return index >= 0 && index < static_cast<int>(colors.size()) ? colors[static_cast<std::size_t>(index)] : 0;
}

DWORD BlockDword(std::span<const BYTE> block, std::size_t offset) {
  // The offset is compared first because the unsigned subtraction would wrap for an offset beyond
  // the end. In a 12-byte block offset 8 is the last that can be read; at 9 only three bytes
  // remain and the result is 0.
  if (offset > block.size() || block.size() - offset < 4) return 0;
  // Each byte is widened to DWORD before the shift, since moving 0x80 up by 24 bits does not fit a
  // signed int.
  return static_cast<DWORD>(block[offset]) | (static_cast<DWORD>(block[offset + 1]) << 8) |
         (static_cast<DWORD>(block[offset + 2]) << 16) | (static_cast<DWORD>(block[offset + 3]) << 24);
}

WORD BlockWord(std::span<const BYTE> block, std::size_t offset) {
  if (offset > block.size() || block.size() - offset < 2) return 0;
  return static_cast<WORD>(block[offset] | (block[offset + 1] << 8));
}

void SetBlockDword(std::span<BYTE> block, std::size_t offset, DWORD value) {
  // A number that does not fit whole is not written at all, so no partial value is left at the end
  // of a block.
  if (offset > block.size() || block.size() - offset < 4) return;
  for (int i = 0; i < 4; ++i) block[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

void SetBlockWord(std::span<BYTE> block, std::size_t offset, WORD value) {
  if (offset > block.size() || block.size() - offset < 2) return;
  block[offset] = static_cast<BYTE>(value);
  block[offset + 1] = static_cast<BYTE>(value >> 8);
}

WideString BlockText(std::span<const BYTE> block, std::size_t offset, std::size_t maxUnits) {
  WideString text;
  for (std::size_t unit = 0; unit < maxUnits; ++unit) {
    const std::size_t at = offset + unit * 2;
    // The end of the block also ends the text, so a field without a zero is still read within
    // bounds, and a single leftover byte is ignored.
    if (at > block.size() || block.size() - at < 2) break;
    const WCHAR c = static_cast<WCHAR>(block[at] | (block[at + 1] << 8));
    if (c == 0) break;
    text += c;
  }
  return text;
}

void SetBlockText(std::span<BYTE> block, std::size_t offset, std::size_t maxUnits, WideStringView text) {
  // Without this, maxUnits - 1 would wrap around and remove the limit on the length.
  if (maxUnits == 0) return;
  const std::size_t count = std::min(text.size(), maxUnits - 1);
  // The loop runs one unit past the text to store the zero: "Tahoma" takes seven units, or 14
  // bytes. Bytes behind the zero keep their old content, which BlockText does not reach.
  for (std::size_t unit = 0; unit <= count; ++unit) {
    const std::size_t at = offset + unit * 2;
    if (at > block.size() || block.size() - at < 2) return;
    const WCHAR c = unit < count ? text[unit] : WCHAR{0};
    block[at] = static_cast<BYTE>(c);
    block[at + 1] = static_cast<BYTE>(c >> 8);
  }
}
