// Encoding and decoding the window lists of other processes (see remote_protocol.h).
#include "windows/remote_protocol.h"

#include <cstring>
#include <fstream>

#include "platform/device_folder.h"

namespace quorix::windows::remote {
namespace {

// Turns window lists into bytes and back: a magic number and a count, then for each window its
// handle, the lengths of both texts in 16-bit units, and the texts without closing zeros. The
// encoder cuts what exceeds the limits, while the decoder rejects the whole list when a value
// exceeds them, runs past the end or leaves bytes over. The largest file accepted is 12 + 256 *
// (16 + 1024) = 266252 bytes.
constexpr std::uintmax_t kMaxListBytes = 12 + kMaxListedWindows * (16 + 4 * kMaxNameUnits);

template <typename Value>
void Append(std::string* bytes, Value value) {
  bytes->append(reinterpret_cast<const char*>(&value), sizeof(value));
}

template <typename Value>
bool Take(const std::string& bytes, std::size_t* offset, Value* value) {
  // The offset must not pass the end, or this unsigned difference would wrap to a huge number.
  // Both readers keep to that by advancing only after their test.
  if (bytes.size() - *offset < sizeof(Value)) return false;
  std::memcpy(value, bytes.data() + *offset, sizeof(Value));
  *offset += sizeof(Value);
  return true;
}

bool TakeText(const std::string& bytes, std::size_t* offset, std::uint32_t units, WideString* text) {
  // Halving the bytes left compares in units without multiplying a length that came from the file:
  // 7 bytes left hold 3 units, so a text of 4 fails. Nothing is allocated before the test.
  if (units > kMaxNameUnits || (bytes.size() - *offset) / 2 < units) return false;
  text->resize(units);
  std::memcpy(text->data(), bytes.data() + *offset, units * 2);
  *offset += units * 2;
  return true;
}

}  // namespace

std::filesystem::path ListFile(long pid) { return DeviceRunFolder() / ("windows-" + std::to_string(pid)); }

std::filesystem::path SocketFile(long pid) { return DeviceRunFolder() / ("windows-" + std::to_string(pid) + ".sock"); }

std::string EncodeList(const std::vector<ListedWindow>& windows) {
  std::string bytes;
  // Windows past the limit are left out, and the count written is the reduced one, so DecodeList
  // accepts the result.
  std::size_t count = std::min(windows.size(), kMaxListedWindows);
  Append(&bytes, kListMagic);
  Append(&bytes, static_cast<std::uint32_t>(count));
  for (std::size_t index = 0; index < count; ++index) {
    const ListedWindow& window = windows[index];
    // Lengths are taken from the cut text and so match the bytes that follow: 300 units are
    // written as a length of 256 and 512 bytes.
    WideStringView className = WideStringView(window.className).substr(0, kMaxNameUnits);
    WideStringView title = WideStringView(window.title).substr(0, kMaxNameUnits);
    Append(&bytes, window.handle);
    Append(&bytes, static_cast<std::uint32_t>(className.size()));
    Append(&bytes, static_cast<std::uint32_t>(title.size()));
    bytes.append(reinterpret_cast<const char*>(className.data()), className.size() * 2);
    bytes.append(reinterpret_cast<const char*>(title.data()), title.size() * 2);
  }
  return bytes;
}

std::optional<std::vector<ListedWindow>> DecodeList(const std::string& bytes) {
  std::size_t offset = 0;
  std::uint32_t magic = 0, count = 0;
  // The count is checked before the vector is made, so a damaged file cannot ask for a huge
  // allocation.
  if (!Take(bytes, &offset, &magic) || magic != kListMagic || !Take(bytes, &offset, &count) ||
      count > kMaxListedWindows)
    return std::nullopt;
  std::vector<ListedWindow> windows(count);
  for (ListedWindow& window : windows) {
    std::uint32_t classUnits = 0, titleUnits = 0;
    // The order of these tests is the order in the file: both lengths come before the first text.
    if (!Take(bytes, &offset, &window.handle) || !Take(bytes, &offset, &classUnits) ||
        !Take(bytes, &offset, &titleUnits) || !TakeText(bytes, &offset, classUnits, &window.className) ||
        !TakeText(bytes, &offset, titleUnits, &window.title))
      return std::nullopt;
  }
  if (offset != bytes.size()) return std::nullopt;
  return windows;
}

std::optional<std::vector<ListedWindow>> ReadListFile(const std::filesystem::path& file) {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(file, error);
  // Tested before the buffer is allocated.
  if (error || size > kMaxListBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // A file that has become shorter since its size was taken fails here. An empty one passes and is
  // rejected for its missing magic number.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
  return DecodeList(bytes);
}

}  // namespace quorix::windows::remote
