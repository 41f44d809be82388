// The host's time zone: compiled zone files (TZif) and the TZ variable.
// Only a zone file's closing POSIX rule is read, which describes the rules of
// today; historical transitions are not needed for a handheld that knows only
// one yearly rule.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "time/zone_sources.h"

namespace quorix {
namespace {

// Finds the host's zone from TZ, or from /etc/localtime when TZ is unset. A name is looked up as a
// zone file first and read as a POSIX rule if no file matches. Within a zone file the closing rule
// is preferred; failing that, the last local time type supplies a fixed offset without daylight
// saving. HostZone keeps the result per thread until TZ changes.
constexpr std::size_t HeaderSize = 44;
// Also serves as the upper limit for the larger counts in a header.
constexpr std::size_t MaxZoneFileSize = 1 << 20;

struct ZoneFileHeader {
  char version = 0;
  std::uint32_t isUtcCount = 0, isStdCount = 0, leapCount = 0, timeCount = 0, typeCount = 0, charCount = 0;

  // The length of a data block after its header; timeSize is 4 in the first block and 8 in the
  // second. Two transitions, two types and 8 name characters with 8-byte times take 16 + 2 + 12 +
  // 8 = 38 bytes.
  std::size_t BodySize(std::size_t timeSize) const {
    return std::size_t{timeCount} * timeSize + timeCount + std::size_t{typeCount} * 6 + charCount +
           std::size_t{leapCount} * (timeSize + 4) + isStdCount + isUtcCount;
  }
};

// Each byte goes through unsigned char so that values from 0x80 up are not sign-extended. The
// caller must make sure four bytes are there.
std::uint32_t BigEndian32(const std::string& data, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

std::optional<ZoneFileHeader> ReadHeader(const std::string& data, std::size_t at) {
  if (data.size() < at + HeaderSize || data.compare(at, 4, "TZif") != 0) return std::nullopt;
  ZoneFileHeader header;
  header.version = data[at + 4];
  header.isUtcCount = BigEndian32(data, at + 20);
  header.isStdCount = BigEndian32(data, at + 24);
  header.leapCount = BigEndian32(data, at + 28);
  header.timeCount = BigEndian32(data, at + 32);
  header.typeCount = BigEndian32(data, at + 36);
  header.charCount = BigEndian32(data, at + 40);
  // At least one type is required because type 0 is the fallback when there are no transitions. A
  // type index is a single byte, hence the limit of 256.
  if (header.typeCount == 0 || header.timeCount > MaxZoneFileSize || header.typeCount > 256 ||
      header.charCount > MaxZoneFileSize || header.leapCount > MaxZoneFileSize || header.isStdCount > 256 ||
      header.isUtcCount > 256) {
    return std::nullopt;
  }
  return header;
}

// The zone of the local time type in force after the last transition of a data
// block that starts at body.
std::optional<TIME_ZONE_INFORMATION> ZoneFromLastType(const std::string& data, const ZoneFileHeader& header,
                                                      std::size_t body, std::size_t timeSize) {
  // With the whole block known to be present, the tables below can be read without further size
  // checks once the type index is verified.
  if (data.size() < body + header.BodySize(timeSize)) return std::nullopt;
  const std::size_t indices = body + std::size_t{header.timeCount} * timeSize;
  const std::size_t types = indices + header.timeCount;
  const std::size_t chars = types + std::size_t{header.typeCount} * 6;
  const unsigned type = header.timeCount ? static_cast<unsigned char>(data[indices + header.timeCount - 1]) : 0;
  if (type >= header.typeCount) return std::nullopt;
  // A type record is six bytes: the offset east of UTC in seconds, a daylight flag, and the
  // position of its name.
  const auto offset = static_cast<std::int32_t>(BigEndian32(data, types + type * 6));
  const unsigned nameAt = static_cast<unsigned char>(data[types + type * 6 + 5]);
  std::string name;
  for (std::size_t i = nameAt; i < header.charCount && data[chars + i] != '\0'; ++i) name += data[chars + i];
  TIME_ZONE_INFORMATION zone{};
  // Bias counts minutes west of UTC, so the sign flips, and seconds round to the nearest minute
  // either way: 19800 gives -330 and -18000 gives 300.
  zone.Bias = static_cast<LONG>(offset >= 0 ? -((offset + 30) / 60) : (-offset + 30) / 60);
  // Stops at 31 characters so the zeroed last element still ends the name.
  for (std::size_t i = 0; i < name.size() && i < 31; ++i) zone.StandardName[i] = static_cast<WCHAR>(name[i]);
  return zone;
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  // Asking for one byte more than the limit reveals an oversized file without reading all of it.
  std::string data(MaxZoneFileSize + 1, '\0');
  stream.read(data.data(), static_cast<std::streamsize>(data.size()));
  data.resize(static_cast<std::size_t>(stream.gcount()));
  if (data.size() > MaxZoneFileSize) return std::nullopt;
  return data;
}

// Folders holding the host's zone files, $TZDIR first.
std::vector<std::filesystem::path> ZoneFolders() {
  std::vector<std::filesystem::path> folders;
  if (const char* tzdir = std::getenv("TZDIR"); tzdir && *tzdir) folders.emplace_back(tzdir);
  folders.emplace_back("/usr/share/zoneinfo");
  return folders;
}

// A zone name names a file under a zone folder only when it stays inside it.
bool IsPlainZoneName(std::string_view name) {
  // "Europe/Paris" passes, while an absolute path or a ".." part anywhere in the name is refused.
  if (name.empty() || name.front() == '/') return false;
  for (const auto& part : std::filesystem::path(name)) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

bool TimeZoneFromZoneFile(const std::filesystem::path& file, TIME_ZONE_INFORMATION& zone) {
  const auto data = ReadSmallFile(file);
  if (!data) return false;
  const auto first = ReadHeader(*data, 0);
  if (!first) return false;
  // Files before version 2 hold just one block with 4-byte times. Later ones repeat the header and
  // data with 8-byte times and end with the rule between two newlines.
  if (first->version < '2') {
    const auto fromType = ZoneFromLastType(*data, *first, HeaderSize, 4);
    if (fromType) zone = *fromType;
    return fromType.has_value();
  }
  const std::size_t second = HeaderSize + first->BodySize(4);
  const auto header = ReadHeader(*data, second);
  if (!header) return false;
  const std::size_t body = second + HeaderSize;
  const std::size_t footer = body + header->BodySize(8);
  if (footer < data->size() && (*data)[footer] == '\n') {
    const std::size_t end = data->find('\n', footer + 1);
    // Nothing between the newlines means the file has no rule, so the last type is used.
    if (end != std::string::npos && end > footer + 1 &&
        TimeZoneFromPosixRule(std::string_view(*data).substr(footer + 1, end - footer - 1), zone)) {
      return true;
    }
  }
  const auto fromType = ZoneFromLastType(*data, *header, body, 8);
  if (fromType) zone = *fromType;
  return fromType.has_value();
}

bool TimeZoneFromName(std::string_view name, TIME_ZONE_INFORMATION& zone) {
  if (!name.empty() && name.front() == '/') return TimeZoneFromZoneFile(name, zone);
  if (IsPlainZoneName(name)) {
    for (const auto& folder : ZoneFolders()) {
      std::error_code error;
      const auto file = folder / name;
      // The first folder that has the file decides, even if the file turns out to be unreadable.
      // The error argument keeps a failed lookup from throwing.
      if (std::filesystem::is_regular_file(file, error)) return TimeZoneFromZoneFile(file, zone);
    }
  }
  return TimeZoneFromPosixRule(name, zone);
}

namespace zone {

TIME_ZONE_INFORMATION UtcZone() {
  TIME_ZONE_INFORMATION zone{};
  TimeZoneFromPosixRule("UTC0", zone);
  return zone;
}

TIME_ZONE_INFORMATION HostZone() {
  // Every date a search formats asks for the zone; each thread keeps its own
  // answer, so the search workers do not queue on one lock for it.
  thread_local std::optional<std::optional<std::string>> cachedTz;
  thread_local TIME_ZONE_INFORMATION cachedZone{};

  const char* tz = std::getenv("TZ");
  std::optional<std::string> current = tz ? std::optional<std::string>(tz) : std::nullopt;
  if (cachedTz && *cachedTz == current) return cachedZone;

  TIME_ZONE_INFORMATION zone = UtcZone();
  if (!current) {
    TimeZoneFromZoneFile("/etc/localtime", zone);
  } else {
    std::string_view name = *current;
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    if (!name.empty() && !TimeZoneFromName(name, zone)) zone = UtcZone();
  }
  // emplace, not assignment: assigning an unset TZ would leave the cache empty,
  // and a host without TZ would read its zone file again for every date.
  cachedTz.emplace(current);
  cachedZone = zone;
  return zone;
}

}  // namespace zone
}  // namespace quorix
