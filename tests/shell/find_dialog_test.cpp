// The find dialog driven as a person drives it, on the headless screen: taps,
// keys and characters into the real main window, menu bar, find dialog and
// options dialog, over the real coordinator thread. The search workers are the
// engine tests' steerable workers, so a test sees exactly which texts reach the
// engine (prepare and find requests), holds a find open, and sees the workers
// told to drop their levels. Everything runs once per process, as on the
// device; each test leaves the dialog idle with the scope on all items.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controlled_workers.h"
#include "event_log.h"
#include "find/engine/engine_messages.h"
#include "find/engine/search_coordinator.h"
#include "find/settings/app_registry.h"
#include "find/settings/find_options.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/main_window.h"
#include "find/shell/resource_strings.h"
#include "find/ui/find_dialog.h"
#include "find/ui/find_dialog_messages.h"
#include "find/ui/options_dialog.h"
#include "find/ui/placeholder.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/kernel.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/windows.h"
#include "temp_device.h"

namespace {

using engine_test::ControlledWorkers;
using engine_test::EngineEvent;
using engine_test::EventKind;
using engine_test::EventLog;
using Texts16 = std::vector<WideString>;

constexpr UINT FindCaptionString = 63665;
constexpr UINT StopCaptionString = 63666;
constexpr UINT NothingFoundString = 63667;
constexpr UINT ContactsScopeString = 63657;

// The dialog window as the engine's receiver, known once the dialog exists; every
// message also goes into the log.
class ForwardingDialog final : public DialogSink {
 public:
  explicit ForwardingDialog(EventLog& log) : log_(log) {}
  bool Post(UINT message, WPARAM wParam, LPARAM lParam) const override {
    if (message != WM_FIND_RESULT) log_.Add({EventKind::Dialog, -1, message});
    return PostMessageW(window_.load(), message, wParam, lParam) != FALSE;
  }
  void SetWindow(HWND window) { window_ = window; }

 private:
  EventLog& log_;
  std::atomic<HWND> window_{nullptr};
};

class WatchedNote : public NoteFileInfo {
 public:
  explicit WatchedNote(int& deleted) : deleted_(deleted) {}
  ~WatchedNote() override { ++deleted_; }

 private:
  int& deleted_;
};

WideString Text(HWND window) {
  WCHAR text[256] = {};
  GetWindowTextW(window, text, 256);
  return WideString(text);
}

RECT ScreenRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

void TapCentreOf(HWND window) {
  const RECT rect = ScreenRect(window);
  quorix::SyntheticTap(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

void Pump() { quorix::PumpMessagesUntilIdle(); }

// What `action` does while a modal dialog runs: it is called once from inside
// the dialog's own message loop, through a timer of the main window.
std::function<void()> whileModal;
void RunWhileModal(HWND window, UINT message, UINT_PTR id, DWORD) {
  (void)message;
  KillTimer(window, id);
  if (whileModal) whileModal();
  whileModal = nullptr;
}

class FindDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    device_ = new quorix::testing::TempDevice;
    quorix::UseHeadlessDisplay();
    library_ = LoadLibraryW(u"quorixres");
    if (!library_) return;
    HINSTANCE own = GetModuleHandleW(nullptr);
    SetShellInstances(library_, own);
    CreateDrawingResources(own, ReadDpiMetrics());
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0x12D};
    InitCommonControlsEx(&controls);

    log_ = new EventLog;
    workers_ = new ControlledWorkers(*log_);
    engine_ = new SearchCoordinator;
    auto sink = std::make_unique<ForwardingDialog>(*log_);
    sink_ = sink.get();
    EngineSetup setup;
    setup.dialog = std::move(sink);
    setup.workers = workers_->Table();
    setup.loadString = [](UINT id) { return WideString(LoadResourceString(id)); };
    // The dialog's own start finds the engine running and leaves it as it is.
    if (!engine_->Start(std::move(setup))) return;
    main_ = CreateMainWindow(own, u"Find", SW_SHOW, engine_);
    if (!main_) return;
    sink_->SetWindow(MainFindDialog());
    log_->WaitFor(EventKind::Ready, TasksWorker);
    Pump();
  }

