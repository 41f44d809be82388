// quorix-find-snapshot: runs the find tool on the headless screen as a person
// would use it, taps into the search field, types a search text, taps Find,
// waits until the search has ended, says on standard output what the search
// brought and writes the screen to a PNG file. Without a text it taps the
// search field's drop-down arrow instead and says what the field shows and what
// its list offers (the texts searched for before). For a demo without a display
// and for looking at the find tool's screen from a script.
//
// With --open it then taps the first hit, writes the screen with the item's
// viewer open instead, prints what the viewer shows and closes it with its
// done button.
//
// With --timings it also says on standard error how long each step took from
// the program's start (start-up, typing, the find until the list is complete,
// the snapshot) and the longest the window took over one message, or over
// drawing the screen, while the find ran: the longest the program could not
// have answered a tap.
//
// With --pause MS it waits that long after typing (handling messages, as the
// window does while a person types on) before it taps Find, so that the find
// starts from the levels the typing built; the timings then also say how long
// the find took from the tap.
//
//   quorix-find-snapshot [--timings] [--pause MS] [--open] FILE.png [TEXT]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "find/records/find_result.h"
#include "find/settings/find_options.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"

// The find options are loaded during static initialisation, as in QuorixFind.
[[maybe_unused]] static const bool findOptionsLoaded = LoadGlobalFindOptions();

