// What the window and graphics tests share: a temporary device on the headless
// display, a window class whose procedure records the messages it receives, and
// helpers that run messages and read the composed screen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace quorix::testing {

struct LoggedMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const LoggedMessage&) const = default;
};

// Every message the recording procedure sees, in order.
class MessageLog {
 public:
  static MessageLog& Instance() {
    static MessageLog log;
    return log;
  }
  void Add(const LoggedMessage& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  // The logged messages whose number is among `wanted`, as (window, message) pairs.
  std::vector<std::pair<HWND, UINT>> Only(std::initializer_list<UINT> wanted) const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<HWND, UINT>> picked;
    for (const LoggedMessage& entry : entries_)
      if (std::find(wanted.begin(), wanted.end(), entry.message) != wanted.end())
        picked.emplace_back(entry.window, entry.message);
    return picked;
  }
  std::vector<LoggedMessage> All() const {
    std::lock_guard lock(mutex_);
    return entries_;
  }
  std::vector<LoggedMessage> Of(UINT message) const {
    std::lock_guard lock(mutex_);
    std::vector<LoggedMessage> picked;
    for (const LoggedMessage& entry : entries_)
      if (entry.message == message) picked.push_back(entry);
    return picked;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedMessage> entries_;
};

inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Instance().Add(LoggedMessage{window, message, wParam, lParam});
  return DefWindowProcW(window, message, wParam, lParam);
}

constexpr const char16_t* kRecordingClass = u"RecordingWindow";

// A fresh device on the headless screen, with the recording class registered.
class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseHeadlessDisplay();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RecordingProc;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = kRecordingClass;
    RegisterClassW(&windowClass);
    MessageLog::Instance().Clear();
  }
  void TearDown() override {
    for (HWND window : created_)
      if (IsWindow(window)) DestroyWindow(window);
    PumpMessagesUntilIdle();
    MessageLog::Instance().Clear();
  }

  HWND TopLevel(const char16_t* title = u"Top", DWORD style = WS_VISIBLE) {
    HWND window = CreateWindowExW(0, kRecordingClass, title, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    created_.push_back(window);
    return window;
  }
  HWND Child(HWND parent, int id, RECT rect, DWORD style = WS_VISIBLE) {
    return CreateWindowExW(0, kRecordingClass, u"", WS_CHILD | style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                           nullptr, nullptr);
  }

  TempDevice device_;

 private:
  std::vector<HWND> created_;
};

}  // namespace quorix::testing
