// The item operations of a dialog: text, numbers, messages and button states
// of the control with a given id.
#include <string>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/errors.h"

// Finds a dialog's control by its id and passes on text, a number, a message or a button state.
// Numbers travel as text through the two text functions, and button states as BM_ messages.
// Without a control of that id the calls return FALSE or 0, except CheckRadioButton, which passes
// over missing ids and still returns TRUE.
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) {
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(item, text, size));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The same bits read both ways: 0xFFFFFFFF becomes "-1" when signed and "4294967295" otherwise.
  std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
  WideString text(digits.begin(), digits.end());
  return SetDlgItemTextW(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  WCHAR text[32]{};
  GetDlgItemTextW(dialog, id, text, 32);
  const WCHAR* at = text;
  while (*at == u' ') ++at;
  // A minus counts only in signed reading; otherwise it stops the digit loop at once and the text
  // is invalid.
  bool negative = isSigned && *at == u'-';
  if (negative) ++at;
  long long value = 0;
  bool any = false;
  for (; *at >= u'0' && *at <= u'9'; ++at) {
    value = value * 10 + (*at - u'0');
    any = true;
    // Stopping at the first value beyond 32 bits also keeps the long long from overflowing on a
    // long run of digits.
    if (value > 0xFFFFFFFFLL) {
      any = false;
      break;
    }
  }
  // The digits must reach the end of the text: "12a" yields 0 with *translated FALSE, which is how
  // a caller tells it from a real 0.
  bool valid = any && *at == 0;
  if (translated) *translated = valid ? TRUE : FALSE;
  if (!valid) return 0;
  // A negative number comes back as its 32-bit pattern, -5 as 0xFFFFFFFB, for the caller to cast
  // to int.
  return static_cast<UINT>(negative ? -value : value);
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, message, wParam, lParam) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!IsWindow(dialog) || first > last) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The group must have consecutive ids; a `check` outside the range clears every button in it.
  for (int id = first; id <= last; ++id)
    SendDlgItemMessageW(dialog, id, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND item = GetDlgItem(dialog, id);
  if (!item) return FALSE;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return TRUE;
}
