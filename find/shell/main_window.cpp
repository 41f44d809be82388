// The MainWindow (see main_window.h): its class, creation and message handling.
#include "find/shell/main_window.h"

#include "components/editor/quorix_editor.h"
#include "find/settings/find_options.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/resource_strings.h"
#include "find/shell/single_instance.h"
#include "find/ui/find_dialog.h"
#include "find/ui/options_dialog.h"
#include "platform/controls.h"
#include "platform/gdi.h"
#include "platform/icons.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace {

// The main window's state; one main window per process.
struct MainWindowState {
  // Not owned. Set before the window is created, because OnCreate already passes it to the dialog.
  SearchCoordinator* engine = nullptr;
  HWND menuBar = nullptr;
  HWND findDialog = nullptr;
  // The input panel as it was at start-up or when the window was last deactivated; OnActivate
  // restores its on or off state from here.
  SIPINFO inputPanel{};
  SHACTIVATEINFO activation{};
};

MainWindowState& State() {
  static MainWindowState state;
  return state;
}

// Runs inside CreateWindowExW, before CreateMainWindow has the window's handle. A missing menu bar
// or dialog does not stop the creation: the window then exists without it, and MainFindDialog
// returns null if the dialog failed.
void OnCreate(HWND window) {
  MainWindowState& state = State();
  // Other programs of the suite ask for the find dialog; wParam is not used
  // and only lParam 0 asks for anything.
  quorix::AcceptFromOtherProcesses(window, WM_SHOW_FIND_DIALOG, quorix::CrossProcessParameter::Number,
                                   quorix::CrossProcessParameter::Zero);
  SHMENUBARINFO bar{};
  bar.cbSize = sizeof bar;
  bar.hwndParent = window;
  bar.nToolBarId = FindMenuBarId;
  bar.hInstRes = ResourceInstance();
  if (SHCreateMenuBar(&bar))
    state.menuBar = bar.hwndMB;
  else
    MessageBoxW(window, u"SHCreateMenuBar Failed", u"Error", MB_OK);

  state.findDialog = CreateFindDialog(ResourceInstance(), window, state.engine);
  if (!state.findDialog) return;
  RECT client{};
  GetClientRect(window, &client);
  // No repaint is asked for here, since the dialog is still to be shown and updated below.
  MoveWindow(state.findDialog, 0, 0, client.right, client.bottom, FALSE);
  ShowWindow(state.findDialog, SW_SHOW);
  UpdateWindow(state.findDialog);
}

void OnDestroy() {
  MainWindowState& state = State();
  // The options first: whatever happens to the components, the history stays.
  SaveGlobalFindOptions();
  QuorixEditor_Destroy();
  // WM_DESTROY reaches a parent before its children are destroyed, so the dialog normally still
  // exists here and is taken down explicitly, while the main window's handle is still valid.
  if (state.findDialog && IsWindow(state.findDialog)) DestroyWindow(state.findDialog);
  state.findDialog = nullptr;
  if (state.menuBar && IsWindow(state.menuBar)) DestroyWindow(state.menuBar);
  state.menuBar = nullptr;
  // Makes GetMessageW return 0 in the message loop; the 0 passed here becomes the program's exit
  // code.
  PostQuitMessage(0);
}

void OnActivate(WORD activation) {
  // When the editor reports the change as handled, the input panel is neither recorded nor
  // switched here.
  if (QuorixEditor_HandleActivationChange(activation)) return;
  if (activation == WA_INACTIVE)
    RememberInputPanelState();
  else
    SipShowIM((State().inputPanel.fdwFlags & SIPF_ON) ? SIPF_ON : SIPF_OFF);
}

// The options dialog always ends with done, which stores its choices: the
// engine's levels, built under the old options, are dropped.
void OnFindOptions(HWND window) {
  RunOptionsDialog(ResourceInstance(), window);
  if (State().engine) State().engine->ResetLevels();
}

void OnShowFindDialog(LPARAM lParam) {
  HWND dialog = State().findDialog;
  if (lParam != 0 || !dialog || !IsWindow(dialog)) return;
  BringWindowToTop(dialog);
  // Window handles leave the lowest bit clear; setting it is the Windows Mobile way to bring the
  // windows owned by this one forward as well.
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(dialog) | 1));
  SetFocus(dialog);
}

// Cases that return have dealt with the message completely; those that break still pass it to
// DefWindowProcW.
LRESULT MainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      OnCreate(window);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) break;
      // Minimizing the find tool ends it.
      PostMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_ACTIVATE:
      OnActivate(LOWORD(wParam));
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTINGCHANGE:
      if (wParam != SPI_SETSIPINFO && wParam != SPI_SETCURRENTIM) break;
      SHHandleWMSettingChange(window, static_cast<WPARAM>(-1), 0, &State().activation);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      HWND dialog = State().findDialog;
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (dialog && IsWindow(dialog))
        SetWindowPos(dialog, nullptr, 0, 0, position->cx, position->cy, SWP_NOMOVE | SWP_NOZORDER);
      // Must go on to DefWindowProcW, which produces WM_SIZE from this message; without it the
      // minimize check above would not be reached.
      break;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Answering 1 to HDN_BEGINTRACKW refuses the drag, so the user cannot resize header columns;
      // other notifications get 0.
      return header && header->code == HDN_BEGINTRACKW ? 1 : 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != IDM_FIND_OPTIONS) break;
      OnFindOptions(window);
      return 0;
    case WM_SHOW_FIND_DIALOG:
      OnShowFindDialog(lParam);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

HWND CreateMainWindow(HINSTANCE own, LPCWSTR title, int showCommand, SearchCoordinator* engine) {
  // The engine and the structure sizes must be in place before CreateWindowExW, which runs
  // OnCreate and may bring activation messages before it returns.
  State().engine = engine;
  State().inputPanel.cbSize = sizeof(SIPINFO);
  State().activation.cbSize = sizeof(SHACTIVATEINFO);

  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &MainWindowProcedure;
  windowClass.hInstance = own;
  windowClass.hIcon = LoadIconW(own, MAKEINTRESOURCEW(ProgramIcon));
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = FindAppWindowClass;
  // Registration also fails when the class already exists, so a second call in the same process
  // returns null.
  if (!RegisterClassW(&windowClass)) return nullptr;

  HWND window = CreateWindowExW(0, FindAppWindowClass, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, own, nullptr);
  if (!window) return nullptr;

  RECT rect{};
  GetWindowRect(window, &rect);
  rect.bottom -= Dpi().scaleY(26);
  if (State().menuBar) MoveWindow(window, rect.left, rect.top, rect.right, rect.bottom, FALSE);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return window;
}

HWND MainFindDialog() {
  HWND dialog = State().findDialog;
  // The IsWindow test covers a dialog that was destroyed while its handle is still recorded.
  return dialog && IsWindow(dialog) ? dialog : nullptr;
}

// Relies on the cbSize that CreateMainWindow sets, so it belongs after that call.
void RememberInputPanelState() { SipGetInfo(&State().inputPanel); }
