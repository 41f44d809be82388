// The FindDialog's procedure and state (see find_dialog.h). One dialog exists
// per process; its state lives in an object owned by the dialog window.
#include "find/ui/find_dialog.h"

#include <memory>
#include <string>

#include "find/engine/unread_report.h"
#include "find/settings/find_options.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/resource_strings.h"
#include "find/ui/find_buttons.h"
#include "find/ui/find_dialog_layout.h"
#include "find/ui/find_dialog_messages.h"
#include "find/ui/history_list.h"
#include "find/ui/open_result.h"
#include "find/ui/placeholder.h"
#include "find/ui/result_drawing.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/message_box.h"
#include "platform/shell.h"

namespace {

// Texts read from the controls: at most 255 characters for the search text,
// 63 for a scope name.
constexpr int SearchTextSize = 256;
constexpr int ScopeNameSize = 64;

constexpr UINT TitleString = 63651;
constexpr UINT FindCaptionString = 63665;
constexpr UINT StopCaptionString = 63666;
constexpr UINT ResultsHeaderString = 63662;
constexpr UINT StartFailedString = 63663;
constexpr UINT SearchingString = 63664;
constexpr UINT NothingFoundString = 63667;

constexpr LONG DialogFontLowResolutionHeight = 14;

struct ScopeEntry {
  UINT nameId;
  SearchScope scope;
};
// The order of the entries is the order of the combo box, so it has to match the indices that
// WM_FIND_SELECT_SCOPE carries: index 2 is string 63655, SearchScopeAppointments. The first entry
// is also the one preselected when the dialog opens.
constexpr ScopeEntry ScopeEntries[] = {{63652, SearchScopeAll},
                                       {63653, SearchScopeNotes},
                                       {63655, SearchScopeAppointments},
                                       {63657, SearchScopeContacts},
                                       {63659, SearchScopeTasks}};

// `size` counts the terminating zero, so a size of 64 yields at most 63 characters. The buffer is
// cut to the length GetWindowTextW reports; an empty control and a failed read both give an empty
// string.
WideString ControlText(HWND control, int size) {
  WideString text(static_cast<std::size_t>(size), u'\0');
  int length = GetWindowTextW(control, text.data(), size);
  text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return text;
}

void Show(HWND control, bool visible) { ShowWindow(control, visible ? SW_SHOW : SW_HIDE); }

// The replaced window procedures: one dialog per process, so one of each.
WNDPROC previousEditProcedure = nullptr;
WNDPROC previousListProcedure = nullptr;
// True while a tap into the placeholder empties the field.
bool emptyingPlaceholder = false;

// Selecting the whole text makes the next typed character replace the placeholder instead of
// landing inside it. The view covers a string literal, so its data() ends in the zero
// SetWindowTextW needs.
void WritePlaceholder(HWND edit) {
  SetWindowTextW(edit, Placeholder.data());
  SendMessageW(edit, EM_SETSEL, 0, -1);
}

// Keeps the placeholder whole: it cannot be shortened with backspace or
// entered with the left arrow, and tapping into it empties the field.
// The text is read only for the three messages that care: reading it sends
// WM_GETTEXT through this very procedure.
LRESULT EditFieldProcedure(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // In WM_CHAR the value 8 is the backspace character. The left arrow is caught on release, when
  // the edit field has already moved the caret, so rewriting and reselecting the text undoes that
  // move.
  const bool keepsPlaceholder = (message == WM_CHAR && wParam == 8) || (message == WM_KEYUP && wParam == VK_LEFT);
  if ((keepsPlaceholder || message == WM_LBUTTONUP) && ControlText(edit, SearchTextSize) == Placeholder) {
    if (keepsPlaceholder) {
      WritePlaceholder(edit);
      return 0;
    }
    // Emptying the field tells the dialog of an edit; that empty text is the
    // tap's own and must not bring the placeholder straight back.
    emptyingPlaceholder = true;
    SetWindowTextW(edit, u"");
    emptyingPlaceholder = false;
  }
  return CallWindowProcW(previousEditProcedure, edit, message, wParam, lParam);
}

// The single column cannot be resized: the header's begin-track and
// divider double-click notifications are refused.
LRESULT ResultsListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // The header control notifies its parent, which is the list and not the dialog, so these codes
  // have to be caught in the list's own procedure. Returning 1 stops the drag before it starts and
  // keeps the double-click from resizing the column.
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && (header->code == HDN_BEGINTRACKW || header->code == HDN_DIVIDERDBLCLICKW)) return 1;
  }
  return CallWindowProcW(previousListProcedure, list, message, wParam, lParam);
}

