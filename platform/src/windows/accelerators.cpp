// Accelerator tables: created from entries or loaded from a module's embedded
// RT_ACCELERATOR resource, and the translation of key messages into commands.
#include <cstring>
#include <vector>

#include "gdi/handle_table.h"
#include "platform/embedded_resources.h"
#include "platform/errors.h"
#include "platform/windows.h"
#include "windows/input_state.h"

namespace {

using AcceleratorTable = std::vector<ACCEL>;

// Keeps accelerator tables behind handles and turns matching key messages into WM_COMMAND. Loading
// decodes the resource entries and passes them to CreateAcceleratorTableW, so both ways of making
// a table share its checks and the one handle table, built on first use. TranslateAcceleratorW
// looks the handle up again for each message.
quorix::HandleTable<AcceleratorTable>& Tables() {
  static quorix::HandleTable<AcceleratorTable> tables(std::uintptr_t{4} << 36);
  return tables;
}

constexpr BYTE kLastEntry = 0x80;
constexpr std::size_t kResourceEntrySize = 8;

// Each modifier must agree both ways: an entry with only FCONTROL does not match while Shift is
// also down.
bool ModifiersMatch(BYTE flags) {
  using quorix::windows::IsSyncKeyDown;
  return ((flags & FSHIFT) != 0) == IsSyncKeyDown(VK_SHIFT) && ((flags & FCONTROL) != 0) == IsSyncKeyDown(VK_CONTROL) &&
         ((flags & FALT) != 0) == IsSyncKeyDown(VK_MENU);
}

}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count) {
  if (!entries || count <= 0 || count > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto table = std::make_shared<AcceleratorTable>(entries, entries + count);
  return reinterpret_cast<HACCEL>(Tables().Add(std::move(table)));
}

HACCEL LoadAcceleratorsW(HINSTANCE instance, LPCWSTR name) {
  std::span<const unsigned char> data =
      quorix::FindEmbeddedResource(instance, MAKEINTRESOURCEW(RT_ACCELERATOR), name);
  std::vector<ACCEL> entries;
  // Entries are read up to and including the one marked kLastEntry, or while a whole one fits: 20
  // bytes without a mark give two. Only the first six bytes of each are used.
  for (std::size_t offset = 0; offset + kResourceEntrySize <= data.size(); offset += kResourceEntrySize) {
    WORD fields[3];
    std::memcpy(fields, data.data() + offset, sizeof(fields));
    entries.push_back(ACCEL{static_cast<BYTE>(fields[0] & ~kLastEntry), fields[1], fields[2]});
    if (fields[0] & kLastEntry) break;
  }
  if (entries.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateAcceleratorTableW(entries.data(), static_cast<int>(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) { return table && Tables().Remove(table) ? TRUE : FALSE; }

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* msg) {
  // The shared pointer keeps the entries alive if the command's handler destroys the table.
  std::shared_ptr<AcceleratorTable> entries = table ? Tables().Find(table) : nullptr;
  if (!entries || !msg || !window) return 0;
  bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  for (const ACCEL& entry : *entries) {
    bool virtualKey = (entry.fVirt & FVIRTKEY) != 0;
    // Virtual-key entries answer only key-down messages and the others only character messages;
    // the first match wins.
    if (virtualKey != keyDown || entry.key != msg->wParam) continue;
    if (virtualKey && !ModifiersMatch(entry.fVirt)) continue;
    // The high word 1 tells the window that the command came from an accelerator, not a menu.
    SendMessageW(window, WM_COMMAND, MAKELONG(entry.cmd, 1), 0);
    return 1;
  }
  return 0;
}
