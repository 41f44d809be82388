// Small helpers shared by the kernel tests: a handle closed on every path, and
// starting a thread from a lambda.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/kernel.h"

namespace quorix::testing {

class ScopedHandle {
 public:
  ScopedHandle() = default;
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() { reset(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A thread of the layer running body; its result is the thread's exit code.
struct StartedThread {
  ScopedHandle handle;
  DWORD id = 0;
};

inline StartedThread StartThread(std::function<DWORD()> body, DWORD flags = 0) {
  auto* owned = new std::function<DWORD()>(std::move(body));
  StartedThread started;
  started.handle = ScopedHandle(CreateThread(
      nullptr, 0,
      [](LPVOID parameter) -> DWORD {
        std::unique_ptr<std::function<DWORD()>> run(static_cast<std::function<DWORD()>*>(parameter));
        return (*run)();
      },
      owned, flags, &started.id));
  if (!started.handle) delete owned;
  return started;
}

// Failure guard for waits that must end: far longer than any of them takes.
constexpr DWORD kGuardMs = 60000;

}  // namespace quorix::testing