  static void TearDownTestSuite() {
    if (main_ && IsWindow(main_)) DestroyWindow(main_);
    Pump();
    if (engine_) engine_->Shutdown();
    FreeQueuedFindResults(nullptr);
    delete engine_;
    delete workers_;
    delete log_;
    ReleaseDrawingResources();
    if (library_) FreeLibrary(library_);
    SetShellInstances(nullptr, nullptr);
    delete device_;
  }

  void SetUp() override {
    ASSERT_NE(main_, nullptr);
    ASSERT_TRUE(IsWindow(main_)) << "an earlier test closed the window";
    dialog_ = MainFindDialog();
    ASSERT_NE(dialog_, nullptr);
    // What earlier tests typed has reached the engine before this one looks.
    Settled();
  }

  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  HWND Edit() const { return GetWindow(Item(IDC_FIND_TEXT), GW_CHILD); }
  WideString Caption() const { return Text(Item(IDC_FIND_BUTTON)); }
  static WideString String(UINT id) { return WideString(LoadResourceString(id)); }

  // The events since the test began, once the engine has handled everything
  // the dialog sent so far: a marker text is sent behind it and awaited.
  std::vector<EngineEvent> Settled() {
    Pump();
    const WideString marker = u"#" + Utf8ToWide(std::to_string(++syncs_));
    engine_->SetScope(SearchScopeAll);
    engine_->Prepare(marker.c_str());
    log_->WaitUntil(
        [&](const std::vector<EngineEvent>& events) {
          int seen = 0;
          for (const EngineEvent& event : events)
            seen += event.kind == EventKind::Replied && event.text == marker ? 1 : 0;
          return seen == WorkerCount;
        },
        "the marker request");
    Pump();
    auto all = log_->Events();
    std::vector<EngineEvent> since(all.begin() + static_cast<std::ptrdiff_t>(mark_), all.end());
    mark_ = all.size();
    return since;
  }
  // The texts a worker received since the test began, markers left out.
  static Texts16 Received(const std::vector<EngineEvent>& events, int worker, UINT message) {
    Texts16 texts;
    for (const WideString& text : engine_test::ReceivedTexts(events, worker, message))
      if (!text.starts_with(u"#")) texts.push_back(text);
    return texts;
  }

