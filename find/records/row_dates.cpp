// Short dates and times of results' detail lines, formatted on the stack.
#include "find/records/row_dates.h"

#include "platform/locale_format.h"

namespace {

constexpr int FormatBufferLength = 96;

// Writes the short date at out (room for FormatBufferLength units); the units written.
std::size_t WriteShortDate(const SYSTEMTIME& date, WCHAR* out) {
  out[0] = 0;
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, out, FormatBufferLength);
  return WideView(out).size();
}

std::size_t WriteTimeWithoutSeconds(const SYSTEMTIME& time, WCHAR* out) {
  out[0] = 0;
  GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &time, nullptr, out, FormatBufferLength);
  return WideView(out).size();
}

}  // namespace

void SetShortDate(CompactText& text, const SYSTEMTIME& date) {
  WCHAR buffer[FormatBufferLength] = {};
  text = WideStringView(buffer, WriteShortDate(date, buffer));
}

void SetShortDateAndTime(CompactText& text, const SYSTEMTIME& time) {
  WCHAR buffer[2 * FormatBufferLength + 2] = {};
  std::size_t length = WriteShortDate(time, buffer);
  buffer[length++] = u' ';
  buffer[length++] = u' ';
  length += WriteTimeWithoutSeconds(time, buffer + length);
  text = WideStringView(buffer, length);
}
