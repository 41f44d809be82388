// The item viewer with an item longer than the screen: a thin bar along the
// right edge shows where the page lies, and the page key moves both the text
// and the bar; Enter closes it. Driven from inside the viewer's own message loop by a timer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find/records/property_ids.h"
#include "find/records/record_store.h"
#include "platform/dialogs.h"
#include "platform/display.h"
#include "platform/windows.h"
#include "quorix_editor.h"
#include "temp_device.h"
#include "test_store.h"

namespace {

constexpr COLORREF DefaultLabelColour = 0x800000;

struct Page {
  std::vector<COLORREF> text;  // the pixels of a strip across the text
  COLORREF barTop = CLR_INVALID;
};

std::vector<Page> pages;
RECT viewRect{};

Page Look() {
  quorix::PumpMessagesUntilIdle();
  Page page;
  for (LONG y = viewRect.top + 20; y < viewRect.top + 60; ++y)
    for (LONG x = viewRect.left; x < viewRect.right - 8; ++x) page.text.push_back(quorix::ScreenPixel(x, y));
  page.barTop = quorix::ScreenPixel(viewRect.right - 1, viewRect.top + 1);
  return page;
}

void Step(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND viewer = FindWindowW(WC_DIALOG, nullptr);
  if (!viewer) return;
  GetWindowRect(GetWindow(viewer, GW_CHILD), &viewRect);
  pages.push_back(Look());
  quorix::SyntheticKeyPress(VK_NEXT);
  pages.push_back(Look());
  // Enter closes the viewer like its done button.
  quorix::SyntheticKeyPress(VK_RETURN);
}

TEST(ItemViewerScroll, ALongItemShowsWhereThePageLiesAndThePageKeyMovesIt) {
  quorix::testing::TempDevice device;
  quorix::UseHeadlessDisplay();
  records_test::TestDatabase contacts(ContactsDatabaseName);
  std::string notes;
  for (int line = 1; line <= 80; ++line) notes += "line " + std::to_string(line) + "\n";
  const CEOID record = contacts.Add(
      records_test::Values().Text(PropertyId::FileAs, u"Long notes").TextBlob(PropertyId::Notes, notes));

  SetTimer(nullptr, 0, 30, &Step);
  EXPECT_EQ(QuorixEditor_EditContact(nullptr, record, 1, 0, 0), 0);
  QuorixEditor_Destroy();

  ASSERT_EQ(pages.size(), 2u) << "the viewer did not open";
  EXPECT_EQ(pages[0].barTop, DefaultLabelColour) << "the first page: the bar starts at the top";
  EXPECT_NE(pages[1].barTop, DefaultLabelColour) << "the next page: the bar has moved down";
  EXPECT_NE(pages[0].text, pages[1].text) << "the text did not move";
  EXPECT_EQ(FindWindowW(WC_DIALOG, nullptr), nullptr);
}

}  // namespace