// Created in WM_INITDIALOG, reached through the window's user data and deleted in WM_NCDESTROY.
// StartFind enters the searching state and only OnComplete leaves it; in between, OnResult and
// OnUnread collect what the engine reports. The engine is borrowed and never freed here.
class FindDialog {
 public:
  FindDialog(HWND dialog, SearchCoordinator* engine) : dialog_(dialog), engine_(engine) {}
  FindDialog(const FindDialog&) = delete;
  FindDialog& operator=(const FindDialog&) = delete;

  void OnInitDialog();
  void OnDestroy();
  void OnCommand(int id, WORD code);
  void OnSelectScope(WPARAM index);
  void OnStartFailed();
  void OnComplete();
  void OnResult(FindResult* result);
  void OnUnread(WPARAM wParam, LPARAM lParam) { unread_.Add(wParam, lParam); }
  bool OnKeyDown(WPARAM key, LPARAM lParam);
  bool OnNotify(NMHDR* header);

 private:
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  void SetCaption(UINT id) { SetWindowTextW(Item(IDC_FIND_BUTTON), LoadResourceString(id)); }
  void EnableInput(bool enable);
  void OnSearchTextCommand(WORD code);
  void OnScopeCommand(WORD code);
  void OnFindButton();
  void StartFind();

  HWND dialog_;
  SearchCoordinator* engine_;
  // The edit field inside the search text combo box. It stays null when the combo box has no child
  // window, so its users test it first.
  HWND edit_ = nullptr;
  HWND list_ = nullptr;
  HFONT font_ = nullptr;
  bool searching_ = false;
  // True until the first hit of a find arrives. OnResult uses it to remove the message row once,
  // and OnComplete to tell that there were no hits.
  bool showingMessageRow_ = true;
  // The index at which the next row goes in. The "searching" row is not counted, so the first hit
  // still gets index 0.
  int rowCount_ = 0;
  UnreadReport unread_;  // what the find under way could not read
  HCURSOR savedCursor_ = nullptr;
};

