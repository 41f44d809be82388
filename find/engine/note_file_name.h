// Note file names: turning a note's path into a NoteFileInfo (plain note, or alarm
// note with its alarm time and id), the short text saying when an alarm is due,
// and the results-list row of a note hit.
#pragma once

#include <optional>

#include "find/records/find_result.h"
#include "find/records/note_file_info.h"
#include "platform/types.h"
#include "platform/wide_string.h"

// String ids of the note rows' labels and of the alarm text's format (a day, then
// a time: two text arguments in that order).
inline constexpr UINT NoteLabelId = 63604;
inline constexpr UINT AlarmNoteLabelId = 63654;
inline constexpr UINT AlarmNoteNoIdLabelId = 64923;
inline constexpr UINT AlarmDayTimeFormatId = 64391;

// The longest title an alarm note's name gives, in UTF-16 units.
inline constexpr std::size_t AlarmTitleLimit = 192;

// A 12-digit stamp YYYYMMDDhhmm as a date and time (seconds and milliseconds 0, the
// day of the week filled). Fails for any other length, a group that is not all
// decimal digits, or a group out of range: year 1900-2999, month 1-12, day 1-31
// (whatever the month), hour 0-23, minute 0-59.
std::optional<SYSTEMTIME> ParseAlarmStamp(WideStringView stamp);

// The alarm id of a name's hexadecimal part, read from the right; a unit that is
// not a hexadecimal digit counts as 0, and the value wraps at 32 bits.
DWORD ParseAlarmId(WideStringView hex);

// Fills every field of info but the date text from the path: "stamp]id]title.pwi"
// and "stamp]title.pwi" are alarm notes, any other name a plain note. False only
// for a missing or empty path. A path longer than the full-path field is cut.
bool ParseNoteFileName(NoteFileInfo& info, LPCWSTR path);

// The texts of note rows from the loaded resource library (each empty when it is
// not loaded): the three labels, which the rows made with them share, and the
// alarm text's format, valid while the library stays loaded. A poster of many
// rows looks them up once.
struct NoteRowTexts {
  CompactText noteLabel;           // text NoteLabelId
  CompactText alarmNoteLabel;      // text AlarmNoteLabelId
  CompactText alarmNoteNoIdLabel;  // text AlarmNoteNoIdLabelId
  WideStringView alarmDayTimeFormat;

  static NoteRowTexts Load();
};

// When an alarm note's alarm is due, as the results list shows it, measured
// against the device's present local time; stored in info's date text as well.
WideString NoteDateText(NoteFileInfo& info);
WideString NoteDateText(NoteFileInfo& info, const NoteRowTexts& texts);

// The results-list row of a note hit: item = the parsed name (owned by the result),
// kind, label, description = the title and, for an alarm note, detail = its date
// text. Labels come from the loaded resource library (empty when it is not
// loaded), or from texts loaded from it before. False only for a missing or empty
// path or a missing result.
bool MakeNoteResult(LPCWSTR path, FindResult* result);
bool MakeNoteResult(LPCWSTR path, const NoteRowTexts& texts, FindResult* result);
