// Note file names: parsing a note's path, the alarm's date text and the note row.
#include "find/engine/note_file_name.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "find/dates/calendar.h"
#include "find/dates/locale_names.h"
#include "find/dates/minute_time.h"
#include "find/settings/suite_text.h"
#include "platform/device_clock.h"
#include "platform/kernel.h"
#include "platform/locale_format.h"
#include "platform/text_format.h"

namespace {

// The longest date text a note row carries (the platform's path limit less the zero).
constexpr std::size_t DateTextLimit = MAX_PATH - 1;
// Room for a locale's time or short date text: at most 31 units and the zero.
constexpr int PartTextSize = 32;

// The value of a group of decimal digits; nothing when a unit is not a digit.
std::optional<int> DecimalGroup(WideStringView group) {
  // ParseAlarmStamp passes groups of two or four units, so the value stays at or below 9999 and
  // cannot overflow.
  int value = 0;
  for (WCHAR unit : group) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    value = value * 10 + (unit - u'0');
  }
  return value;
}

// Without a dot, find gives npos and the whole text is kept; "a.b.pwi" gives "a".
WideStringView UpToFirstDot(WideStringView text) { return text.substr(0, text.find(u'.')); }

// Clears the alarm fields too, so an info filled before for an alarm note keeps nothing of it.
void SetPlainNote(NoteFileInfo& info, WideStringView title) {
  info.noteKind = NoteKindPlain;
  info.alarmTime = SYSTEMTIME{};
  info.dateText = WideStringView();
  info.alarmId = 0;
  info.title = title;
}

WideString TimeText(const SYSTEMTIME& time) {
  WCHAR text[PartTextSize] = {};
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, text, PartTextSize) == 0) return {};
  return WideString(WideView(text));
}

WideString ShortDateText(const SYSTEMTIME& date) {
  WCHAR text[PartTextSize] = {};
  if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, text, PartTextSize) == 0) return {};
  return WideString(WideView(text));
}

// The text for an alarm that has an id: the time today, nothing once it has passed,
// the weekday within the coming six days, the date beyond.
WideString AlarmDueText(const SYSTEMTIME& alarm, WideStringView dayTimeFormat) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Tested before the check for passed alarms, so an alarm from earlier today still shows its time
  // instead of nothing.
  if (SameDate(alarm, now)) return TimeText(alarm);
  if (CompareTimes(alarm, now) <= 0) return {};
  SYSTEMTIME weekAhead = now;
  // Six days, not seven: on a Monday the limit falls on Sunday, so a weekday name can't be
  // mistaken for today's.
  AddDays(weekAhead, 6);
  if (CompareTimes(alarm, weekAhead) <= 0) {
    std::array<WCHAR, DayNameLength> day{};
    AbbreviatedDayName(alarm.wDayOfWeek, std::span<WCHAR, DayNameLength>(day));
    return FormatTexts(dayTimeFormat, {WideView(day.data()), TimeText(alarm)});
  }
  return FormatTexts(dayTimeFormat, {ShortDateText(alarm), TimeText(alarm)});
}

}  // namespace

std::optional<SYSTEMTIME> ParseAlarmStamp(WideStringView stamp) {
  // The groups below end at offset 12, so this check also keeps every substr within the stamp.
  if (stamp.size() != 12) return std::nullopt;
  struct Group {
    std::size_t offset, length;
    int low, high;
  };
  // Offset, length, lowest and highest value of each group: "202403151430" gives 2024, 3, 15, 14
  // and 30.
  static constexpr Group groups[] = {{0, 4, 1900, 2999}, {4, 2, 1, 12}, {6, 2, 1, 31}, {8, 2, 0, 23}, {10, 2, 0, 59}};
  int values[std::size(groups)] = {};
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    const std::optional<int> value = DecimalGroup(stamp.substr(groups[i].offset, groups[i].length));
    if (!value || *value < groups[i].low || *value > groups[i].high) return std::nullopt;
    values[i] = *value;
  }
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(values[0]);
  time.wMonth = static_cast<WORD>(values[1]);
  time.wDay = static_cast<WORD>(values[2]);
  time.wHour = static_cast<WORD>(values[3]);
  time.wMinute = static_cast<WORD>(values[4]);
  // Worked out from the date, so it must follow the fields above; AlarmDueText takes the weekday's
  // name from it.
  time.wDayOfWeek = DayOfWeek(time);
  return time;
}