void FindDialog::OnInitDialog() {
  engine_->Start(dialog_, [](UINT id) { return WideString(LoadResourceString(id)); });
  SetCaption(FindCaptionString);
  // Enter in the search field presses Find: on a desktop keyboard it stands in
  // for the handheld's action key. (The results list takes Enter itself.)
  SendMessageW(dialog_, DM_SETDEFID, IDC_FIND_BUTTON, 0);

  // The edit field is a child window of the combo box and receives the keys and taps itself, so
  // the replacement procedure has to be installed there and not on the combo box.
  edit_ = GetWindow(Item(IDC_FIND_TEXT), GW_CHILD);
  if (edit_)
    previousEditProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongW(edit_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditFieldProcedure)));
  list_ = Item(IDC_FIND_RESULTS);
  previousListProcedure = reinterpret_cast<WNDPROC>(
      SetWindowLongW(list_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ResultsListProcedure)));

  const auto bold = reinterpret_cast<WPARAM>(Drawing().boldFont);
  for (HWND control : {Item(IDC_FIND_TEXT_CAPTION), Item(IDC_FIND_SCOPE_CAPTION), list_})
    SendMessageW(control, WM_SETFONT, bold, FALSE);

  HWND scope = Item(IDC_FIND_SCOPE);
  for (const ScopeEntry& entry : ScopeEntries) {
    // The scope is stored as item data at the index the combo box returns, so later code reads the
    // scope from the entry itself and need not convert an index.
    auto index = SendMessageW(scope, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadResourceString(entry.nameId)));
    SendMessageW(scope, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(entry.scope));
  }
  SendMessageW(scope, CB_SETCURSEL, 0, 0);
  SetWindowTextW(Item(IDC_FIND_SCOPE_LABEL), LoadResourceString(ScopeEntries[0].nameId));
  // While a selector is not in use, its label and drop button stand in for the combo box. A click
  // on either swaps them in OnCommand, and losing the focus swaps them back.
  Show(Item(IDC_FIND_SCOPE_LABEL), true);
  Show(Item(IDC_FIND_SCOPE_DROP), true);
  Show(scope, false);

  RECT client{};
  GetClientRect(list_, &client);
  LVCOLUMNW column{LVCF_FMT | LVCF_WIDTH | LVCF_TEXT, LVCFMT_LEFT, client.right - client.left,
                   const_cast<LPWSTR>(LoadResourceString(ResultsHeaderString)), 0, 0, 0, 0};
  ListView_InsertColumn(list_, 0, &column);
  ListView_SetImageList(list_, Drawing().itemIcons, LVSIL_SMALL);
  // With one-click activation a single tap on a row sends LVN_ITEMACTIVATE, which OnNotify turns
  // into opening the hit.
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);

  const WideString& current = GlobalFindOptions().currentText;
  LPCWSTR first = current.empty() ? Placeholder.data() : current.c_str();
  SetWindowTextW(Item(IDC_FIND_TEXT_LABEL), first);
  SetWindowTextW(Item(IDC_FIND_TEXT), first);

  // This font belongs to the dialog and is deleted in OnDestroy. The bold font set above comes
  // from the shared drawing resources and must not be deleted here.
  font_ = CreateTahomaFont(FW_NORMAL, Dpi().FontHeight(DialogFontLowResolutionHeight));
  for (int id : {IDC_FIND_TEXT, IDC_FIND_SCOPE, IDC_FIND_TEXT_LABEL, IDC_FIND_SCOPE_LABEL})
    SendMessageW(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);

  RECT screen{};
  GetClientRect(dialog_, &screen);
  // Size messages sent before WM_INITDIALOG find no object and are ignored, so the first layout
  // has to be made explicitly.
  LayOutFindDialog(dialog_, screen.right, screen.bottom);
  SetFocus(Item(IDC_FIND_TEXT));
}

// WM_DESTROY arrives while the child windows still exist, so the edit field and the list can get
// their own procedures back and the rows can still be cleared. The saved procedures are reset only
// after both have been restored.
void FindDialog::OnDestroy() {
  if (edit_ && previousEditProcedure)
    SetWindowLongW(edit_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousEditProcedure));
  if (list_ && previousListProcedure)
    SetWindowLongW(list_, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(previousListProcedure));
  previousEditProcedure = previousListProcedure = nullptr;
  if (font_) DeleteObject(font_);
  font_ = nullptr;
  if (list_) ClearResults(list_);
  // Hits posted but not yet handled are the dialog's too.
  FreeQueuedFindResults(dialog_);
}

// Locks the inputs for the length of a find: StartFind disables them and OnComplete enables them
// again. The Find button is left out because it serves as Stop meanwhile. The menu bar is looked
// up through the dialog's parent.
void FindDialog::EnableInput(bool enable) {
  EnableWindow(Item(IDC_FIND_TEXT), enable);
  EnableWindow(Item(IDC_FIND_SCOPE), enable);
  if (HWND menuBar = SHFindMenuBar(GetParent(dialog_))) EnableWindow(menuBar, enable);
}

