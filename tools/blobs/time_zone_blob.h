// Writing an appointment's time-zone blob (property 0x00010041): the published
// 48-byte time-zone structure, from a plain description or from the platform's
// TIME_ZONE_INFORMATION.
//
//   TIME_ZONE_INFORMATION zone{};
//   quorix::TimeZoneFromPosixRule("CET-1CEST,M3.5.0,M10.5.0/3", zone);
//   std::vector<BYTE> blob = WriteTimeZoneBlob(TimeZoneDescriptionFrom(zone));
#pragma once

#include <vector>

#include "platform/time_zone.h"
#include "platform/types.h"

namespace quorix::blobs {

inline constexpr std::size_t TimeZoneBlobSize = 48;

// Biases in minutes (UTC = local time + bias, plus the standard or daylight bias
// in that period). A transition date with year 0 is a yearly rule: month, day of
// week, week of the month in wDay (5 the last), hour and minute.
struct TimeZoneDescription {
  LONG bias = 0;
  LONG standardBias = 0;
  LONG daylightBias = 0;
  WORD standardYear = 0;
  SYSTEMTIME standardDate{};
  WORD daylightYear = 0;
  SYSTEMTIME daylightDate{};
};

// The description of a platform zone; the years are those of its transition dates.
TimeZoneDescription TimeZoneDescriptionFrom(const TIME_ZONE_INFORMATION& zone);

// The 48 bytes of the structure.
std::vector<BYTE> WriteTimeZoneBlob(const TimeZoneDescription& description);

}  // namespace quorix::blobs
