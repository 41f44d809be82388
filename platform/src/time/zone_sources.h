// Where the device's time zone comes from: the device setting in the registry,
// else the host's zone (TZ, /etc/localtime), else UTC.
#pragma once

#include "platform/time_zone.h"

namespace quorix::zone {

// UTC without daylight saving, named "UTC".
TIME_ZONE_INFORMATION UtcZone();

// The host's zone, read again whenever TZ has changed since the last call.
TIME_ZONE_INFORMATION HostZone();

// The device's zone. False (last error ERROR_INVALID_DATA) when the device setting
// exists but does not hold a zone.
bool LoadDeviceZone(TIME_ZONE_INFORMATION& zone);

}  // namespace quorix::zone
