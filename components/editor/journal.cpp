// Appending journal entries (see journal.h).
#include "journal.h"

#include <cstdio>

#include "platform/device_clock.h"
#include "platform/files.h"
#include "platform/unique_handle.h"
#include "platform/wide_string.h"

namespace {

// Finds the journal file's path in an options record, opens or creates that file and appends one
// formatted line, returning false at the first step that fails.
constexpr std::size_t PathOffset = 16;

}  // namespace

bool AppendJournalEntry(const BYTE* journalOptions, CEOID record, int entryType) {
  if (!journalOptions) return false;
  WCHAR path[MAX_PATH] = {};
  // Each unit is built from two bytes, low byte first, so the record needs no alignment. At most
  // MAX_PATH - 1 units are copied, which leaves the last, zeroed unit as the terminator.
  for (std::size_t unit = 0; unit + 1 < MAX_PATH; ++unit) {
    const std::size_t at = PathOffset + unit * 2;
    path[unit] = static_cast<WCHAR>(journalOptions[at] | (journalOptions[at + 1] << 8));
    if (path[unit] == 0) break;
  }
  if (path[0] == 0) return false;
  // OPEN_ALWAYS creates the file for the first entry; share mode 0 keeps others from opening it
  // during the append.
  UniqueHandle file(CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return false;
  if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) return false;
  SYSTEMTIME now{};
  GetSystemTime(&now);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u\t%d\t%lu\r\n", unsigned{now.wYear},
                                   unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour},
                                   unsigned{now.wMinute}, unsigned{now.wSecond}, entryType,
                                   static_cast<unsigned long>(record));
  DWORD written = 0;
  return length > 0 && WriteFile(file.Get(), line, static_cast<DWORD>(length), &written, nullptr) &&
         written == static_cast<DWORD>(length);
}
