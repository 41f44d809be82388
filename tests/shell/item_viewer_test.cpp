// Opening hits of the demo device in the find tool on the headless screen, as a
// person would: a tap on a contact's row, the action key on an appointment's
// changed occurrence. The viewer covers the screen above the find tool in the
// colours of the user's preview settings and shows the item's fields (every
// phone number with its kind; the occurrence's own subject, place and date);
// its done button, or Escape, closes it, and the find dialog is back with its
// list as it was.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "find/records/find_result.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/ui/find_dialog.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/file_time.h"
#include "platform/display.h"
#include "platform/registry_key.h"
#include "platform/screen.h"
#include "platform/windows.h"
#include "running_find_app.h"

using quorix::testing::RunningFindApp;

namespace {

constexpr COLORREF AppointmentBackground = RGB(0xF0, 0xF8, 0xD0);
constexpr COLORREF ContactBackground = RGB(0xD8, 0xE8, 0xFF);

// quorix-device on this device, as a person runs it.
bool RunDeviceTool(const std::filesystem::path& device, std::vector<std::string> args) {
  args.insert(args.begin(), {QUORIX_DEVICE_TOOL, "--device", device.string()});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

WideString WindowText(HWND window) {
  WideString text(4096, u'\0');
  text.resize(static_cast<std::size_t>(std::max(0, GetWindowTextW(window, text.data(), 4096))));
  return text;
}

// One row of the list as the test compares it before and after.
struct Row {
  int kind;
  WideString description;
  WideString detail;
  DATE date;
  bool selected;
  bool operator==(const Row&) const = default;
};

// What the viewer showed, taken while it was open.
struct Seen {
  bool open = false;
  WideString title;
  WideString text;
  COLORREF background = CLR_INVALID;
  COLORREF corner = CLR_INVALID;
  RECT area{};
  bool doneButton = false;
  bool ownerDisabled = false;
};

// Runs inside the viewer's own message loop: looks at the viewer, then closes
// it the way `close` says.
Seen seen;
std::function<void()> closeViewer;
HWND mainWindow = nullptr;

void LookAtViewer(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(mainWindow, id);
  quorix::PumpMessagesUntilIdle();
  HWND viewer = FindWindowW(WC_DIALOG, nullptr);
  if (!viewer) return;
  seen.open = true;
  seen.title = WindowText(viewer);
  HWND view = GetDlgItem(viewer, 100);
  seen.text = WindowText(view);
  GetWindowRect(viewer, &seen.area);
  RECT viewRect{};
  GetWindowRect(view, &viewRect);
  seen.background = quorix::ScreenPixel(viewRect.left + 1, (viewRect.top + viewRect.bottom) / 2);
  // The far corner too: the text fills the whole viewer, not the template's size.
  seen.corner = quorix::ScreenPixel(seen.area.right - 6, seen.area.bottom - 2);
  seen.doneButton = FindWindowW(u"QuorixDoneButton", nullptr) != nullptr;
  seen.ownerDisabled = !IsWindowEnabled(mainWindow);
  closeViewer();
}

class ItemViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto& device = RunningFindApp::MakeDevice();
    ASSERT_TRUE(RunDeviceTool(device.path(), {"create"}));
    ASSERT_TRUE(RunDeviceTool(device.path(), {"load", QUORIX_DEVICE_EXAMPLES "/demo-device.json"}));
    // One contact imported from a file of the host, which the viewer names.
    std::filesystem::create_directories(device.path() / "host");
    std::ofstream(ImportedCard()) << "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:herschel\r\nFN:Caroline Herschel\r\n"
                                     "N:Herschel;Caroline;;;\r\nEND:VCARD\r\n";
    // A card with a birthday and a done to-do with a priority, imported as a
    // person imports theirs.
    const std::filesystem::path card = device.path() / "turing.vcf";
    std::ofstream(card) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Turing;Alan;;;\r\nFN:Alan Turing\r\n"
                           "BDAY:1912-06-23\r\nEND:VCARD\r\n";
    const std::filesystem::path todo = device.path() / "report.ics";
    std::ofstream(todo) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\n"
                           "UID:report-1\r\nSUMMARY:Write the engine report\r\nPRIORITY:1\r\n"
                           "STATUS:COMPLETED\r\nCOMPLETED:20240510T120000Z\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
    ASSERT_TRUE(RunDeviceTool(device.path(), {"import", card.string(), todo.string(), ImportedCard().string()}));
    // The preview colours: appointment background first, contact background seventh.
    std::vector<BYTE> colours(36);
    auto put = [&](int index, COLORREF colour) {
      for (int i = 0; i < 4; ++i) colours[static_cast<std::size_t>(index * 4 + i)] = static_cast<BYTE>(colour >> (8 * i));
    };
    put(0, AppointmentBackground);
    put(3, RGB(255, 255, 255));
    put(6, ContactBackground);
    {
      RegistryKey suite = RegistryKey::OpenOrCreate(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Halvern\\Quorix");
      RegSetValueExW(suite.Get(), u"Previews.Colors", 0, REG_BINARY, colours.data(), 36);
    }
    RunningFindApp::Start();
    mainWindow = FindWindowW(u"Quorix Find App", nullptr);
  }

  static void TearDownTestSuite() { RunningFindApp::Stop(); }

  static std::filesystem::path ImportedCard() { return RunningFindApp::Device().path() / "host" / "herschel.vcf"; }

  void SetUp() override {
    ASSERT_TRUE(RunningFindApp::Started());
    dialog_ = MainFindDialog();
    list_ = GetDlgItem(dialog_, IDC_FIND_RESULTS);
    seen = Seen{};
  }

  // Searches as a person would and waits for the end of the find.
  void Find(const char16_t* text) { quorix::testing::FindInDialog(dialog_, text); }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    for (int index = 0; index < ListView_GetItemCount(list_); ++index) {
      const FindResult* result = RowResult(list_, index);
      if (!result) continue;
      rows.push_back({static_cast<int>(result->kind), result->description, result->detail, result->date,
                      ListView_GetItemState(list_, index, LVIS_SELECTED) != 0});
    }
    return rows;
  }

