// What the control tests share: a temporary device on the headless screen,
// the test resource library, and a modeless dialog from its template whose
// procedure records every command and notification it receives, in order.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "headless_test_support.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "test_resource_ids.h"

namespace quorix::testing {

struct Received {
  UINT message;  // WM_COMMAND or WM_NOTIFY (or WM_DRAWITEM)
  int id;
  UINT code;     // notification code, or the draw-item state
  bool operator==(const Received&) const = default;
};

class DialogFixture : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    library_ = LoadLibraryW(u"quorixtestres");
    ASSERT_NE(library_, nullptr);
    current_ = this;
    dialog_ = CreateDialogParamW(library_, MAKEINTRESOURCEW(kDialogAll), nullptr, &Procedure, 0);
    ASSERT_NE(dialog_, nullptr);
    PumpMessagesUntilIdle();
    received_.clear();
  }
  void TearDown() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    PumpMessagesUntilIdle();
    current_ = nullptr;
    FreeLibrary(library_);
    HeadlessTest::TearDown();
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  // The centre of a control in screen coordinates.
  POINT CentreOf(HWND control) const {
    RECT rect{};
    GetWindowRect(control, &rect);
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }
  void Tap(HWND control) {
    SyntheticTap(CentreOf(control));
    PumpMessagesUntilIdle();
  }
  void Keys(std::initializer_list<UINT> keys) {
    for (UINT key : keys) SyntheticKeyPress(key);
    PumpMessagesUntilIdle();
  }
  void Type(WideStringView text) {
    SyntheticCharacters(text);
    PumpMessagesUntilIdle();
  }
  // Input goes through the dialog's navigation, as in a program's loop.
  void PumpDialog() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageW(dialog_, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
    PumpMessagesUntilIdle();
  }
  std::vector<Received> From(int id) const {
    std::vector<Received> picked;
    for (const Received& entry : received_)
      if (entry.id == id) picked.push_back(entry);
    return picked;
  }
  std::vector<UINT> CodesFrom(int id, UINT message) const {
    std::vector<UINT> codes;
    for (const Received& entry : received_)
      if (entry.id == id && entry.message == message) codes.push_back(entry.code);
    return codes;
  }

  // Lets a test answer notifications (through DWL_MSGRESULT); 0 leaves them alone.
  std::function<LRESULT(NMHDR&)> answerNotify_;
  std::vector<Received> received_;
  HINSTANCE library_ = nullptr;
  HWND dialog_ = nullptr;

 private:
  static INT_PTR Procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogFixture* self = current_;
    if (!self) return FALSE;
    switch (message) {
      case WM_INITDIALOG:
        return TRUE;
      case WM_COMMAND:
        self->received_.push_back(Received{WM_COMMAND, LOWORD(wParam), HIWORD(wParam)});
        return TRUE;
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        self->received_.push_back(Received{WM_DRAWITEM, static_cast<int>(item->CtlID), item->itemState});
        return TRUE;
      }
      case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code != NM_CUSTOMDRAW)
          self->received_.push_back(Received{WM_NOTIFY, static_cast<int>(header->idFrom), header->code});
        if (!self->answerNotify_) return FALSE;
        LRESULT answer = self->answerNotify_(*header);
        SetWindowLongW(dialog, DWL_MSGRESULT, answer);
        return answer != 0;
      }
      default:
        return FALSE;
    }
  }

  static inline DialogFixture* current_ = nullptr;
};

}  // namespace quorix::testing
