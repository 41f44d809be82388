// The date and time data of a host locale (LC_TIME): day and month names, the
// AM/PM texts and the short date and time formats turned into the platform's
// format pictures. Read through a locale object of its own, never the process's
// global locale, and kept once read.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/wide_string.h"

namespace quorix::locale {

struct HostTimeData {
  std::array<WideString, 7> dayNames;  // Sunday first
  std::array<WideString, 7> abbreviatedDayNames;
  std::array<WideString, 12> monthNames;
  std::array<WideString, 12> abbreviatedMonthNames;
  WideString am;
  WideString pm;
  WideString shortDatePicture;  // "MM/dd/yy"
  WideString timePicture;       // "HH:mm:ss"
};

// The data of the named host locale (in its UTF-8 form), or of "C" when the host
// does not have that locale.
std::shared_ptr<const HostTimeData> LoadHostTimeData(const std::string& name);

// A strftime format ("%d.%m.%Y") as a format picture ("dd.MM.yyyy"). amPmTimeFormat
// is what %r stands for. Conversions without a picture element are left out;
// letters that are text are quoted.
WideString PictureFromStrftime(std::string_view format, std::string_view amPmTimeFormat);

}  // namespace quorix::locale
