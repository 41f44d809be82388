// Creating and destroying windows: the messages in the platform's order, the
// default place of a top-level window, and handles that die with their window.
#include "headless_test_support.h"
#include "platform/screen.h"

namespace quorix::testing {
namespace {

using CreationTest = HeadlessTest;

// Only picks the listed messages from the log in the order they arrived, so others may come
// between them. A message added to the expected order must be added to that list as well.
TEST_F(CreationTest, VisibleTopLevelWindowGetsItsMessagesInOrder) {
  HWND window = TopLevel();
  ASSERT_TRUE(IsWindow(window));
  // Size and move are reported before the window is shown, and activation comes before focus.
  std::vector<std::pair<HWND, UINT>> expected = {
      {window, WM_NCCREATE},         {window, WM_NCCALCSIZE},        {window, WM_CREATE},
      {window, WM_SIZE},             {window, WM_MOVE},              {window, WM_SHOWWINDOW},
      {window, WM_WINDOWPOSCHANGING}, {window, WM_WINDOWPOSCHANGED}, {window, WM_ACTIVATE},
      {window, WM_SETFOCUS}};
  EXPECT_EQ(MessageLog::Instance().Only({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                                         WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE, WM_SETFOCUS}),
            expected);
  EXPECT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(GetFocus(), window);
  EXPECT_EQ(GetForegroundWindow(), window);
}

// The size arguments are left to the helper; the resulting rectangle must equal the work area,
// which starts below the top of the screen and reaches its bottom.
TEST_F(CreationTest, DefaultPlaceOfATopLevelWindowIsTheWorkArea) {
  HWND window = TopLevel();
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  RECT work = WorkArea();
  EXPECT_TRUE(EqualRect(&rect, &work));
  EXPECT_EQ(work.top, ScaleToScreen(26));
  EXPECT_EQ(work.bottom, DeviceScreenMetrics().height);
  RECT client;
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so right and bottom are its width and height. They equal
  // those of the work area, so no frame is taken off.
  EXPECT_EQ(client.right, work.right - work.left);
  EXPECT_EQ(client.bottom, work.bottom - work.top);
}

TEST_F(CreationTest, CreateMessageCarriesTheCreationParameters) {
  int marker = 7;
  HWND parent = TopLevel();
  // Drops the parent's own creation messages, which would otherwise be counted with the child's
  // below.
  MessageLog::Instance().Clear();
  // For a child window the menu argument carries the control identifier, here 12.
  HWND child = CreateWindowExW(0, kRecordingClass, u"child", WS_CHILD, 5, 6, 30, 40, parent,
                               reinterpret_cast<HMENU>(UINT_PTR{12}), nullptr, &marker);
  ASSERT_TRUE(child);
  std::vector<LoggedMessage> creates = MessageLog::Instance().Of(WM_CREATE);
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(GetDlgCtrlID(child), 12);
  EXPECT_EQ(GetDlgItem(parent, 12), child);
  EXPECT_EQ(GetParent(child), parent);
  RECT rect;
  GetWindowRect(child, &rect);
  RECT parentRect;
  GetWindowRect(parent, &parentRect);
  // GetWindowRect answers in screen coordinates, while the child was placed relative to its
  // parent, so the parent's corner is added.
  EXPECT_EQ(rect.left, parentRect.left + 5);
  EXPECT_EQ(rect.top, parentRect.top + 6);
  EXPECT_EQ(rect.right - rect.left, 30);
  // Without WS_VISIBLE the child stays hidden, yet it still gets its WM_SIZE during creation.
  EXPECT_FALSE(IsWindowVisible(child));
  std::vector<LoggedMessage> sizes = MessageLog::Instance().Of(WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  // The width is in the low word and the height in the high word: 30 + 40 * 65536 = 2621470.
  EXPECT_EQ(sizes[0].lParam, static_cast<LPARAM>(MAKELONG(30, 40)));
}

// Logs before it decides, so the refused WM_CREATE is recorded too. Everything else goes to
// DefWindowProcW, because WM_NCCREATE must succeed for creation to get as far as WM_CREATE.
LRESULT RefuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MessageLog::Instance().Add(LoggedMessage{window, message, wParam, lParam});
  if (message == WM_CREATE) return -1;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(CreationTest, RefusedCreationDestroysTheWindowAndReturnsNull) {
  WNDCLASSW refusing{};
  refusing.lpfnWndProc = &RefuseCreation;
  refusing.lpszClassName = u"Refusing";
  RegisterClassW(&refusing);
  // The class was registered as "Refusing"; the lookup ignores case.
  HWND window = CreateWindowExW(0, u"refusing", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(window, nullptr);
  auto seen = MessageLog::Instance().Only({WM_CREATE, WM_DESTROY, WM_NCDESTROY});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].second, static_cast<UINT>(WM_DESTROY));
  EXPECT_EQ(seen[2].second, static_cast<UINT>(WM_NCDESTROY));
  // CreateWindowExW returned null, so the log is the only source of the handle the window had
  // while it existed.
  EXPECT_FALSE(IsWindow(seen[0].first));
}

// The last error is read directly after each failing call, before another call can replace it.
TEST_F(CreationTest, UnknownClassOrMissingParentFails) {
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  // A child window needs a parent, so WS_CHILD with a null parent is refused even though the class
  // exists.
  EXPECT_EQ(CreateWindowExW(0, kRecordingClass, u"", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  WNDCLASSW again{};
  again.lpfnWndProc = &RecordingProc;
  again.lpszClassName = u"RECORDINGWINDOW";  // names are case-insensitive
  EXPECT_EQ(RegisterClassW(&again), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

// WM_DESTROY visits a parent before its children, when the whole tree still exists. WM_NCDESTROY
// visits the children first, so the top window is the last to go. Siblings are taken in creation
// order in both passes.
TEST_F(CreationTest, DestructionGoesDownWithDestroyAndUpWithNcDestroy) {
  HWND top = TopLevel();
  HWND first = Child(top, 1, RECT{0, 0, 50, 50});
  HWND grandchild = Child(first, 3, RECT{0, 0, 10, 10});
  HWND second = Child(top, 2, RECT{60, 0, 100, 50});
  MessageLog::Instance().Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY},          {first, WM_DESTROY},    {grandchild, WM_DESTROY}, {second, WM_DESTROY},
      {grandchild, WM_NCDESTROY}, {first, WM_NCDESTROY}, {second, WM_NCDESTROY},   {top, WM_NCDESTROY}};
  EXPECT_EQ(MessageLog::Instance().Only({WM_DESTROY, WM_NCDESTROY}), expected);
  for (HWND gone : {top, first, grandchild, second}) EXPECT_FALSE(IsWindow(gone));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // The handle is stale by now, so a second destruction must fail with an error and not send
  // messages again.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// For a popup the parent argument names its owner. The owned window is no child, but it still goes
// first when the owner is destroyed.
TEST_F(CreationTest, OwnedWindowsAreDestroyedBeforeTheirOwner) {
  HWND owner = TopLevel(u"Owner");
  HWND owned = CreateWindowExW(0, kRecordingClass, u"Owned", WS_POPUP | WS_VISIBLE, 0, 30, 100, 100, owner, nullptr,
                               nullptr, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  MessageLog::Instance().Clear();
  DestroyWindow(owner);
  auto destroys = MessageLog::Instance().Only({WM_DESTROY});
  ASSERT_EQ(destroys.size(), 2u);
  EXPECT_EQ(destroys[0].first, owned);
  EXPECT_EQ(destroys[1].first, owner);
}

// A new child is placed behind its earlier siblings: GW_CHILD gives the first one created,
// GW_HWNDNEXT steps towards the newest, and null ends the chain.
TEST_F(CreationTest, ChildrenKeepTheirCreationOrderFromFrontToBack) {
  HWND top = TopLevel();
  HWND a = Child(top, 1, RECT{0, 0, 10, 10});
  HWND b = Child(top, 2, RECT{0, 0, 10, 10});
  HWND c = Child(top, 3, RECT{0, 0, 10, 10});
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
  EXPECT_TRUE(IsChild(top, c));
  EXPECT_FALSE(IsChild(a, b));
}

}  // namespace
}  // namespace quorix::testing
