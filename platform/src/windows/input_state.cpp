// Key and stylus state, and the platform's GetKeyState and GetAsyncKeyState.
#include "windows/input_state.h"

#include <array>
#include <atomic>

#include "platform/windows.h"

namespace quorix::windows {
namespace {

// Holds key and stylus state in atomics, so that input delivery and window threads can use it
// without a lock. The asynchronous keys carry two bits, one for being down and one for a press
// since the last query; the synchronous keys carry only down or up.
constexpr std::uint8_t kDown = 1;
constexpr std::uint8_t kPressedSinceQuery = 2;

std::array<std::atomic<std::uint8_t>, 256> asyncKeys{};
std::array<std::atomic<bool>, 256> syncKeys{};
// Both coordinates share one value, so a reader cannot get x from one point and y from another.
std::atomic<std::int64_t> stylusPoint{0};

}  // namespace

void SetAsyncKeyDown(UINT virtualKey, bool down) {
  if (virtualKey > 0xFF) return;
  asyncKeys[virtualKey].store(down ? kDown | kPressedSinceQuery
                                   : asyncKeys[virtualKey].load() & kPressedSinceQuery);
}

void SetSyncKeyDown(UINT virtualKey, bool down) {
  if (virtualKey <= 0xFF) syncKeys[virtualKey].store(down);
}

bool IsSyncKeyDown(UINT virtualKey) { return virtualKey <= 0xFF && syncKeys[virtualKey].load(); }

POINT CurrentStylusPoint() {
  std::int64_t packed = stylusPoint.load();
  return POINT{static_cast<LONG>(packed >> 32), static_cast<LONG>(packed & 0xFFFFFFFF)};
}

void SetCurrentStylusPoint(POINT point) {
  // The unsigned cast stops a negative y from spreading its sign into x: -1 fills only the low 32
  // bits.
  stylusPoint.store((static_cast<std::int64_t>(point.x) << 32) | static_cast<std::uint32_t>(point.y));
}

}  // namespace quorix::windows

SHORT GetKeyState(int virtualKey) {
  return quorix::windows::IsSyncKeyDown(static_cast<UINT>(virtualKey)) ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 0xFF) return 0;
  // Reading also clears the pressed bit. A key pressed and released between two queries returns 1
  // once, then 0.
  std::uint8_t state = quorix::windows::asyncKeys[virtualKey].fetch_and(quorix::windows::kDown);
  SHORT result = 0;
  if (state & quorix::windows::kDown) result = static_cast<SHORT>(result | 0x8000);
  if (state & quorix::windows::kPressedSinceQuery) result = static_cast<SHORT>(result | 1);
  return result;
}