DWORD ParseAlarmId(WideStringView hex) {
  DWORD id = 0;
  DWORD weight = 1;
  // "1A" gives 10 * 1 + 1 * 16 = 26. After eight units the weight wraps to 0, so units further
  // left add nothing.
  for (auto unit = hex.rbegin(); unit != hex.rend(); ++unit, weight *= 16) {
    // A unit that is no hexadecimal digit still takes up a place: "1G2" gives 2 + 0 * 16 + 1 * 256
    // = 258.
    DWORD value = 0;
    if (*unit >= u'0' && *unit <= u'9') {
      value = *unit - u'0';
    } else if (*unit >= u'a' && *unit <= u'f') {
      value = *unit - u'a' + 10;
    } else if (*unit >= u'A' && *unit <= u'F') {
      value = *unit - u'A' + 10;
    }
    id += value * weight;
  }
  return id;
}

bool ParseNoteFileName(NoteFileInfo& info, LPCWSTR path) {
  const WideStringView fullPath = WideView(path);
  if (fullPath.empty()) return false;
  // The field is zeroed first and at most its size less one is copied, so the path always ends in
  // a zero, even when cut.
  std::ranges::fill(info.fullPath, u'\0');
  std::copy_n(fullPath.begin(), std::min(fullPath.size(), std::size(info.fullPath) - 1), info.fullPath);

  // Split from the whole path, not the cut copy, so a long path still gives its real file name.
  // The folder keeps its trailing backslash, and is empty when there is none.
  const std::size_t lastBackslash = fullPath.rfind(u'\\');
  const WideStringView name = lastBackslash == WideStringView::npos ? fullPath : fullPath.substr(lastBackslash + 1);
  info.folder = lastBackslash == WideStringView::npos ? WideStringView() : fullPath.substr(0, lastBackslash + 1);
  info.fileName = name;

  const std::size_t firstBracket = name.find(u']');
  if (firstBracket == WideStringView::npos) {
    SetPlainNote(info, UpToFirstDot(name));
    return true;
  }
  const WideStringView stampText = name.substr(0, firstBracket);
  const std::optional<SYSTEMTIME> stamp = ParseAlarmStamp(stampText);
  if (!stamp) {
    SetPlainNote(info, stampText);
    return true;
  }

  info.noteKind = NoteKindAlarm;
  WideStringView rest = name.substr(firstBracket + 1);
  const std::size_t secondBracket = rest.find(u']');
  info.alarmId = 0;
  // "202403151430]1A]Call.pwi" gives id 26 and title "Call". Without a second bracket the id stays
  // 0, which the row code reads as an alarm note with no id.
  if (secondBracket != WideStringView::npos) {
    info.alarmId = ParseAlarmId(rest.substr(0, secondBracket));
    rest = rest.substr(secondBracket + 1);
  }
  info.title = UpToFirstDot(rest.substr(0, AlarmTitleLimit));
  info.alarmTime = *stamp;
  return true;
}

NoteRowTexts NoteRowTexts::Load() {
  // The order must follow the members of NoteRowTexts, since the values are matched to them by
  // position.
  return NoteRowTexts{SuiteResourceText(NoteLabelId), SuiteResourceText(AlarmNoteLabelId),
                      SuiteResourceText(AlarmNoteNoIdLabelId), SuiteResourceText(AlarmDayTimeFormatId)};
}

WideString NoteDateText(NoteFileInfo& info) { return NoteDateText(info, NoteRowTexts::Load()); }

WideString NoteDateText(NoteFileInfo& info, const NoteRowTexts& texts) {
  // An alarm without an id shows its plain date, whether past or to come; one with an id may give
  // an empty text once it has passed.
  WideString text = info.alarmId != 0 ? AlarmDueText(info.alarmTime, texts.alarmDayTimeFormat) : ShortDateText(info.alarmTime);
  if (text.size() > DateTextLimit) text.resize(DateTextLimit);
  info.dateText = text;
  return text;
}

bool MakeNoteResult(LPCWSTR path, FindResult* result) { return MakeNoteResult(path, NoteRowTexts::Load(), result); }

bool MakeNoteResult(LPCWSTR path, const NoteRowTexts& texts, FindResult* result) {
  if (!path || !*path || !result) return false;
  auto info = std::make_unique<NoteFileInfo>();
  // The result can be ignored: parsing fails only for a missing or empty path, which was turned
  // away above.
  ParseNoteFileName(*info, path);
  result->description = info->title.View();
  if (info->noteKind != NoteKindAlarm) {
    result->label = texts.noteLabel;
    result->kind = ItemKind::Note;
  } else {
    const bool hasId = info->alarmId != 0;
    result->label = hasId ? texts.alarmNoteLabel : texts.alarmNoteNoIdLabel;
    result->kind = hasId ? ItemKind::AlarmNote : ItemKind::AlarmNoteNoId;
    // Also stores the text in info, so it has to run before info is handed over.
    result->detail = NoteDateText(*info, texts);
  }
  // Comes last because the title, kind, id and date text are all read through info, which is null
  // after the move.
  result->item = std::move(info);
  return true;
}
