// Applying a TIME_ZONE_INFORMATION's yearly rules to instants: whether daylight
// saving is in force, and UTC <-> local time. Instants are FILETIME units as signed
// 64-bit numbers, so a local time a few hours before 1601 still computes.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/time_zone.h"

namespace quorix::zone {

// True when both the standard and the daylight date name a month.
bool HasDaylightSaving(const TIME_ZONE_INFORMATION& zone);

bool IsDaylightAt(const TIME_ZONE_INFORMATION& zone, std::int64_t utcUnits);

// Nothing when the result leaves the 64-bit range (a zone with absurd biases).
std::optional<std::int64_t> UtcToLocal(const TIME_ZONE_INFORMATION& zone, std::int64_t utcUnits);

// A repeated local time is taken as daylight time, a skipped one as standard time.
std::optional<std::int64_t> LocalToUtc(const TIME_ZONE_INFORMATION& zone, std::int64_t localUnits);

}  // namespace quorix::zone