  // The search field in edit form, holding the placeholder, with the focus.
  void StartWithPlaceholder() {
    HWND field = Item(IDC_FIND_TEXT);
    if (!IsWindowVisible(field)) {
      TapCentreOf(Item(IDC_FIND_TEXT_LABEL));
      Pump();
      SendMessageW(field, CB_SHOWDROPDOWN, FALSE, 0);
    }
    SetFocus(Edit());
    SetWindowTextW(Edit(), Placeholder.data());
    SendMessageW(Edit(), EM_SETSEL, 0, -1);
    Pump();
  }
  void Type(WideStringView text) {
    quorix::SyntheticCharacters(text);
    Pump();
  }
  // A person's find: a tap into the placeholder, the text, a tap on Find.
  // `beforeFind` runs once the engine has had every text typed.
  void Search(WideStringView text, const std::function<void()>& beforeFind = nullptr) {
    StartWithPlaceholder();
    TapCentreOf(Edit());
    Pump();
    Type(text);
    if (beforeFind) {
      const std::size_t mark = mark_;
      Settled();
      mark_ = mark;
      beforeFind();
    }
    TapCentreOf(Item(IDC_FIND_BUTTON));
    Pump();
  }
  void WaitUntilIdle() {
    for (int round = 0; round < 2000 && Caption() != String(FindCaptionString); ++round) {
      Pump();
      Sleep(5);
    }
    ASSERT_EQ(Caption(), String(FindCaptionString)) << "the find did not end";
  }
  std::pair<DWORD, DWORD> Selection() const {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  // Opens the options dialog with a tap on the menu bar's Options button and
  // runs `inside` once the dialog is up; the dialog must end there.
  void WithOptionsDialog(const std::function<void(HWND options)>& inside) {
    bool ran = false;
    whileModal = [&] {
      HWND options = FindWindowW(nullptr, u"Find Options");
      ASSERT_NE(options, nullptr) << "the options dialog is not up";
      ran = true;
      inside(options);
    };
    SetTimer(main_, 1, 10, &RunWhileModal);
    const RECT bar = ScreenRect(SHFindMenuBar(main_));
    quorix::SyntheticTap(POINT{bar.left + 10, (bar.top + bar.bottom) / 2});
    Pump();
    EXPECT_TRUE(ran);
    EXPECT_EQ(FindWindowW(nullptr, u"Find Options"), nullptr) << "the options dialog is still up";
  }
  static void TapDone() { TapCentreOf(FindWindowW(u"QuorixDoneButton", nullptr)); }

  static inline quorix::testing::TempDevice* device_ = nullptr;
  static inline HINSTANCE library_ = nullptr;
  static inline EventLog* log_ = nullptr;
  static inline ControlledWorkers* workers_ = nullptr;
  static inline SearchCoordinator* engine_ = nullptr;
  static inline ForwardingDialog* sink_ = nullptr;
  static inline HWND main_ = nullptr;
  static inline int syncs_ = 0;
  HWND dialog_ = nullptr;
  std::size_t mark_ = 0;
  AppRegistry registry_{u"Halvern", u"Quorix Find"};
};

// "<" followed by a letter is a real text; the placeholder's damaged forms are
// not, and an erased field gets the placeholder back, selected.
TEST_F(FindDialogTest, OnlyRealTextsArePrepared) {
  struct Case {
    const char* what;
    const char16_t* typed;
    unsigned backspaces;
    Texts16 prepared;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"'<' and a letter", u"<a", 0, {u"<a"}, u"<a"},
      {"the placeholder's damaged forms", u"< .", 0, {}, u"< ."},
      {"a text erased again", u"ab", 2, {u"a", u"ab", u"a"}, u"< ... >"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    StartWithPlaceholder();
    TapCentreOf(Edit());
    Pump();
    EXPECT_EQ(Text(Edit()), u"") << "a tap into the placeholder empties the field";
    Type(each.typed);
    for (unsigned i = 0; i < each.backspaces; ++i) {
      quorix::SyntheticKeyPress(VK_BACK);
      Pump();
    }
    EXPECT_EQ(Text(Edit()), each.shown);
    if (WideStringView(each.shown) == Placeholder) {
      EXPECT_EQ(Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(Placeholder.size())));
    }
    EXPECT_EQ(Received(Settled(), NotesWorker, WM_WORKER_PREPARE), each.prepared);
  }
}

// Backspace and the left arrow cannot break into the placeholder.
TEST_F(FindDialogTest, ThePlaceholderStaysWholeAndSelected) {
  for (UINT key : {UINT{VK_BACK}, UINT{VK_LEFT}}) {
    SCOPED_TRACE(key);
    StartWithPlaceholder();
    SendMessageW(Edit(), EM_SETSEL, 2, 2);
    quorix::SyntheticKeyPress(key);
    Pump();
    EXPECT_EQ(Text(Edit()), Placeholder);
    EXPECT_EQ(Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(Placeholder.size())));
  }
  EXPECT_EQ(Received(Settled(), NotesWorker, WM_WORKER_PREPARE), Texts16{});
}

// Find with the placeholder or an empty field only beeps: nothing is searched,
// nothing is remembered and the dialog stays as it was.
TEST_F(FindDialogTest, FindWithNothingTypedSearchesNothing) {
  const std::size_t remembered = GlobalFindOptions().history.Size();
  for (bool emptied : {false, true}) {
    SCOPED_TRACE(emptied ? "an empty field" : "the placeholder");
    StartWithPlaceholder();
    if (emptied) {
      TapCentreOf(Edit());
      Pump();
      ASSERT_EQ(Text(Edit()), u"");
    }
    TapCentreOf(Item(IDC_FIND_BUTTON));
    Pump();
    EXPECT_EQ(Caption(), String(FindCaptionString));
    EXPECT_TRUE(IsWindowEnabled(Item(IDC_FIND_TEXT)));
    const auto events = Settled();
    EXPECT_EQ(Received(events, NotesWorker, WM_WORKER_FIND), Texts16{});
    EXPECT_EQ(engine_test::Count(events, EventKind::Dialog), 0);
  }
  EXPECT_EQ(GlobalFindOptions().history.Size(), remembered);
}

