// The handheld shell: the menu bar at the bottom of the screen, the full-screen
// dialog set-up with its done button, the input panel (its information
// record, raising and lowering it, the drawn panel itself) and the handling of
// setting changes for windows that follow the panel. (Special folders are in
// files.h.)
//
// Example: a main window's menu bar from menu 316 of the resource library.
//   SHMENUBARINFO info{};
//   info.cbSize = sizeof(info);
//   info.hwndParent = window;
//   info.nToolBarId = 316;
//   info.hInstRes = library;
//   if (!SHCreateMenuBar(&info)) ...;   // info.hwndMB is the bar
#pragma once

#include "platform/windows.h"

// ---- menu bar ------------------------------------------------------------------------
constexpr DWORD SHCMBF_EMPTYBAR = 0x0001;
constexpr DWORD SHCMBF_HIDDEN = 0x0002;
constexpr DWORD SHCMBF_HIDESIPBUTTON = 0x0004;
constexpr DWORD SHCMBF_COLORBK = 0x0008;
constexpr DWORD SHCMBF_HMENU = 0x0010;

// cbSize: the platform's 36, or sizeof of this host's record.
struct SHMENUBARINFO {
  DWORD cbSize;
  HWND hwndParent;
  DWORD dwFlags;
  UINT nToolBarId;
  HINSTANCE hInstRes;
  int nBmpId;
  int cBmpImages;
  HWND hwndMB;
  COLORREF clrBk;
};
constexpr DWORD kShMenuBarInfoPlatformSize = 36;

// A bar across the bottom of the screen, owned by hwndParent. Each top-level
// item of the menu resource is a button on the bar; an item with a command
// sends WM_COMMAND (command, 0) to the owner, an item with a popup opens the
// popup upward, whose items send their commands. At the right end sits the
// input panel's button (not with SHCMBF_HIDESIPBUTTON), which raises and
// lowers the panel. A top-level owner that reaches under a shown bar is made
// to end where the bar begins. Disable the bar as a whole with
// EnableWindow(hwndMB, FALSE). Destroyed with its owner.
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// The menu bar of a window, or null.
HWND SHFindMenuBar(HWND window);

// ---- extra controls --------------------------------------------------------------------
// Registers the shell's own control classes beside the common controls. This
// layer's shell has no control classes of its own (its menu bar, done button
// and input panel are windows it creates itself), so there is nothing to
// register; the call succeeds so that programs start up as on the device.
BOOL SHInitExtraControls();

// ---- full-screen dialogs ---------------------------------------------------------------
constexpr DWORD SHIDIM_FLAGS = 0x0001;
constexpr DWORD SHIDIF_DONEBUTTON = 0x0001;
constexpr DWORD SHIDIF_SIZEDLG = 0x0002;
constexpr DWORD SHIDIF_SIZEDLGFULLSCREEN = 0x0004;
constexpr DWORD SHIDIF_SIPDOWN = 0x0008;
constexpr DWORD SHIDIF_FULLSCREENNOMENUBAR = 0x0010;

struct SHINITDLGINFO {
  DWORD dwMask;
  HWND hDlg;
  DWORD dwFlags;
};

// Sizes the dialog to the work area (less the menu bar unless
// SHIDIF_FULLSCREENNOMENUBAR), puts a done button ("ok") at the right end of
// the navigation bar that sends WM_COMMAND (IDOK, BN_CLICKED) to the dialog and
// goes with the dialog, and lowers the input panel on request.
BOOL SHInitDialog(SHINITDLGINFO* info);

// ---- input panel -----------------------------------------------------------------------
constexpr DWORD SIPF_OFF = 0x0;
constexpr DWORD SIPF_ON = 0x1;
constexpr DWORD SIPF_DOCKED = 0x2;
constexpr DWORD SIPF_LOCKED = 0x4;

// cbSize: the platform's 48, or sizeof of this host's record. The fields
// after rcSipRect are not used.
struct SIPINFO {
  DWORD cbSize;
  DWORD fdwFlags;
  RECT rcVisibleDesktop;  // the screen the panel and the menu bar leave free (below the navigation bar)
  RECT rcSipRect;         // where the panel is (or would be)
  DWORD dwImDataSize;
  void* pvImData;
};
constexpr DWORD kSipInfoPlatformSize = 48;

BOOL SipGetInfo(SIPINFO* info);
// SIPF_ON raises the panel, SIPF_OFF lowers it. While up, the panel is drawn
// at rcSipRect, just above the menu bar, as a small keyboard (letters, shift,
// space, backspace, enter); a tap on a key sends it to the focus window as a
// keyboard would (WM_KEYDOWN, then the WM_CHAR that TranslateMessage makes,
// then WM_KEYUP), and the work area (SPI_GETWORKAREA) ends at the panel.
// The panel window belongs to the thread that raised it.
BOOL SipShowIM(DWORD flags);

enum SIPSTATE { SIP_UP = 0, SIP_DOWN, SIP_FORCEDOWN, SIP_UNCHANGED, SIP_INPUTDIALOG };
BOOL SHSipPreference(HWND window, SIPSTATE state);

// Raising or lowering the panel sends WM_SETTINGCHANGE (SPI_SETSIPINFO) to
// every top-level window of the process.
struct SHACTIVATEINFO {
  DWORD cbSize;
  HWND hwndLastFocus;
  UINT fSipUp : 1;
  UINT fSipOnDeactivation : 1;
  UINT fActive : 1;
  UINT fReserved : 29;
};
constexpr DWORD kShActivateInfoPlatformSize = 12;

// For WM_SETTINGCHANGE with SPI_SETSIPINFO: a full-screen window's bottom
// follows the top of the panel while it is up (or the menu bar when it is down).
BOOL SHHandleWMSettingChange(HWND window, WPARAM wParam, LPARAM lParam, SHACTIVATEINFO* info);
