// Formatting find results for the command line.
#include "result_lines.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>

#include "find/dates/calendar.h"
#include "platform/file_time.h"
#include "platform/locale_format.h"

namespace quorix::search_tool {
namespace {

// Turns one find result into a line of output, either tab-separated text or a JSON object.
// AppendTextLine and JsonLine both take their date from DateText; the text form also flattens tabs
// and line ends, which JSON escapes by itself. JsonLine further names the kind and adds the note's
// path, or the record's id and its origin as read through the caller's ItemOriginReader.
const char* KindName(ItemKind kind) {
  switch (kind) {
    case ItemKind::AlarmNote: return "alarmNote";
    case ItemKind::Appointment: return "appointment";
    case ItemKind::Contact: return "contact";
    case ItemKind::Task: return "task";
    case ItemKind::AllDayAppointment: return "allDayAppointment";
    case ItemKind::AlarmNoteNoId: return "alarmNoteNoId";
    case ItemKind::Note: return "note";
    case ItemKind::MessageRow: return "message";
  }
  // Reached only by a value outside the cases above.
  return "";
}

// Tabs and line ends inside a text would break the line format.
char OneLineByte(char c) { return c == '\t' || c == '\n' || c == '\r' ? ' ' : c; }

// Appends text as UTF-8 on one line.
void AppendOneLine(WideStringView text, std::string& out) {
  const std::size_t start = out.size();
  AppendWideAsUtf8(text, out);
  // Starts at the newly added bytes, so the separators already in out survive. Working byte by
  // byte is sound because UTF-8 never uses these values inside a longer character.
  for (std::size_t i = start; i < out.size(); ++i) out[i] = OneLineByte(out[i]);
}

}  // namespace

std::string DateText(const FindResult& result) {
  // A variant time counts days from 30 December 1899, with the time of day as the fraction:
  // 45292.75 is 1 January 2024, 18:00. Zero and below count as no date.
  if (result.date <= 0 || result.date >= NoDateVariantTime) return {};
  SYSTEMTIME time{};
  if (!VariantTimeToSystemTime(result.date, &time)) return {};
  WCHAR date[96] = {};
  if (!GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &time, nullptr, date, 96)) return {};
  std::string text = WideToUtf8(WideView(date));
  if (result.kind == ItemKind::AllDayAppointment || result.kind == ItemKind::Task) return text;
  WCHAR clock[96] = {};
  // If the time cannot be formatted, the date alone is still returned.
  if (GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, clock, 96)) text += " " + WideToUtf8(WideView(clock));
  return text;
}

void AppendTextLine(const FindResult& result, std::string& out) {
  AppendOneLine(result.label, out);
  out += '\t';
  AppendOneLine(result.description, out);
  out += '\t';
  AppendOneLine(result.detail, out);
  out += '\t';
  out += DateText(result);
}

std::string JsonLine(const FindResult& result, ItemOriginReader& origins) {
  nlohmann::ordered_json line;
  line["kind"] = KindName(result.kind);
  line["label"] = WideToUtf8(result.label);
  line["description"] = WideToUtf8(result.description);
  line["detail"] = WideToUtf8(result.detail);
  line["date"] = DateText(result);
  // The raw number is written even when "date" is empty.
  line["dateValue"] = result.date;
  if (const NoteFileInfo* note = result.Note()) {
    line["path"] = WideToUtf8(WideView(note->fullPath));
  } else {
    line["oid"] = result.RecordId();
    const ItemOrigin origin = origins.Read(result);
    if (!origin.uid.empty()) line["uid"] = origin.uid;
    if (!origin.sourceFile.empty()) line["source"] = origin.sourceFile;
  }
  // Indent -1 keeps the object on one line, and replace puts U+FFFD for invalid UTF-8 where the
  // default would throw.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorix::search_tool