void FindDialog::OnSearchTextCommand(WORD code) {
  HWND text = Item(IDC_FIND_TEXT);
  switch (code) {
    case CBN_KILLFOCUS:
      // The text must be copied before the combo box is hidden: the label is what the user sees
      // from here on, and it is the source from which the field is refilled when it opens again.
      SetWindowTextW(Item(IDC_FIND_TEXT_LABEL), ControlText(text, SearchTextSize).c_str());
      Show(Item(IDC_FIND_TEXT_LABEL), true);
      Show(text, false);
      Show(Item(IDC_FIND_TEXT_DROP), true);
      break;
    case CBN_DROPDOWN: {
      // The label is read before the list is filled, because emptying a combo box also clears its
      // edit field. The text is then written back and selected.
      WideString label = ControlText(Item(IDC_FIND_TEXT_LABEL), SearchTextSize);
      FillHistoryList(text, GlobalFindOptions().history);
      if (edit_) {
        SetWindowTextW(edit_, label.empty() ? Placeholder.data() : label.c_str());
        SendMessageW(edit_, EM_SETSEL, 0, -1);
      }
      break;
    }
    case CBN_EDITCHANGE: {
      WideString typed = ControlText(text, SearchTextSize);
      if (typed.empty()) {
        if (emptyingPlaceholder) break;
        // An emptied field gets the placeholder back. Should this raise another change
        // notification, the text is then the placeholder and the IsPlaceholder test below ends it.
        SetWindowTextW(text, Placeholder.data());
        if (edit_) SendMessageW(edit_, EM_SETSEL, 0, -1);
      } else if (!IsPlaceholder(typed)) {
        // Only real text reaches the engine early. A remainder such as "< .." is a prefix of the
        // placeholder and is passed over.
        engine_->Prepare(typed.c_str());
      }
      break;
    }
    default: break;
  }
}

// Four notifications refresh the label, two of them also put the label back in place of the combo
// box, and only a changed selection gives the engine a new scope.
void FindDialog::OnScopeCommand(WORD code) {
  if (code != CBN_SELCHANGE && code != CBN_KILLFOCUS && code != CBN_CLOSEUP && code != CBN_SELENDOK) return;
  HWND scope = Item(IDC_FIND_SCOPE);
  SetWindowTextW(Item(IDC_FIND_SCOPE_LABEL), ControlText(scope, ScopeNameSize).c_str());
  if (code == CBN_KILLFOCUS || code == CBN_CLOSEUP) {
    Show(Item(IDC_FIND_SCOPE_LABEL), true);
    Show(scope, false);
    Show(Item(IDC_FIND_SCOPE_DROP), true);
  }
  if (code == CBN_SELCHANGE) {
    auto selected = SendMessageW(scope, CB_GETCURSEL, 0, 0);
    engine_->SetScope(static_cast<SearchScope>(SendMessageW(scope, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0)));
  }
}

void FindDialog::StartFind() {
  WideString text = ControlText(Item(IDC_FIND_TEXT), SearchTextSize);
  // Without a text to look for, the dialog beeps and stays idle, with the earlier results still in
  // the list.
  if (text.empty() || text == Placeholder) {
    MessageBeep(MB_ICONASTERISK);
    return;
  }
  searching_ = true;
  showingMessageRow_ = true;
  ClearAndDeleteRows(list_);
  rowCount_ = 0;
  // Starts a fresh report, so that OnComplete does not repeat what an earlier find could not read.
  unread_ = UnreadReport();
  EnableInput(false);
  InsertMessageRow(list_, 0, SearchingString);
  // SetCursor returns the cursor it replaces; OnComplete puts that one back.
  savedCursor_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  engine_->Find(text.c_str());
  SetCaption(StopCaptionString);
  GlobalFindOptions().AddText(text);
  SaveGlobalFindOptions();
}

// Stopping only asks the engine to end. The caption, the inputs and searching_ change back when
// WM_FIND_COMPLETE arrives, so until then another press calls Stop again and cannot start a second
// find.
void FindDialog::OnFindButton() {
  if (searching_)
    engine_->Stop();
  else
    StartFind();
}

void FindDialog::OnCommand(int id, WORD code) {
  switch (id) {
    case IDC_FIND_TEXT: OnSearchTextCommand(code); break;
    case IDC_FIND_SCOPE: OnScopeCommand(code); break;
    case IDC_FIND_BUTTON: OnFindButton(); break;
    case IDC_FIND_TEXT_LABEL:
    case IDC_FIND_TEXT_DROP:
      if (code != BN_CLICKED) break;
      Show(Item(IDC_FIND_TEXT), true);
      Show(Item(IDC_FIND_TEXT_LABEL), false);
      Show(Item(IDC_FIND_TEXT_DROP), false);
      // Posted rather than sent, so the list drops down only after this handler has filled the
      // field and given it the focus. Dropping down then raises CBN_DROPDOWN, which loads the
      // history.
      PostMessageW(Item(IDC_FIND_TEXT), CB_SHOWDROPDOWN, TRUE, 0);
      SetWindowTextW(Item(IDC_FIND_TEXT), ControlText(Item(IDC_FIND_TEXT_LABEL), SearchTextSize).c_str());
      SetFocus(Item(IDC_FIND_TEXT));
      break;
    case IDC_FIND_SCOPE_LABEL:
    case IDC_FIND_SCOPE_DROP:
      if (code != BN_CLICKED) break;
      Show(Item(IDC_FIND_SCOPE), true);
      Show(Item(IDC_FIND_SCOPE_LABEL), false);
      Show(Item(IDC_FIND_SCOPE_DROP), false);
      PostMessageW(Item(IDC_FIND_SCOPE), CB_SHOWDROPDOWN, TRUE, 0);
      SetFocus(Item(IDC_FIND_SCOPE));
      break;
    default: break;
  }
}

