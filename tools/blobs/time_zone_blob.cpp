// The time-zone structure writer.
#include "tools/blobs/time_zone_blob.h"

#include "tools/blobs/little_endian.h"

namespace quorix::blobs {

// Copies a platform zone into a description and writes a description as the little-endian
// structure. The three biases take 4 bytes each, and each transition takes a 2-byte year and a
// 16-byte SYSTEMTIME: 12 + 2 * 18 = 48 bytes.
TimeZoneDescription TimeZoneDescriptionFrom(const TIME_ZONE_INFORMATION& zone) {
  TimeZoneDescription description;
  description.bias = zone.Bias;
  description.standardBias = zone.StandardBias;
  description.daylightBias = zone.DaylightBias;
  description.standardYear = zone.StandardDate.wYear;
  description.standardDate = zone.StandardDate;
  description.daylightYear = zone.DaylightDate.wYear;
  description.daylightDate = zone.DaylightDate;
  return description;
}

// The order of the calls is the layout; moving one shifts the fields after it.
std::vector<BYTE> WriteTimeZoneBlob(const TimeZoneDescription& description) {
  LittleEndianWriter out;
  out.Long(description.bias);
  out.Long(description.standardBias);
  out.Long(description.daylightBias);
  out.Word(description.standardYear);
  out.SystemTime(description.standardDate);
  out.Word(description.daylightYear);
  out.SystemTime(description.daylightDate);
  return out.Take();
}

}  // namespace quorix::blobs
