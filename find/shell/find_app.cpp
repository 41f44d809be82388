// The find tool's start-up, message loop and clean-up (see find_app.h).
#include "find/shell/find_app.h"

#include <memory>

#include "components/dialer/quorix_dialer.h"
#include "components/editor/quorix_editor.h"
#include "find/engine/search_coordinator.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/main_window.h"
#include "find/shell/resource_strings.h"
#include "find/shell/scope_word.h"
#include "find/shell/single_instance.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"

namespace {

constexpr UINT TitleString = 63651;
// List view, bar, tab, progress and date classes.
constexpr DWORD CommonControlClasses = 0x12D;

// Owns the handles that live for the whole run and releases them at the end
// in their fixed order, on every path.
struct ProcessHandles {
  HANDLE mutex = nullptr;
  HINSTANCE resourceLibrary = nullptr;
  ~ProcessHandles() {
    if (mutex) CloseHandle(mutex);
    if (resourceLibrary) FreeLibrary(resourceLibrary);
    SetShellInstances(nullptr, nullptr);
  }
};

int RunMessageLoop() {
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    HWND dialog = MainFindDialog();
    if (dialog && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int RunFindApp(HINSTANCE instance, LPCWSTR commandLine, int showCommand) {
  ProcessHandles handles;
  InstanceCheck check = CheckSingleInstance();
  handles.mutex = check.mutex;
  if (check.broughtOtherCopy) return 0;

  handles.resourceLibrary = LoadLibraryW(u"quorixres");
  if (!handles.resourceLibrary) {
    MessageBoxW(nullptr, MissingResourceLibraryText, u"Error", MB_ICONSTOP);
    return 0;
  }
  SetShellInstances(handles.resourceLibrary, instance);
  const DpiMetrics& dpi = ReadDpiMetrics();
  const WideString title = LoadResourceString(TitleString);

  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), CommonControlClasses};
  InitCommonControlsEx(&controls);
  CreateDrawingResources(instance, dpi);
  auto engine = std::make_unique<SearchCoordinator>();

  HWND mainWindow = CreateMainWindow(instance, title.c_str(), showCommand, engine.get());
  int exitCode = 0;
  if (mainWindow) {
    RECT area{};
    GetClientRect(mainWindow, &area);
    area.bottom += dpi.scaleY(27);
    QuorixDialer_Initialize(handles.resourceLibrary);
    QuorixEditor_Initialize(mainWindow, handles.resourceLibrary, &area, 2);
    RememberInputPanelState();
    if (HWND dialog = MainFindDialog()) PostScopeWords(dialog, WideView(commandLine));
    exitCode = RunMessageLoop();
  }

  ReleaseDrawingResources();
  engine->Shutdown();
  engine.reset();
  return exitCode;
}