// CB_SETCURSEL sends no CBN_SELCHANGE when a program calls it, so the label and the engine's scope
// are updated here by hand. The index must be that of an existing entry, 0 to 4.
void FindDialog::OnSelectScope(WPARAM index) {
  HWND scope = Item(IDC_FIND_SCOPE);
  SendMessageW(scope, CB_SETCURSEL, index, 0);
  SetWindowTextW(Item(IDC_FIND_SCOPE_LABEL), ControlText(scope, ScopeNameSize).c_str());
  engine_->SetScope(static_cast<SearchScope>(SendMessageW(scope, CB_GETITEMDATA, index, 0)));
}

void FindDialog::OnStartFailed() {
  ResourceMessageBox(dialog_, StartFailedString, TitleString, MB_OK);
  EndDialog(dialog_, 0);
}

void FindDialog::OnComplete() {
  SetCursor(savedCursor_);
  searching_ = false;
  SetCaption(FindCaptionString);
  EnableInput(true);
  // What could not be read is said after the hits; a store that could not be
  // opened at all is no "nothing found".
  const UnreadReport::Notice unread = unread_.Tell();
  // No hit has replaced the "searching" row, so it is removed here. With two unread lines,
  // "nothing found" takes row 0 and the lines rows 1 and 2; if a store could not be opened, the
  // lines start at row 0.
  if (showingMessageRow_) {
    ClearAndDeleteRows(list_);
    rowCount_ = 0;
    if (!unread.storeUnreadable) InsertMessageRow(list_, rowCount_++, NothingFoundString);
    for (const std::string& line : unread.lines) InsertMessageRow(list_, rowCount_++, Utf8ToWide(line));
  } else {
    // The lines continue behind the hits: after three hits in rows 0 to 2, the first line becomes
    // row 3.
    for (const std::string& line : unread.lines) InsertMessageRow(list_, rowCount_++, Utf8ToWide(line));
    // The rows may now need the scroll bar, which the column must leave free
    // for the dates at the rows' right ends.
    RECT list{};
    GetWindowRect(list_, &list);
    FitResultsColumn(list_, list.right - list.left);
    SetFocus(list_);
    SelectResultRow(list_, 0);
  }
}

void FindDialog::OnResult(FindResult* result) {
  // The message hands over ownership of the result. Holding it in a unique_ptr at once frees it on
  // every path on which no row takes it.
  std::unique_ptr<FindResult> owned(result);
  if (showingMessageRow_) {
    showingMessageRow_ = false;
    ClearAndDeleteRows(list_);
  }
  // The count grows only when the row was really inserted, so after a failure the next hit uses
  // the same index and the rows stay without gaps.
  if (owned && InsertResultRow(list_, rowCount_, std::move(owned))) ++rowCount_;
}

// Lets the arrow and action keys work the results list even when the focus is elsewhere. The key
// is posted to the list after the focus has moved there; true tells the dialog procedure that the
// key is dealt with.
bool FindDialog::OnKeyDown(WPARAM key, LPARAM lParam) {
  if (key != VK_UP && key != VK_DOWN && key != VK_ACTION) return false;
  if (!list_) return false;
  if (GetFocus() != list_) SetFocus(list_);
  PostMessageW(list_, WM_KEYDOWN, key, lParam);
  return true;
}