namespace {

constexpr DWORD SearchGuardMs = 30000;

constexpr char Usage[] =
    "usage: quorix-find-snapshot [--timings] [--pause MS] [--open] FILE.png [TEXT]\n"
    "Runs the find tool on the headless screen of the device in $QUORIX_DEVICE: taps\n"
    "into the search field, types TEXT, taps Find, says on standard output what the\n"
    "search brought and writes the screen to FILE.png. Without TEXT it says what the\n"
    "search field shows and what its list offers.\n"
    "  --timings   also say on standard error how long each step took\n"
    "  --pause MS  wait MS milliseconds after typing before tapping Find\n"
    "  --open      then open the first hit, write the screen with its viewer open\n"
    "              instead, print what the viewer shows and close it\n";

using Clock = std::chrono::steady_clock;
const Clock::time_point programStart = Clock::now();

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The longest single step of the window's message handling while finding.
double longestStepMs = 0;

WideString Caption(HWND control) {
  WCHAR caption[64] = {};
  GetWindowTextW(control, caption, 64);
  return WideString(caption);
}

void TapCentreOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  quorix::SyntheticTap(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  quorix::PumpMessagesUntilIdle(&longestStepMs);
}

// Ends a thread timer on every path.
class ThreadTimer {
 public:
  explicit ThreadTimer(UINT elapseMs) : id_(SetTimer(nullptr, 0, elapseMs, nullptr)) {}
  ~ThreadTimer() {
    if (id_) KillTimer(nullptr, id_);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;

 private:
  UINT_PTR id_;
};

// Handles the window's messages, as its loop would, until done() or for at
// most boundMs; true when done() came. Between messages it waits in
// GetMessageW as the program's own loop does, so a result the search posts is
// handled when it comes rather than at the next turn of a fixed sleep; a
// thread timer wakes it at least every 10 ms to look at done() and the bound.
template <class Done>
bool PumpUntil(Done&& done, DWORD boundMs) {
  const DWORD start = GetTickCount();
  const ThreadTimer wake(10);
  do {
    const bool running = quorix::PumpMessagesUntilIdle(&longestStepMs);  // false: WM_QUIT, posted again
    if (done()) return true;
    if (!running) return false;
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    const auto begun = std::chrono::steady_clock::now();
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    longestStepMs = std::max(longestStepMs,
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count());
  } while (GetTickCount() - start < boundMs);
  return false;
}

// Pumps until the Find/Stop button shows its idle caption again; the bound
// only guards against an engine that never answers.
bool PumpUntilIdle(HWND button, const WideString& idleCaption) {
  return PumpUntil([&] { return Caption(button) == idleCaption; }, SearchGuardMs);
}

// What the results list holds once a search has ended: its hits, or the text
// of its one message row.
std::string DescribeResults(HWND list) {
  const int rows = ListView_GetItemCount(list);
  const FindResult* first = rows > 0 ? RowResult(list, 0) : nullptr;
  if (first && first->kind == ItemKind::MessageRow) return WideToUtf8(first->description);
  return std::to_string(rows) + (rows == 1 ? " hit" : " hits");
}

// The viewer of an opened hit, looked at from inside its own message loop.
struct ViewerShot {
  std::string file;
  bool saved = false;
  bool open = false;
};
ViewerShot viewerShot;

void ShootViewer(HWND window, UINT, UINT_PTR id, DWORD) {
  KillTimer(window, id);
  quorix::PumpMessagesUntilIdle();
  HWND viewer = FindWindowW(WC_DIALOG, nullptr);
  if (!viewer) return;
  viewerShot.open = true;
  WCHAR text[4096] = {};
  GetWindowTextW(GetWindow(viewer, GW_CHILD), text, 4096);
  std::printf("Viewer:\n%s\n", WideToUtf8(text).c_str());
  viewerShot.saved = quorix::SaveScreenSnapshot(viewerShot.file);
  RECT done{};
  GetWindowRect(FindWindowW(u"QuorixDoneButton", nullptr), &done);
  quorix::SyntheticTap(POINT{(done.left + done.right) / 2, (done.top + done.bottom) / 2});
}

// Taps the first row; the viewer it opens is shot by ShootViewer.
bool OpenFirstHit(HWND list, const std::string& file) {
  const FindResult* first = RowResult(list, 0);
  if (!first || first->kind == ItemKind::MessageRow) return false;
  viewerShot.file = file;
  SetTimer(FindWindowW(u"Quorix Find App", nullptr), 1, 50, &ShootViewer);
  RECT row{};
  ListView_GetItemRect(list, 0, &row, LVIR_BOUNDS);
  POINT centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  MapWindowPoints(list, nullptr, &centre, 1);
  quorix::SyntheticTap(centre);
  quorix::PumpMessagesUntilIdle();
  std::printf("Viewer %s\n", viewerShot.open ? "closed with its done button" : "did not open");
  return viewerShot.open && viewerShot.saved;
}

// Drops the search field's list with a tap on its arrow (the right end of the
// field) and says what the field shows and what the list offers.
std::string DescribeSearchField(HWND field) {
  const std::string shown = WideToUtf8(Caption(field));
  RECT rect{};
  GetWindowRect(field, &rect);
  const LONG height = GetSystemMetrics(SM_CYVSCROLL);
  quorix::SyntheticTap(POINT{rect.right - 3, rect.top + height / 2});
  quorix::PumpMessagesUntilIdle();
  std::string offered;
  const auto count = SendMessageW(field, CB_GETCOUNT, 0, 0);
  for (LRESULT index = 0; index < count; ++index) {
    WCHAR entry[256] = {};
    SendMessageW(field, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
    offered += (index ? ", \"" : "\"") + WideToUtf8(entry) + "\"";
  }
  return "Search field: \"" + shown + "\"; its list: " + (count > 0 ? offered : std::string("empty"));
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  WideStringView arguments = WideView(commandLine);
  if (arguments == u"--help") {
    std::fputs(Usage, stdout);
    return 0;
  }
  const bool timings = arguments.starts_with(u"--timings ");
  if (timings) arguments.remove_prefix(10);
  DWORD pauseMs = 0;
  if (arguments.starts_with(u"--pause ")) {
    arguments.remove_prefix(8);
    while (!arguments.empty() && arguments.front() >= u'0' && arguments.front() <= u'9') {
      pauseMs = pauseMs * 10 + static_cast<DWORD>(arguments.front() - u'0');
      arguments.remove_prefix(1);
    }
    if (!arguments.empty()) arguments.remove_prefix(1);
  }
  const bool open = arguments.starts_with(u"--open ");
  if (open) arguments.remove_prefix(7);
  const auto space = arguments.find(u' ');
  const std::string file = WideToUtf8(arguments.substr(0, space));
  const WideString text(space == WideStringView::npos ? WideStringView() : arguments.substr(space + 1));
  if (file.empty()) return 2;

  quorix::UseHeadlessDisplay();
  if (!StartFindApp(instance, u"", showCommand)) {
    EndFindApp();
    return 1;
  }
  quorix::PumpMessagesUntilIdle();
  const double startedMs = MsSince(programStart);
  double typedMs = 0, tappedMs = 0, foundMs = 0;
  bool searched = true;
  if (HWND dialog = MainFindDialog(); dialog && !text.empty()) {
    HWND button = GetDlgItem(dialog, IDC_FIND_BUTTON);
    const WideString idle = Caption(button);
    // A tap into the placeholder empties the field; a text kept from the last
    // run is selected whole, as a person would before typing over it.
    HWND field = GetDlgItem(dialog, IDC_FIND_TEXT);
    TapCentreOf(field);
    SendMessageW(field, CB_SETEDITSEL, 0, static_cast<LPARAM>(0xFFFF0000u));  // from 0 to the end (-1)
    quorix::SyntheticCharacters(text);
    quorix::PumpMessagesUntilIdle();
    typedMs = MsSince(programStart);
    PumpUntil([] { return false; }, pauseMs);
    tappedMs = MsSince(programStart);
    longestStepMs = 0;
    TapCentreOf(button);
    searched = PumpUntilIdle(button, idle);
    foundMs = MsSince(programStart);
    std::printf("Searched for \"%s\": %s\n", WideToUtf8(text).c_str(),
                searched ? DescribeResults(GetDlgItem(dialog, IDC_FIND_RESULTS)).c_str() : "no end within the guard");
  } else if (dialog) {
    std::printf("%s\n", DescribeSearchField(GetDlgItem(dialog, IDC_FIND_TEXT)).c_str());
  }
  bool saved = false;
  if (open) {
    HWND dialog = MainFindDialog();
    saved = searched && dialog && OpenFirstHit(GetDlgItem(dialog, IDC_FIND_RESULTS), file);
  } else {
    saved = quorix::SaveScreenSnapshot(file);
  }
  if (timings) {
    std::fprintf(stderr,
                 "started %.0f ms, typed %.0f ms, tapped Find %.0f ms, found %.0f ms (%.0f ms after typing, %.0f ms "
                 "after the tap), shot %.0f ms; longest step while finding %.1f ms\n",
                 startedMs, typedMs, tappedMs, foundMs, foundMs - typedMs, foundMs - tappedMs, MsSince(programStart),
                 longestStepMs);
  }
  if (HWND window = FindWindowW(u"Quorix Find App", nullptr)) SendMessageW(window, WM_CLOSE, 0, 0);
  const int exitCode = RunFindMessageLoop();
  EndFindApp();
  return saved && searched ? exitCode : 1;
}
