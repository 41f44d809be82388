// QuorixFind as a person uses it in a real X window: the program runs with the
// SDL2 backend on a private Xvfb server, the test taps into the search field,
// types a text and taps Find with real X input, and reads the window back from the
// X server. The rows it draws must be the pixels the headless screen shows for the
// same search on an identical device (the find tool run in this process first).
// Then the keyboard alone: Enter in the search field finds, the action key opens
// the selected hit (the window's title names it), Escape closes it, and Down
// moves the selection on. The window's title is the foreground window's.
// A second start ends at once and leaves the first copy running and shown; the
// window's close request (what a window manager's close button sends) ends the
// program with 0, and so does the end of the X server under it, with the options
// and history saved. Skipped with the reason where no X server can start.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "find/settings/app_registry.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/records/find_result.h"
#include "find/ui/find_dialog.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/windows.h"
#include "temp_device.h"
#include "test_store.h"
#include "time_test_support.h"
#include "x_server.h"

namespace xwindow_test {
namespace {

constexpr DWORD GuardMs = 30000;
constexpr LPCWSTR InstalledFind = u"\\Program Files\\Quorix\\QuorixFind.exe";
constexpr char16_t SearchText[] = u"Shop";

// The program searches contacts only (its scope word), so that the hits arrive
// in store order; the other kinds are there to be left out.
constexpr char16_t ScopeWord[] = u"Contacts";

// The same items on every device of the test.
void FillDevice(const quorix::testing::TempDevice& device) {
  using records_test::TestDatabase;
  using records_test::Values;
  {
    TestDatabase contacts(ContactsDatabaseName);
    contacts.Add(Values().Text(PropertyId::FileAs, u"Shopwright, Ann").Text(PropertyId::Company, u"Mill"));
    contacts.Add(Values().Text(PropertyId::FileAs, u"Hill, Bo"));
    contacts.Add(Values().Text(PropertyId::FileAs, u"Brook, Cy").Text(PropertyId::Company, u"Corner Shop"));
    contacts.Add(Values().Text(PropertyId::FileAs, u"Dale, Di").Text(PropertyId::Email1, u"di@shop.example"));
    TestDatabase tasks(TasksDatabaseName);
    tasks.Add(Values().Text(PropertyId::Subject, u"Shop for the party"));
  }
  const std::filesystem::path notes = device.fs() / "My Documents";
  std::filesystem::create_directories(notes);
  std::ofstream(notes / "Shopping.pwi") << "milk, eggs, bread";
}

struct Rect {
  int left, top, right, bottom;
};

// What the headless screen shows after the search, and where the controls are.
struct Reference {
  Rect text{}, button{}, list{};
  Rect secondRow{};  // screen coordinates
  WideString firstHit;
  std::vector<COLORREF> listPixels;
};

Rect ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {rect.left, rect.top, rect.right, rect.bottom};
}

WideString Caption(HWND control) {
  WCHAR caption[64] = {};
  GetWindowTextW(control, caption, 64);
  return WideString(caption);
}

POINT Centre(const Rect& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// The find tool in this process on the headless screen, searched as a person would.
Reference HeadlessReference() {
  Reference reference;
  quorix::UseHeadlessDisplay();
  EXPECT_TRUE(StartFindApp(GetModuleHandleW(nullptr), ScopeWord, SW_SHOW));
  quorix::PumpMessagesUntilIdle();
  HWND dialog = MainFindDialog();
  EXPECT_NE(dialog, nullptr);
  if (!dialog) return reference;
  HWND button = GetDlgItem(dialog, IDC_FIND_BUTTON);
  reference.text = ScreenRect(GetDlgItem(dialog, IDC_FIND_TEXT));
  reference.button = ScreenRect(button);
  reference.list = ScreenRect(GetDlgItem(dialog, IDC_FIND_RESULTS));
  const WideString idle = Caption(button);

  quorix::SyntheticTap(Centre(reference.text));
  quorix::PumpMessagesUntilIdle();
  quorix::SyntheticCharacters(SearchText);
  quorix::PumpMessagesUntilIdle();
  quorix::SyntheticTap(Centre(reference.button));
  const DWORD start = GetTickCount();
  do {
    quorix::PumpMessagesUntilIdle();
    Sleep(10);
  } while (Caption(button) != idle && GetTickCount() - start < GuardMs);
  EXPECT_EQ(Caption(button), idle) << "the headless search did not end";
  quorix::PumpMessagesUntilIdle();
  HWND list = GetDlgItem(dialog, IDC_FIND_RESULTS);
  RECT row{};
  ListView_GetItemRect(list, 1, &row, LVIR_BOUNDS);
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&row), 2);
  reference.secondRow = {row.left, row.top, row.right, row.bottom};
  if (const FindResult* first = RowResult(list, 0)) reference.firstHit = first->description;
  for (int y = reference.list.top; y < reference.list.bottom; ++y)
    for (int x = reference.list.left; x < reference.list.right; ++x) reference.listPixels.push_back(quorix::ScreenPixel(x, y));