// Every notification is taken as the results list's: the list passes its
// header's notifications on with the header as their sender.
bool FindDialog::OnNotify(NMHDR* header) {
  if (!list_ || !header) return false;
  header->hwndFrom = list_;
  if (header->code == LVN_ITEMACTIVATE) {
    // The editor opens over the main window; the notification then gets the
    // default handling.
    OpenActivatedResult(list_, reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem, GetParent(dialog_));
    return false;
  }
  if (header->code != NM_CUSTOMDRAW) return false;
  const LRESULT answer = AnswerResultsCustomDraw(list_, *reinterpret_cast<const NMLVCUSTOMDRAW*>(header));
  // A dialog procedure's return value only says whether the message was handled; the answer itself
  // travels in DWL_MSGRESULT. The list thus gets CDRF_NOTIFYITEMDRAW at the pre-paint stage, then
  // CDRF_SKIPDEFAULT for each row drawn.
  SetWindowLongW(dialog_, DWL_MSGRESULT, answer);
  return true;
}

// Null before WM_INITDIALOG has stored the object and again after WM_NCDESTROY has cleared it; the
// dialog procedure leaves such messages to the default handling.
FindDialog* Self(HWND dialog) { return reinterpret_cast<FindDialog*>(GetWindowLongW(dialog, GWL_USERDATA)); }

INT_PTR FindDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = new FindDialog(dialog, reinterpret_cast<SearchCoordinator*>(lParam));
    // Stored before OnInitDialog runs, because setting up the controls can send notifications back
    // into this procedure, which need the object.
    SetWindowLongW(dialog, GWL_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->OnInitDialog();
    // FALSE keeps the dialog manager from moving the focus that OnInitDialog has just set.
    return FALSE;
  }
  FindDialog* self = Self(dialog);
  if (!self) return FALSE;
  switch (message) {
    case WM_DESTROY:
      self->OnDestroy();
      return TRUE;
    // The last message a window receives, so the object can go. The pointer is cleared first so
    // that nothing can reach the deleted object through the window.
    case WM_NCDESTROY:
      SetWindowLongW(dialog, GWL_USERDATA, 0);
      delete self;
      return FALSE;
    case WM_SIZE:
      LayOutFindDialog(dialog, LOWORD(lParam), HIWORD(lParam));
      return FALSE;
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      LayOutFindDialog(dialog, position->cx, position->cy);
      return FALSE;
    }
    case WM_DRAWITEM:
      DrawFindDialogButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_KEYDOWN:
      return self->OnKeyDown(wParam, lParam) ? TRUE : FALSE;
    case WM_NOTIFY:
      return self->OnNotify(reinterpret_cast<NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
      self->OnCommand(LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    case WM_FIND_SELECT_SCOPE:
      self->OnSelectScope(wParam);
      return TRUE;
    case WM_FIND_START_FAILED:
      self->OnStartFailed();
      return TRUE;
    case WM_FIND_COMPLETE:
      self->OnComplete();
      return TRUE;
    case WM_FIND_RESULT:
      self->OnResult(reinterpret_cast<FindResult*>(lParam));
      return TRUE;
    case WM_FIND_UNREAD:
      self->OnUnread(wParam, lParam);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void FreeQueuedFindResults(HWND window) {
  MSG msg{};
  // The filter admits WM_FIND_RESULT alone, so other messages stay queued. PM_REMOVE takes each
  // message off the queue, so its result is deleted only once.
  while (PeekMessageW(&msg, window, WM_FIND_RESULT, WM_FIND_RESULT, PM_REMOVE)) {
    // A pending quit passes every filter: it goes back for the message loop.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Going on would fetch the reposted quit again and again without end. Hits still queued
      // behind it wait for a later call.
      return;
    }
    delete reinterpret_cast<FindResult*>(msg.lParam);
  }
}

HWND CreateFindDialog(HINSTANCE resources, HWND owner, SearchCoordinator* engine) {
  // OnInitDialog uses the engine without testing it, so a missing one is refused before any window
  // exists.
  if (!engine) return nullptr;
  return CreateDialogParamW(resources, MAKEINTRESOURCEW(FindDialogTemplate), owner, &FindDialogProcedure,
                            reinterpret_cast<LPARAM>(engine));
}