// While a find runs, the search field, the scope and the menu bar are
// disabled; Stop changes nothing until the engine reports the end.
TEST_F(FindDialogTest, StopEndsTheFindOnlyWhenTheEngineReportsCompletion) {
  Search(u"ada", [&] { workers_->HoldRequests(ContactsWorker, true); });
  ASSERT_TRUE(log_->WaitFor(EventKind::Received, ContactsWorker, WM_WORKER_FIND));
  Pump();
  EXPECT_EQ(Caption(), String(StopCaptionString));
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FIND_TEXT)));
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FIND_SCOPE)));
  EXPECT_FALSE(IsWindowEnabled(SHFindMenuBar(main_)));

  TapCentreOf(Item(IDC_FIND_BUTTON));  // Stop
  Pump();
  Sleep(20);
  Pump();
  EXPECT_EQ(Caption(), String(StopCaptionString)) << "the caption changed before completion";
  EXPECT_FALSE(IsWindowEnabled(Item(IDC_FIND_TEXT)));

  workers_->HoldRequests(ContactsWorker, false);
  workers_->Release(ContactsWorker);
  WaitUntilIdle();
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_FIND_TEXT)));
  EXPECT_TRUE(IsWindowEnabled(Item(IDC_FIND_SCOPE)));
  EXPECT_TRUE(IsWindowEnabled(SHFindMenuBar(main_)));
  const FindResult* row = RowResult(Item(IDC_FIND_RESULTS), 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->description, String(NothingFoundString));
  const auto events = Settled();
  EXPECT_EQ(engine_test::Count(events, EventKind::Dialog, -1, WM_FIND_COMPLETE), 1);
}

// Up, down and the action key pressed while the dialog itself has the focus go
// to the results list.
TEST_F(FindDialogTest, ListKeysPressedInTheDialogMoveInTheResults) {
  HWND list = Item(IDC_FIND_RESULTS);
  Search(u"rows");
  WaitUntilIdle();
  for (int index = 0; index < 3; ++index) {
    auto result = std::make_unique<FindResult>();
    result->kind = ItemKind::Contact;
    result->description = u"Row " + Utf8ToWide(std::to_string(index));
    result->item = CEOID{0x100 + static_cast<CEOID>(index)};
    PostMessageW(dialog_, WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.release()));
  }
  PostMessageW(dialog_, WM_FIND_COMPLETE, 0, 0);
  Pump();
  ASSERT_EQ(ListView_GetItemCount(list), 3);

  // The dialog hands its focus on to a control at once, so the keys are given
  // to it the way the window manager delivers a key to the focus window.
  SetFocus(Item(IDC_FIND_BUTTON));
  SendMessageW(dialog_, WM_KEYDOWN, VK_DOWN, 0);
  Pump();
  EXPECT_EQ(GetFocus(), list);
  EXPECT_NE(ListView_GetItemState(list, 1, LVIS_SELECTED), 0u);
  SetFocus(Item(IDC_FIND_BUTTON));
  SendMessageW(dialog_, WM_KEYDOWN, VK_UP, 0);
  Pump();
  EXPECT_EQ(GetFocus(), list);
  EXPECT_NE(ListView_GetItemState(list, 0, LVIS_SELECTED), 0u);
}