  if (HWND main = FindWindowW(u"Quorix Find App", nullptr)) SendMessageW(main, WM_CLOSE, 0, 0);
  RunFindMessageLoop();
  EndFindApp();
  return reference;
}

// The list's pixels in the X window, as COLORREFs; empty when unreadable.
std::vector<COLORREF> WindowListPixels(const XServer& server, unsigned long window, const Rect& list) {
  int width = 0, height = 0;
  const std::vector<std::uint32_t> pixels = server.Pixels(window, width, height);
  if (pixels.empty() || width < list.right || height < list.bottom) return {};
  std::vector<COLORREF> out;
  for (int y = list.top; y < list.bottom; ++y)
    for (int x = list.left; x < list.right; ++x) {
      const std::uint32_t rgb = pixels[static_cast<std::size_t>(y) * width + x];
      out.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
    }
  return out;
}

std::size_t Differences(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
  if (a.size() != b.size()) return std::max(a.size(), b.size());
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
  return count;
}

// What a program started by the test needs to open its window on the server.
struct RealWindowEnvironment {
  explicit RealWindowEnvironment(const XServer& server) : display("DISPLAY", server.name()) {}
  quorix::testing::ScopedEnvironment display;
  quorix::testing::ScopedEnvironment backend{"QUORIX_DISPLAY", std::nullopt};
  // In the sanitizer build the real window's process runs SDL2, X11 and D-Bus,
  // whose allocations the leak checker cannot trace back through their frames;
  // our own code's leaks are checked in the headless runs of the same program.
  quorix::testing::ScopedEnvironment noLeakCheck{"ASAN_OPTIONS", NoLeakCheckOptions()};

  static std::string NoLeakCheckOptions() {
    std::string options = "detect_leaks=0";
    if (const char* given = ::getenv("ASAN_OPTIONS")) options = std::string(given) + ":" + options;
    return options;
  }
};

