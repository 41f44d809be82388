// The dialog manager: dialogs from templates in dialog units (from a resource
// library, or given directly), modeless and modal; WM_INITDIALOG and its focus
// rule; dialog navigation (Tab between controls, Enter and Escape); end-dialog;
// item access; the per-dialog message result (DWL_MSGRESULT) that a dialog
// procedure sets for notifications; and the default handling of what a dialog
// procedure leaves alone.
//
// Example: a modeless dialog in a message loop.
//   HWND dialog = CreateDialogW(library, MAKEINTRESOURCEW(624), owner, FindDialogProc);
//   MSG msg;
//   while (GetMessageW(&msg, nullptr, 0, 0))
//     if (!IsDialogMessageW(dialog, &msg)) { TranslateMessage(&msg); DispatchMessageW(&msg); }
#pragma once

#include "platform/resources.h"
#include "platform/windows.h"

using INT_PTR = LONG_PTR;

// A dialog procedure answers non-zero for a message it handled (then, for most
// messages, the dialog returns DWL_MSGRESULT) and FALSE for default handling.
// Its answer is pointer-sized on this host, because for WM_CTLCOLOR* and
// WM_INITDIALOG it is returned as it is (a brush handle, for instance).
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFOREGROUND = 0x200;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;
constexpr LRESULT DLGC_STATIC = 0x0100;
constexpr LRESULT DLGC_BUTTON = 0x2000;

// The class of dialogs ("#32770"); its windows have DLGWINDOWEXTRA slot bytes.
inline LPCWSTR const WC_DIALOG = u"#32770";

// Modeless. Creates the dialog and its controls, sends WM_SETFONT to each
// control, then WM_INITDIALOG (wParam: the first control that can take the
// focus, lParam: the parameter). When the procedure answers TRUE that control
// gets the focus. A template with WS_VISIBLE is shown afterwards.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter);
inline HWND CreateDialogW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure) {
  return CreateDialogParamW(instance, templateName, owner, procedure, 0);
}
HWND CreateDialogIndirectParamW(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM parameter);

// Modal: disables the owner, runs its own message loop (with dialog
// navigation) until EndDialog, destroys the dialog, enables the owner again and
// returns the value given to EndDialog (-1 when the dialog cannot be made).
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure, LPARAM parameter);
inline INT_PTR DialogBoxW(HINSTANCE instance, LPCWSTR templateName, HWND owner, DLGPROC procedure) {
  return DialogBoxParamW(instance, templateName, owner, procedure, 0);
}
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const QuorixDialogResource* dialogTemplate, HWND owner,
                                DLGPROC procedure, LPARAM parameter);

// Ends a modal dialog (its loop returns `result`); a modeless dialog is hidden
// and its owner's caller destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result);

// Tab / Shift+Tab move the focus among WS_TABSTOP controls, arrows within a
// WS_GROUP group, Enter presses the default button (IDOK when none), Escape
// sends IDCANCEL; controls that want keys (WM_GETDLGCODE) get them. Returns
// TRUE when the message was for the dialog (it has then been handled).
BOOL IsDialogMessageW(HWND dialog, MSG* msg);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Dialog units to pixels with the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Checks `check` and clears the other buttons with ids first..last.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