  int RowOf(ItemKind kind, WideStringView description) const {
    for (int index = 0; index < ListView_GetItemCount(list_); ++index) {
      const FindResult* result = RowResult(list_, index);
      if (result && result->kind == kind && result->description == description) return index;
    }
    return -1;
  }

  // Arms the look at the viewer, then does what opens it.
  void OpenWith(const std::function<void()>& open, const std::function<void()>& close) {
    closeViewer = close;
    SetTimer(mainWindow, 77, 30, &LookAtViewer);
    open();
    quorix::PumpMessagesUntilIdle();
  }

  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
};

void TapCentre(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  quorix::SyntheticTap(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

TEST_F(ItemViewer, ATapOnAContactShowsEveryPhoneNumberAndTheDoneButtonCloses) {
  Find(u"Lovelace");
  const int row = RowOf(ItemKind::Contact, u"Lovelace, Ada");
  ASSERT_GE(row, 0);
  const std::vector<Row> before = Rows();
  const std::string store = FileBytes(RunningFindApp::Device().path() / "objectstore.db");
  RECT rect{};
  ASSERT_TRUE(ListView_GetItemRect(list_, row, &rect, LVIR_BOUNDS));
  POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  MapWindowPoints(list_, nullptr, &centre, 1);

  OpenWith([&] { quorix::SyntheticTap(centre); }, [] { TapCentre(FindWindowW(u"QuorixDoneButton", nullptr)); });

  ASSERT_TRUE(seen.open) << "no viewer after the tap";
  EXPECT_EQ(seen.title, u"Lovelace, Ada");
  for (const char16_t* line :
       {u"Work phone: +44 20 7946 0100", u"Mobile: +44 7700 900123", u"E-mail: ada@example.org",
        u"Company: Analytical Engines Ltd", u"Job title: Programmer", u"Categories: Business",
        u"Address: 12 St James's Square\nLondon\nSW1Y 4JH\nUnited Kingdom",
        u"Notes: Met at the engine demonstration"})
    EXPECT_NE(seen.text.find(line), WideString::npos) << WideToUtf8(line) << " in\n" << WideToUtf8(seen.text);
  EXPECT_EQ(seen.background, ContactBackground);
  EXPECT_EQ(seen.corner, ContactBackground);
  EXPECT_TRUE(seen.doneButton);
  EXPECT_TRUE(seen.ownerDisabled) << "the viewer is modal";
  const RECT work = quorix::WorkArea();
  EXPECT_EQ(seen.area.top, work.top);
  EXPECT_EQ(seen.area.bottom, work.bottom);

  // Closed: the find tool is back, its list as it was.
  EXPECT_EQ(FindWindowW(WC_DIALOG, nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(mainWindow));
  EXPECT_TRUE(IsWindowVisible(dialog_));
  EXPECT_EQ(Rows(), before);
  EXPECT_TRUE(FileBytes(RunningFindApp::Device().path() / "objectstore.db") == store)
      << "the viewer wrote to the PIM databases";
}

TEST_F(ItemViewer, TheActionKeyOnAChangedOccurrenceShowsItsOwnDateAndEscapeCloses) {
  Find(u"auditors");
  const int row = RowOf(ItemKind::Appointment, u"Team meeting with the auditors");
  ASSERT_GE(row, 0);
  SelectResultRow(list_, row);
  SetFocus(list_);
  quorix::PumpMessagesUntilIdle();
  const std::vector<Row> before = Rows();
  SYSTEMTIME occurrence{};
  ASSERT_TRUE(VariantTimeToSystemTime(RowResult(list_, row)->date, &occurrence));
  ASSERT_EQ(occurrence.wDay, 14) << "the occurrence was moved from the 13th to the 14th";

  OpenWith([] { quorix::SyntheticKeyPress(VK_ACTION); }, [] { quorix::SyntheticKeyPress(VK_ESCAPE); });

  ASSERT_TRUE(seen.open) << "no viewer after the action key";
  EXPECT_EQ(seen.title, u"Team meeting with the auditors");
  for (const char16_t* line : {u"Location: Room 2", u"Date: Tuesday, 14 May 2024", u"Repeats: every week on Monday",
                               u"Categories: Business", u"Notes: Bring the gear ratio figures"})
    EXPECT_NE(seen.text.find(line), WideString::npos) << WideToUtf8(line) << " in\n" << WideToUtf8(seen.text);
  EXPECT_EQ(seen.text.find(u"13 May"), WideString::npos);
  EXPECT_EQ(seen.background, AppointmentBackground);
  EXPECT_EQ(seen.corner, AppointmentBackground);

  EXPECT_EQ(FindWindowW(WC_DIALOG, nullptr), nullptr);
  EXPECT_TRUE(IsWindowEnabled(mainWindow));
  EXPECT_EQ(Rows(), before);
}

TEST_F(ItemViewer, AnImportedItemShowsTheFileItCameFromOnItsLastLine) {
  Find(u"Herschel");
  ASSERT_EQ(ListView_GetItemCount(list_), 1);
  SelectResultRow(list_, 0);
  SetFocus(list_);
  quorix::PumpMessagesUntilIdle();

  OpenWith([] { quorix::SyntheticKeyPress(VK_ACTION); }, [] { quorix::SyntheticKeyPress(VK_ESCAPE); });

  ASSERT_TRUE(seen.open) << "no viewer after the action key";
  const WideString last = u"\nFile: " + Utf8ToWide(ImportedCard().string());
  ASSERT_GE(seen.text.size(), last.size()) << WideToUtf8(seen.text);
  EXPECT_EQ(seen.text.substr(seen.text.size() - last.size()), last) << WideToUtf8(seen.text);
}

// After a viewer closes, whichever way, the list has the focus again with the
// opened row selected, and the keys go on from there.
TEST_F(ItemViewer, TheKeysGoOnInTheListAfterTheViewerCloses) {
  struct Way {
    const char* name;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"done button", [] { TapCentre(FindWindowW(u"QuorixDoneButton", nullptr)); }},
      {"Escape", [] { quorix::SyntheticKeyPress(VK_ESCAPE); }},
      {"Enter", [] { quorix::SyntheticKeyPress(VK_RETURN); }},
  };
  Find(u"a");
  ASSERT_GE(ListView_GetItemCount(list_), static_cast<int>(std::size(ways)) + 2);
  ASSERT_EQ(GetFocus(), list_);
  int opened = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    seen = Seen{};
    OpenWith([] { quorix::SyntheticKeyPress(VK_ACTION); }, way.close);
    ASSERT_TRUE(seen.open);
    ASSERT_EQ(FindWindowW(WC_DIALOG, nullptr), nullptr);
    EXPECT_EQ(GetFocus(), list_);
    EXPECT_NE(ListView_GetItemState(list_, opened, LVIS_SELECTED), 0u);
    quorix::SyntheticKeyPress(VK_DOWN);
    quorix::PumpMessagesUntilIdle();
    ++opened;
    EXPECT_NE(ListView_GetItemState(list_, opened, LVIS_SELECTED), 0u) << "Down did not move the selection";
  }
}

// Enter in the search field finds, as the Find button does.
TEST_F(ItemViewer, EnterInTheSearchFieldFinds) {
  Find(u"no such text");
  HWND field = GetDlgItem(dialog_, IDC_FIND_TEXT);
  ShowWindow(field, SW_SHOW);
  SetWindowTextW(field, u"Lovelace");
  quorix::PumpMessagesUntilIdle();
  SetFocus(GetWindow(field, GW_CHILD));
  ASSERT_EQ(GetFocus(), GetWindow(field, GW_CHILD));
  quorix::SyntheticKeyPress(VK_RETURN);
  // The program's own loop: keys pass the dialog manager first.
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (IsDialogMessageW(dialog_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  while (!IsWindowEnabled(field) && GetMessageW(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  quorix::PumpMessagesUntilIdle();
  EXPECT_GE(RowOf(ItemKind::Contact, u"Lovelace, Ada"), 0);
}

// What the device tool imports beside the platform's own fields shows too: a
// contact's birthday, a task's priority and the day it was done.
TEST_F(ItemViewer, TheViewerShowsABirthdayAndATasksPriorityAndCompletion) {
  struct Case {
    const char16_t* search;
    std::vector<const char16_t*> lines;
  };
  const Case cases[] = {
      {u"Turing", {u"Birthday: ", u"23 June 1912"}},
      {u"engine report", {u"Priority: high", u"Completed: ", u"10 May 2024"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.search));
    seen = Seen{};
    Find(c.search);
    ASSERT_GE(ListView_GetItemCount(list_), 1);
    SelectResultRow(list_, 0);
    SetFocus(list_);
    OpenWith([] { quorix::SyntheticKeyPress(VK_ACTION); }, [] { quorix::SyntheticKeyPress(VK_ESCAPE); });
    ASSERT_TRUE(seen.open);
    for (const char16_t* line : c.lines)
      EXPECT_NE(seen.text.find(line), WideString::npos) << WideToUtf8(line) << " in\n" << WideToUtf8(seen.text);
  }
}

}  // namespace
