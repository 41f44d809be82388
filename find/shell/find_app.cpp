// The find tool's start-up, message loop and clean-up (see find_app.h).
#include "find/shell/find_app.h"

#include <memory>

#include "components/dialer/quorix_dialer.h"
#include "components/editor/quorix_editor.h"
#include "find/engine/search_coordinator.h"
#include "find/settings/category_filters.h"
#include "find/settings/settings.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/main_window.h"
#include "find/shell/resource_strings.h"
#include "find/shell/scope_word.h"
#include "find/shell/single_instance.h"
#include "find/ui/find_dialog.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/shell.h"

namespace {

// Brings the find tool up, runs its messages and takes it down again. StartFindApp fills a single
// FindApp step by step; when a step stops the start, whatever was made so far stays in that
// object. EndFindApp destroys it, so early exits and normal ends share one clean-up path. The
// steps build on each other: the library comes before the texts and dialogs, the engine before the
// window.
constexpr UINT TitleString = 63651;
// List view, bar, tab, progress and date classes.
constexpr DWORD CommonControlClasses = 0x12D;

// What lives from start-up to clean-up.
struct FindApp {
  HANDLE mutex = nullptr;
  HINSTANCE resourceLibrary = nullptr;
  // A flag of its own, because each drawing handle may be null even after creation.
  bool drawingResources = false;
  std::unique_ptr<SearchCoordinator> engine;

  // The clean-up order: image lists and font, the engine, the mutex, the library.
  ~FindApp() {
    if (drawingResources) ReleaseDrawingResources();
    if (engine) engine->Shutdown();
    engine.reset();
    // No worker posts any more: hits that reached the queue after the dialog
    // was gone are freed here.
    FreeQueuedFindResults(nullptr);
    if (mutex) CloseHandle(mutex);
    if (resourceLibrary) FreeLibrary(resourceLibrary);
    // Clears the stored handles, so that later string lookups give empty text instead of reading a
    // freed library.
    SetShellInstances(nullptr, nullptr);
  }
};

std::unique_ptr<FindApp>& App() {
  static std::unique_ptr<FindApp> app;
  return app;
}

}  // namespace

bool StartFindApp(HINSTANCE instance, LPCWSTR commandLine, int showCommand) {
  App() = std::make_unique<FindApp>();
  FindApp& app = *App();
  InstanceCheck check = CheckSingleInstance();
  // Stored before the early return, so that the clean-up closes it in a second copy too.
  app.mutex = check.mutex;
  if (check.broughtOtherCopy) return false;

  app.resourceLibrary = LoadLibraryW(u"quorixres");
  if (!app.resourceLibrary) {
    MessageBoxW(nullptr, MissingResourceLibraryText, u"Error", MB_ICONSTOP);
    return false;
  }
  // Must come before the title is loaded and the window is made, since both go through
  // ResourceInstance.
  SetShellInstances(app.resourceLibrary, instance);
  const DpiMetrics& dpi = ReadDpiMetrics();
  const WideString title = LoadResourceString(TitleString);

  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), CommonControlClasses};
  InitCommonControlsEx(&controls);
  SHInitExtraControls();
  CreateDrawingResources(instance, dpi);
  app.drawingResources = true;
  app.engine = std::make_unique<SearchCoordinator>();
  CreateFilterFolder();
  LoadSettings();

  HWND mainWindow = CreateMainWindow(instance, title.c_str(), showCommand, app.engine.get());
  if (!mainWindow) return false;
  RECT area{};
  GetClientRect(mainWindow, &area);
  // Extends the client rectangle downwards for the editor: by 27 pixels at 96 dpi, by (27 x 131 +
  // 48) / 96 = 37 at 131 dpi.
  area.bottom += dpi.scaleY(27);
  QuorixDialer_Initialize(app.resourceLibrary);
  QuorixEditor_Initialize(mainWindow, app.resourceLibrary, &area, 2);
  RememberInputPanelState();
  if (HWND dialog = MainFindDialog()) PostScopeWords(dialog, WideView(commandLine));
  return true;
}

int RunFindMessageLoop() {
  MSG msg{};
  // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    HWND dialog = MainFindDialog();
    // Lets the dialog handle its keyboard navigation first; a message it has processed must not be
    // dispatched again. The dialog is looked up anew for each message because it can go away in
    // between.
    if (dialog && IsDialogMessageW(dialog, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void EndFindApp() { App().reset(); }

int RunFindApp(HINSTANCE instance, LPCWSTR commandLine, int showCommand) {
  const int exitCode = StartFindApp(instance, commandLine, showCommand) ? RunFindMessageLoop() : 0;
  EndFindApp();
  return exitCode;
}
