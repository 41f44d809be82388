// Fuzz target: an appointment's time-zone data (the 48-byte time-zone structure
// read from a record), turned into the shift between the appointment's zone and
// the device's and then used at minute values across the years, as the results
// of timed series and their changed occurrences use it. The device zone has
// daylight saving, so both sides' transition arithmetic runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "find/dates/fill_zone_shift.h"
#include "find/dates/minute_time.h"
#include "find/dates/zone_shift.h"
#include "fuzz_device.h"

namespace {

constexpr std::size_t StructureSize = 48;

// Minute values of 1601, 1900, 2004, 2038, 2100, 9999 and the largest one.
constexpr DWORD Samples[] = {0, 157'785'120, 212'554'080, 230'435'280, 262'979'280, 4'207'269'600u, 0xFFFF'FFFFu};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorix::fuzzing::ProcessDevice();
  quorix::fuzzing::SetDeviceZone("CET-1CEST,M3.5.0,M10.5.0/3");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  ZoneShift shift;
  if (!FillZoneShift(shift, data, static_cast<DWORD>(size))) return 0;
  // Minute values from the bytes past the structure, then fixed ones; each
  // shifted time is converted as a result's date would be.
  const auto use = [&shift](DWORD minutes) {
    const DWORD shifted = minutes + static_cast<DWORD>(ShiftAt(shift, minutes));
    SYSTEMTIME local{};
    MinutesToSystemTime(shifted, local);
  };
  for (std::size_t at = StructureSize; at + 4 <= size && at < StructureSize + 64; at += 4) {
    use(static_cast<DWORD>(data[at]) | static_cast<DWORD>(data[at + 1]) << 8 | static_cast<DWORD>(data[at + 2]) << 16 |
        static_cast<DWORD>(data[at + 3]) << 24);
  }
  for (DWORD minutes : Samples) use(minutes);
  return 0;
}