struct Program {
  PROCESS_INFORMATION info{};
  bool started = false;
  // A copy still running when a check failed ends with the X server it draws on.
  ~Program() {
    if (!started) return;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  bool Start(LPCWSTR commandLine) {
    WideString line(commandLine);
    started = CreateProcessW(InstalledFind, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                             &info) != FALSE;
    return started;
  }
  DWORD ExitCode() const {
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(info.hProcess, &code);
    return code;
  }
};

std::string XY(POINT point) { return std::to_string(point.x) + " " + std::to_string(point.y); }

TEST(FindWindow, TheRealWindowShowsTheHeadlessHitsComesForwardAndClosesCleanly) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (./quorix test installs it): no X server to test on";
  }
  Reference reference;
  {
    quorix::testing::TempDevice headless;
    FillDevice(headless);
    reference = HeadlessReference();
  }
  ASSERT_FALSE(reference.listPixels.empty());

  XServer server;
  if (!server.running()) GTEST_SKIP() << "no X server could start: " << server.failure();

  quorix::testing::TempDevice device;
  FillDevice(device);
  const RealWindowEnvironment environment(server);

  Program first;
  ASSERT_TRUE(first.Start((WideString(u"QuorixFind.exe ") + ScopeWord).c_str()));
  // The window is titled as the navigation bar: the find tool's caption.
  const std::optional<unsigned long> window = server.WaitForWindow("Find");
  ASSERT_TRUE(window.has_value()) << "the program showed no window on " << server.name();
  const std::string id = std::to_string(*window);
  // The find tool's main window exists before its input is taken.
  const DWORD start = GetTickCount();
  while (!FindWindowW(u"Quorix Find App", nullptr) && GetTickCount() - start < GuardMs) Sleep(20);

  // Real X input: pointer moves and clicks, and key presses for the text.
  ASSERT_TRUE(Xdotool(server, "windowfocus --sync " + id));
  ASSERT_TRUE(Xdotool(server, "mousemove --window " + id + " " + XY(Centre(reference.text)) + " click 1"));
  ASSERT_TRUE(Xdotool(server, "type --delay 30 --window " + id + " " + WideToUtf8(SearchText)));
  // Enter in the search field finds, as the Find button does.
  ASSERT_TRUE(Xdotool(server, "key --window " + id + " Return"));

  // The hits are drawn once the search ends; the window is read until it shows
  // what the headless screen showed, or the guard runs out.
  std::vector<COLORREF> shown;
  const DWORD searched = GetTickCount();
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    shown = WindowListPixels(server, *window, reference.list);
  } while (Differences(shown, reference.listPixels) != 0 && GetTickCount() - searched < GuardMs);
  EXPECT_EQ(Differences(shown, reference.listPixels), 0u)
      << "the results list in the X window differs from the headless screen's in "
      << Differences(shown, reference.listPixels) << " of " << reference.listPixels.size() << " pixels";

  // The keyboard alone: the action key opens the selected first hit, whose
  // viewer names it in the title; Escape closes it; Down then moves on.
  ASSERT_FALSE(reference.firstHit.empty());
  ASSERT_TRUE(Xdotool(server, "key --window " + id + " F7"));
  EXPECT_EQ(server.WaitForWindow(WideToUtf8(reference.firstHit)), window) << "no viewer named in the title";
  ASSERT_TRUE(Xdotool(server, "key --window " + id + " Escape"));
  EXPECT_EQ(server.WaitForWindow("Find"), window) << "the viewer did not close";
  ASSERT_TRUE(Xdotool(server, "key --window " + id + " Down"));
  // The second row's top line turns the selected grey.
  const Rect& row = reference.secondRow;
  const Rect topLine{row.left, row.top, row.right, row.top + 1};
  std::vector<COLORREF> line;
  const DWORD pressed = GetTickCount();
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    line = WindowListPixels(server, *window, topLine);
  } while ((line.empty() || line.back() != RGB(0xC0, 0xC0, 0xC0)) && GetTickCount() - pressed < GuardMs);
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), RGB(0xC0, 0xC0, 0xC0)) << "Down after the viewer closed did not move the selection";

  // A second start hands over to the first copy and ends; the first keeps its window.
  Program second;
  ASSERT_TRUE(second.Start(u"QuorixFind.exe Tasks"));
  ASSERT_EQ(WaitForSingleObject(second.info.hProcess, GuardMs), WAIT_OBJECT_0);
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_EQ(WaitForSingleObject(first.info.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(server.WaitForWindow("Find"), window) << "the first copy's window is not shown";

  // The close button's request ends the program normally.
  ASSERT_TRUE(server.RequestClose(*window));
  ASSERT_EQ(WaitForSingleObject(first.info.hProcess, GuardMs), WAIT_OBJECT_0) << "the close request did not end it";
  EXPECT_EQ(first.ExitCode(), 0u);
}

// The X server ends under the running program (the person's session ends, the
// server crashes): the program ends by itself, with 0, and saves its options
// and search history on the way out as at any other end.
TEST(FindWindow, LosingTheXServerEndsTheProgramCleanlyAndSavesItsOptions) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (!OnPath(tool)) GTEST_SKIP() << tool << " is not installed (./quorix test installs it): no X server to test on";
  }
  XServer server;
  if (!server.running()) GTEST_SKIP() << "no X server could start: " << server.failure();
  quorix::testing::TempDevice device;
  FillDevice(device);
  const RealWindowEnvironment environment(server);
  const AppRegistry registry(u"Halvern", u"Quorix Find");

  Program program;
  ASSERT_TRUE(program.Start((WideString(u"QuorixFind.exe ") + ScopeWord).c_str()));
  const std::optional<unsigned long> window = server.WaitForWindow("Find");
  ASSERT_TRUE(window.has_value()) << "the program showed no window on " << server.name();
  const std::string id = std::to_string(*window);
  // A search, so that there is a history to keep; the search field has the focus.
  ASSERT_TRUE(Xdotool(server, "windowfocus --sync " + id));
  ASSERT_TRUE(Xdotool(server, "type --delay 30 --window " + id + " " + WideToUtf8(SearchText)));
  ASSERT_TRUE(Xdotool(server, "key --window " + id + " Return"));
  const DWORD typed = GetTickCount();
  while (registry.ReadString(u"Strings", u"String0", u"") != SearchText && GetTickCount() - typed < GuardMs) Sleep(50);
  ASSERT_EQ(registry.ReadString(u"Strings", u"String0", u""), SearchText) << "the search did not reach the history";
  // What the program saves when it ends is taken away here: it must come back.
  ASSERT_TRUE(registry.DeleteSection(u"Strings"));
  ASSERT_TRUE(registry.DeleteSection(u"Options"));
  ASSERT_EQ(registry.ReadDword(u"Options", u"SearchType", 99), 99u);

  server.Stop();
  ASSERT_EQ(WaitForSingleObject(program.info.hProcess, GuardMs), WAIT_OBJECT_0) << "the program did not end without its display";
  EXPECT_EQ(program.ExitCode(), 0u) << "the program did not end cleanly without its display";
  EXPECT_EQ(registry.ReadString(u"Strings", u"String0", u""), SearchText) << "the history was not saved at the end";
  EXPECT_NE(registry.ReadDword(u"Options", u"SearchType", 99), 99u) << "the options were not saved at the end";
}

}  // namespace
}  // namespace xwindow_test