// WM_FIND_SELECT_SCOPE shows the entry's name and hands its scope to the engine.
TEST_F(FindDialogTest, SelectingAScopeByMessageSetsTheLabelAndTheEngine) {
  SendMessageW(dialog_, WM_FIND_SELECT_SCOPE, 3, 0);
  EXPECT_EQ(Text(Item(IDC_FIND_SCOPE_LABEL)), String(ContactsScopeString));
  StartWithPlaceholder();
  TapCentreOf(Edit());
  Pump();
  Type(u"xy");
  auto events = Settled();
  // (Going back to the field may prepare the text it held before.)
  const Texts16 contacts = Received(events, ContactsWorker, WM_WORKER_PREPARE);
  ASSERT_GE(contacts.size(), 2u);
  EXPECT_EQ(Texts16(contacts.end() - 2, contacts.end()), (Texts16{u"x", u"xy"}));
  for (int worker : {NotesWorker, AppointmentsWorker, TasksWorker})
    EXPECT_EQ(Received(events, worker, WM_WORKER_PREPARE), Texts16{}) << worker;
  SendMessageW(dialog_, WM_FIND_SELECT_SCOPE, 0, 0);
}

// Each find is added to the history and stored; the drop-down list offers the
// history, most recent first.
TEST_F(FindDialogTest, EachFindIsRememberedAndOfferedInTheList) {
  for (const char16_t* text : {u"ada", u"ada", u"Bob", u"ada"}) {
    Search(text);
    WaitUntilIdle();
  }
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u""), u"ada");
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String1", u""), u"Bob");
  EXPECT_EQ(GlobalFindOptions().currentText, u"ada");

  StartWithPlaceholder();
  HWND field = Item(IDC_FIND_TEXT);
  const RECT rect = ScreenRect(field);
  quorix::SyntheticTap(POINT{rect.right - 3, rect.top + GetSystemMetrics(SM_CYVSCROLL) / 2});
  Pump();
  Texts16 offered;
  for (LRESULT index = 0; index < SendMessageW(field, CB_GETCOUNT, 0, 0); ++index) {
    WCHAR entry[256] = {};
    SendMessageW(field, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry));
    offered.emplace_back(entry);
  }
  EXPECT_GE(offered.size(), 2u);
  if (offered.size() >= 2) {
    EXPECT_EQ(offered[0], u"ada");
    EXPECT_EQ(offered[1], u"Bob");
  }
  SendMessageW(field, CB_SHOWDROPDOWN, FALSE, 0);
  Pump();
  EXPECT_EQ(Received(Settled(), NotesWorker, WM_WORKER_FIND), (Texts16{u"ada", u"ada", u"Bob", u"ada"}));
}

// The options dialog opens from the menu bar showing the stored options, and
// its done button stores what it shows; the workers then drop their levels.
TEST_F(FindDialogTest, TheOptionsDialogShowsAndStoresTheOptions) {
  registry_.DeleteSection(u"Options");
  GlobalFindOptions().AddText(u"only in memory");
  bool typeOneShown = false;
  bool caseShown = true;
  WithOptionsDialog([&](HWND options) {
    typeOneShown = IsDlgButtonChecked(options, IDC_OPTIONS_FIELDS_ONLY) == BST_CHECKED;
    caseShown = IsDlgButtonChecked(options, IDC_OPTIONS_MATCH_CASE) == BST_CHECKED;
    TapCentreOf(GetDlgItem(options, IDC_OPTIONS_NOTES_ONLY));
    TapCentreOf(GetDlgItem(options, IDC_OPTIONS_MATCH_CASE));
    TapDone();
  });
  EXPECT_TRUE(typeOneShown);
  EXPECT_FALSE(caseShown);
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 9), SearchTypeNotesOnly);
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchCase", 9), 1u);
  EXPECT_EQ(GlobalFindOptions().searchType, SearchTypeNotesOnly);
  EXPECT_EQ(GlobalFindOptions().searchCase, 1u);
  // Opening the dialog loaded the stored state: the unsaved text is gone.
  const Texts16& history = GlobalFindOptions().history.Texts();
  EXPECT_EQ(std::count(history.begin(), history.end(), u"only in memory"), 0);

  const auto events = Settled();
  for (int worker = 0; worker < WorkerCount; ++worker)
    EXPECT_EQ(engine_test::Count(events, EventKind::Reset, worker), 1) << worker;

  // Back to the defaults, the same way.
  WithOptionsDialog([&](HWND options) {
    TapCentreOf(GetDlgItem(options, IDC_OPTIONS_FIELDS_ONLY));
    TapCentreOf(GetDlgItem(options, IDC_OPTIONS_MATCH_CASE));
    TapDone();
  });
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchType", 9), SearchTypeFieldsOnly);
  EXPECT_EQ(registry_.ReadDword(u"Options", u"SearchCase", 9), 0u);
}

