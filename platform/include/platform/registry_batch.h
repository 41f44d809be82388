// An extension of the registry calls for the device tool only (the programs
// never use it): while a batch lives, every registry write of this process
// (RegCreateKeyExW, RegSetValueExW, RegDeleteValueW, RegDeleteKeyW, from any of
// its threads) joins one transaction, so that the values of one load reach the
// device together. Reads in the process see the batch's writes; other processes
// see none of them until Commit, and then all at once. A batch destroyed
// without Commit takes them all back, as does a stop of the process. A call
// refused before it writes (a bad name, a deleted key) changes nothing and the
// batch goes on; a write that fails inside the store (disk full, I/O) spoils
// the batch, and Commit then fails and keeps nothing. Other processes cannot
// write the registry while a batch is open. One batch at a time.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace quorix {

class RegistryWriteBatch {
 public:
  RegistryWriteBatch();
  ~RegistryWriteBatch();
  RegistryWriteBatch(const RegistryWriteBatch&) = delete;
  RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;

  // False (with the last error set) when the batch could not be started or
  // committed; the batch's writes are then gone.
  bool ok() const { return open_; }
  bool Commit();

 private:
  bool open_ = false;
  std::uint64_t store_ = 0;  // the store it was begun on
};

}  // namespace quorix
