// UniqueHandle: sole owner of one handle that CloseHandle closes (kernel objects,
// files, record databases), closed when the owner goes. Null and
// INVALID_HANDLE_VALUE both mean "no handle": either may be held (a failed open
// keeps the value it returned) and neither is ever closed.
#pragma once

#include "platform/kernel.h"

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Closes the handle held (if any) and takes the new one.
  void Reset(HANDLE handle = nullptr) {
    if (Valid()) CloseHandle(handle_);
    handle_ = handle;
  }
  // Gives the handle up without closing it; `empty` is held from then on.
  HANDLE Release(HANDLE empty = nullptr) {
    HANDLE handle = handle_;
    handle_ = empty;
    return handle;
  }

 private:
  HANDLE handle_ = nullptr;
};