// Clear history empties the list; done removes the stored texts.
TEST_F(FindDialogTest, ClearingTheHistoryRemovesTheStoredTexts) {
  Search(u"ada");
  WaitUntilIdle();
  ASSERT_EQ(registry_.ReadString(u"Strings", u"String0", u""), u"ada");
  WithOptionsDialog([&](HWND options) {
    TapCentreOf(GetDlgItem(options, IDC_OPTIONS_CLEAR_HISTORY));
    TapDone();
  });
  EXPECT_TRUE(GlobalFindOptions().history.Empty());
  HKEY strings = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"software\\Halvern\\Quorix Find\\Strings", 0, 0, &strings),
            ERROR_SUCCESS);
  if (strings) RegCloseKey(strings);
}

// Closing the main window saves the options (a history changed only in memory
// is stored) and frees the hits the dialog had not handled yet. This test ends
// the program: it runs last.
// A new find empties the list: every row of the last one goes, and its hit
// with it, before the new find's rows come.
TEST_F(FindDialogTest, ANewFindFreesTheHitsOfTheLastOne) {
  HWND list = Item(IDC_FIND_RESULTS);
  int freed = 0;
  constexpr int posted = 5;
  Search(u"first", [&] { workers_->HoldRequests(ContactsWorker, true); });
  ASSERT_TRUE(log_->WaitFor(EventKind::Received, ContactsWorker, WM_WORKER_FIND));
  std::vector<const FindResult*> made;
  for (int index = 0; index < posted; ++index) {
    auto result = std::make_unique<FindResult>();
    result->kind = ItemKind::Note;
    result->description = Utf8ToWide("hit " + std::to_string(index));
    result->item = std::unique_ptr<NoteFileInfo>(std::make_unique<WatchedNote>(freed));
    made.push_back(result.get());
    ASSERT_TRUE(PostMessageW(dialog_, WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.release())));
  }
  workers_->HoldRequests(ContactsWorker, false);
  workers_->Release(ContactsWorker);
  WaitUntilIdle();
  ASSERT_EQ(ListView_GetItemCount(list), posted);
  for (int index = 0; index < posted; ++index) EXPECT_EQ(RowResult(list, index), made[static_cast<std::size_t>(index)]);
  EXPECT_EQ(freed, 0);

  Search(u"second", [&] { workers_->HoldRequests(ContactsWorker, true); });
  EXPECT_EQ(freed, posted);
  ASSERT_EQ(ListView_GetItemCount(list), 1);  // the searching row alone
  const FindResult* searching = RowResult(list, 0);
  ASSERT_NE(searching, nullptr);
  EXPECT_EQ(searching->kind, ItemKind::MessageRow);
  workers_->HoldRequests(ContactsWorker, false);
  workers_->Release(ContactsWorker);
  WaitUntilIdle();
  EXPECT_EQ(freed, posted);
  Settled();
}

TEST_F(FindDialogTest, ClosingSavesTheOptionsAndFreesHitsNotYetHandled) {
  GlobalFindOptions().AddText(u"kept at the end");
  int freed = 0;
  constexpr int posted = 3;
  for (int index = 0; index < posted; ++index) {
    auto result = std::make_unique<FindResult>();
    result->kind = ItemKind::Note;
    result->item = std::unique_ptr<NoteFileInfo>(std::make_unique<WatchedNote>(freed));
    ASSERT_TRUE(PostMessageW(dialog_, WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.release())));
  }
  SendMessageW(main_, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(dialog_));
  EXPECT_EQ(freed, posted);
  EXPECT_EQ(registry_.ReadString(u"Strings", u"String0", u""), u"kept at the end");
  // The loop's end is on its way.
  EXPECT_FALSE(quorix::PumpMessagesUntilIdle());
}

}  // namespace
