// The results list's rows as the find dialog draws them on the headless screen
// (240 x 320 and, through CTest, 480 x 640): hits posted to the real dialog show
// their icon, texts and separator at their places on a white or, when selected,
// light grey background; the searching and nothing-found rows show only their
// text; a new find frees the rows' results; the column leaves the scroll bar
// free. What a row should show is rendered on its own into a memory bitmap (the
// texts in the bold font, shortened to their boxes, the icon from image list A)
// at the places the row layout gives, and compared pixel by pixel with the
// screen. Text shortening is checked on its own with a fixed-width measure.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "find/engine/engine_messages.h"
#include "find/shell/dpi_metrics.h"
#include "find/shell/drawing_resources.h"
#include "find/shell/find_app.h"
#include "find/shell/main_window.h"
#include "find/shell/resource_strings.h"
#include "find/ui/find_dialog.h"
#include "find/ui/result_drawing.h"
#include "find/ui/results_list.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/image_list.h"
#include "platform/windows.h"
#include "running_find_app.h"

using quorix::testing::RunningFindApp;

namespace {

constexpr UINT SearchingString = 63664;
constexpr UINT NothingFoundString = 63667;

// ---- shortening ----------------------------------------------------------------

// Every character 10 pixels wide, "..." 30.
LONG TenPerCharacter(WideStringView text) { return static_cast<LONG>(text.size()) * 10; }

TEST(ShortenResultText, KeepsWhatFitsAndCutsTheRestBeforeThreeDots) {
  struct Case {
    const char16_t* text;
    LONG width;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"Dentist", 70, u"Dentist"},       // exactly as wide as the box
      {u"Dentist", 200, u"Dentist"},
      {u"", 0, u""},
      {u"Dentist", 69, u"Den..."},        // 30 + 30 fits, 40 + 30 does not
      {u"Dentist", 60, u"Den..."},
      {u"Dentist", 59, u"De..."},
      {u"Dentist", 35, u"D..."},          // never fewer than one character
      {u"Dentist", 0, u"D..."},
      {u"W", 5, u"W..."},                 // a lone character that does not fit
  };
  for (const Case& each : cases)
    EXPECT_EQ(ShortenResultText(each.text, each.width, &TenPerCharacter), WideString(each.shown))
        << WideToUtf8(each.text) << " in " << each.width;

  // Characters of different widths ('W' 20, 'i' 5, '.' 10): the longest prefix
  // that fits is kept, wherever it ends.
  const auto varied = [](WideStringView text) {
    LONG width = 0;
    for (char16_t c : text) width += c == u'W' ? 20 : c == u'i' ? 5 : 10;
    return width;
  };
  const Case variedCases[] = {
      {u"WWiiWWii", 60, u"W..."},  // "WW" is 40, with the dots 70
      {u"WWiiWWii", 85, u"WWii..."},
      {u"WWiiWWii", 99, u"WWii..."},  // "WWiiW" is 70, with the dots 100
      {u"WWiiWWii", 100, u"WWiiWWii"},
      {u"WWiiWWiiWW", 100, u"WWiiW..."},
      {u"WWiiWWiiWW", 125, u"WWiiWWi..."},
  };
  for (const Case& each : variedCases)
    EXPECT_EQ(ShortenResultText(each.text, each.width, varied), WideString(each.shown))
        << WideToUtf8(each.text) << " in " << each.width;
}

// ---- the screen ----------------------------------------------------------------

struct Bitmap {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  Bitmap(int width, int height) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    previous = SelectObject(dc, bitmap);
  }
  ~Bitmap() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

// A text of a row and the box it belongs in, in the list's client coordinates.
struct PlacedText {
  WideString text;
  RECT box;
  UINT format;
};

// The note of a note hit, telling when it is deleted.
class WatchedNote : public NoteFileInfo {
 public:
  explicit WatchedNote(bool& deleted) : deleted_(deleted) {}
  ~WatchedNote() override { deleted_ = true; }

 private:
  bool& deleted_;
};

struct RowCase {
  ItemKind kind;
  const char16_t* description;
  const char16_t* label;
  const char16_t* detail;
};

// One find tool per process: the program starts once, as on the device, and
// every test leaves its dialog idle.
class ResultsDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunningFindApp::MakeDevice();
    RunningFindApp::Start();
  }

  static void TearDownTestSuite() { RunningFindApp::Stop(); }

  void SetUp() override {
    ASSERT_TRUE(RunningFindApp::Started());
    dialog_ = MainFindDialog();
    ASSERT_NE(dialog_, nullptr);
    list_ = GetDlgItem(dialog_, IDC_FIND_RESULTS);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(Drawing().itemIcons, nullptr);
    ASSERT_NE(Drawing().boldFont, nullptr);
  }

  // Presses Find for a text no item holds; the searching row is shown until
  // the engine reports the end. `whileSearching` runs before that.
  void FindNothing(const std::function<void()>& whileSearching) {
    SetWindowTextW(GetDlgItem(dialog_, IDC_FIND_TEXT), u"no such text");
    SendMessageW(dialog_, WM_COMMAND, MAKELONG(IDC_FIND_BUTTON, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog_, IDC_FIND_BUTTON)));
    whileSearching();
    RunMessagesUntil([&] {
      const FindResult* row = RowResult(list_, 0);
      return row && row->description == WideString(LoadResourceString(NothingFoundString));
    });
  }

  // Runs the messages until `done`; blocks on the queue in between, so a
  // message that never comes is caught by the test's time limit.
  void RunMessagesUntil(const std::function<bool()>& done) {
    quorix::PumpMessagesUntilIdle();
    MSG message{};
    while (!done() && GetMessageW(&message, nullptr, 0, 0)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
      quorix::PumpMessagesUntilIdle();
    }
  }

  RECT RowRect(int index) const {
    RECT row{};
    EXPECT_TRUE(ListView_GetItemRect(list_, index, &row, LVIR_BOUNDS)) << index;
    return row;
  }

  POINT ListOrigin() const {
    POINT origin{0, 0};
    MapWindowPoints(list_, nullptr, &origin, 1);
    return origin;
  }

  COLORREF Screen(LONG x, LONG y) const {
    const POINT origin = ListOrigin();
    return quorix::ScreenPixel(origin.x + x, origin.y + y);
  }

  // `text` shortened to `width` by its width in the bold font; what is kept
  // must fit.
  WideString FittedText(WideStringView text, LONG width) const {
    Bitmap measuring(1, 1);
    HGDIOBJ font = SelectObject(measuring.dc, Drawing().boldFont);
    auto measure = [&](WideStringView part) {
      SIZE size{};
      GetTextExtentPoint32W(measuring.dc, part.data(), static_cast<int>(part.size()), &size);
      return size.cx;
    };
    WideString fitted = ShortenResultText(text, width, measure);
    EXPECT_LE(measure(fitted), width) << WideToUtf8(fitted);
    SelectObject(measuring.dc, font);
    return fitted;
  }

  // Renders `texts` in black, bold, over `background` into a bitmap as large as
  // the list's client area.
  std::unique_ptr<Bitmap> Reference(const std::vector<PlacedText>& texts, COLORREF background) const {
    RECT client{};
    GetClientRect(list_, &client);
    auto bitmap = std::make_unique<Bitmap>(client.right, client.bottom);
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(bitmap->dc, &client, brush);
    DeleteObject(brush);
    HGDIOBJ font = SelectObject(bitmap->dc, Drawing().boldFont);
    SetBkMode(bitmap->dc, TRANSPARENT);
    SetTextColor(bitmap->dc, RGB(0, 0, 0));
    for (const PlacedText& each : texts) {
      RECT box = each.box;
      DrawTextW(bitmap->dc, each.text.c_str(), -1, &box, each.format);
    }
    SelectObject(bitmap->dc, font);
    return bitmap;
  }

  // The pixels of `area` (list coordinates) where `shown` differs from the
  // reference, as "x,y" for the failure message; empty when none does.
  std::string Differences(const Bitmap& reference, const RECT& area,
                          const std::function<COLORREF(LONG, LONG)>& shown) const {
    std::string found;
    int listed = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x)
        if (shown(x, y) != GetPixel(reference.dc, x, y) && ++listed <= 5)
          found += std::to_string(x) + "," + std::to_string(y) + " ";
    return found;
  }
  std::string Differences(const Bitmap& reference, const RECT& area) const {
    return Differences(reference, area, [this](LONG x, LONG y) { return Screen(x, y); });
  }

  void PostResult(const RowCase& row, bool* noteDeleted = nullptr) {
    auto result = std::make_unique<FindResult>();
    result->kind = row.kind;
    result->description = row.description;
    result->label = row.label;
    result->detail = row.detail;
    if (noteDeleted)
      result->item = std::unique_ptr<NoteFileInfo>(std::make_unique<WatchedNote>(*noteDeleted));
    else
      result->item = CEOID{0x10000 + static_cast<CEOID>(row.kind)};
    PostMessageW(dialog_, WM_FIND_RESULT, 0, reinterpret_cast<LPARAM>(result.release()));
  }

  // The message row as it should look: its text alone, 5 logical pixels in,
  // on the first line, on white, with no icon and no separator.
  void ExpectMessageRow(UINT textId, const std::function<COLORREF(LONG, LONG)>& shown) {
    const FindResult* result = RowResult(list_, 0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->kind, ItemKind::MessageRow);
    EXPECT_EQ(result->description, WideString(LoadResourceString(textId)));
    const DpiMetrics& dpi = Dpi();
    const RECT row = RowRect(0);
    const RECT box{row.left + dpi.scaleX(1) + dpi.scaleX(5), row.top + dpi.scaleY(1), row.right,
                   row.bottom - dpi.scaleY(16)};
    auto reference = Reference({{result->description, box, DT_VCENTER | DT_NOCLIP}}, RowColor);
    EXPECT_EQ(Differences(*reference, row, shown), "") << "message row " << textId;
  }

  HWND dialog_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(ResultsDrawing, EachHitShowsItsIconTextsAndSeparatorAndTheFirstIsSelected) {
  // An empty label and detail leave the second line blank; kind 4 has an icon
  // of its own; a description too wide for the row ends in "..."; a note's
  // label is drawn like any other.
  const RowCase rows[] = {
      {ItemKind::Appointment, u"Dentist", u"Appt", u"12/16/26 9:00"},
      {ItemKind::AllDayAppointment, u"Holiday", u"All day", u""},
      {ItemKind::Contact, u"Featherstonehaugh-Miller, Annabelle Christina Louise", u"", u"555-0100"},
      {ItemKind::Task, u"Call back", u"", u""},
      {ItemKind::Note, u"Shopping list", u"Note", u""},
  };
  bool noteDeleted = false;
  for (const RowCase& row : rows) PostResult(row, row.kind == ItemKind::Note ? &noteDeleted : nullptr);
  PostMessageW(dialog_, WM_FIND_COMPLETE, 0, 0);
  quorix::PumpMessagesUntilIdle();
  ASSERT_EQ(ListView_GetItemCount(list_), static_cast<int>(std::size(rows)));
  ASSERT_TRUE(ListView_GetItemState(list_, 0, LVIS_SELECTED) != 0);

  const DpiMetrics& dpi = Dpi();
  int iconWidth = 0;
  int iconHeight = 0;
  ImageList_GetIconSize(Drawing().itemIcons, &iconWidth, &iconHeight);
  for (int index = 0; index < static_cast<int>(std::size(rows)); ++index) {
    SCOPED_TRACE(index);
    const RowCase& row = rows[index];
    const RECT r = RowRect(index);
    const RECT inner{r.left + dpi.scaleX(1), r.top + dpi.scaleY(1), r.right, r.bottom};
    const COLORREF background = index == 0 ? SelectedRowColor : RowColor;
    const LONG separator = r.bottom - dpi.scaleY(1);

    // Background on the row's top line, which nothing is drawn over; the
    // separator across the whole row.
    for (LONG x = r.left; x < r.right; ++x) {
      ASSERT_EQ(Screen(x, r.top), background) << "background at " << x;
      ASSERT_EQ(Screen(x, separator), RGB(0, 0, 0)) << "separator at " << x;
    }

    // The icon of the row's kind at the inner rectangle's corner.
    const LONG textLeft = inner.left + dpi.scaleX(20);
    const LONG secondLine = inner.top + dpi.scaleY(16);
    const WideString description = FittedText(row.description, inner.right - textLeft);
    if (row.kind == ItemKind::Contact) {
      EXPECT_TRUE(description.ends_with(u"...")) << WideToUtf8(description);
    }
    std::vector<PlacedText> texts{
        {description, RECT{textLeft, inner.top, inner.right, inner.bottom - dpi.scaleY(16)},
         DT_NOPREFIX | DT_VCENTER},
        {row.label, RECT{textLeft, secondLine, inner.right, inner.bottom}, DT_NOPREFIX | DT_VCENTER},
        {row.detail, RECT{dpi.scaleX(20) + (inner.right - inner.left) / 2, secondLine, inner.right, inner.bottom},
         DT_NOPREFIX | DT_VCENTER}};
    auto reference = Reference(texts, background);
    ImageList_Draw(Drawing().itemIcons, static_cast<int>(row.kind), reference->dc, inner.left, inner.top,
                   ILD_TRANSPARENT);
    const RECT icon{inner.left, inner.top, inner.left + iconWidth, separator};
    EXPECT_EQ(Differences(*reference, icon), "") << "icon of kind " << static_cast<int>(row.kind);
    const RECT textArea{textLeft, r.top, r.right, separator};
    EXPECT_EQ(Differences(*reference, textArea), "") << "texts";
  }

  // The icons compared above differ from kind to kind (kind 4 is not kind 1's).
  Bitmap appointment(iconWidth, iconHeight);
  Bitmap allDay(iconWidth, iconHeight);
  ImageList_Draw(Drawing().itemIcons, 1, appointment.dc, 0, 0, ILD_NORMAL);
  ImageList_Draw(Drawing().itemIcons, 4, allDay.dc, 0, 0, ILD_NORMAL);
  bool differ = false;
  for (int y = 0; y < iconHeight && !differ; ++y)
    for (int x = 0; x < iconWidth && !differ; ++x)
      differ = GetPixel(appointment.dc, x, y) != GetPixel(allDay.dc, x, y);
  EXPECT_TRUE(differ);

  // Moving the selection moves the grey background.
  ListView_SetItemState(list_, 0, 0, LVIS_SELECTED | LVIS_FOCUSED);
  SelectResultRow(list_, 2);
  quorix::PumpMessagesUntilIdle();
  EXPECT_EQ(Screen(RowRect(0).right - 1, RowRect(0).top), RowColor);
  EXPECT_EQ(Screen(RowRect(2).right - 1, RowRect(2).top), SelectedRowColor);

  // A new find frees every result, the note's file information with it.
  FindNothing([] {});
  EXPECT_TRUE(noteDeleted);
}

TEST_F(ResultsDrawing, AFindShowsTheSearchingRowThenTheNothingFoundRow) {
  // The searching row, drawn here into a bitmap as the list's paint would
  // draw it, since the screen is composed only once the engine has answered.
  FindNothing([&] {
    RECT client{};
    GetClientRect(list_, &client);
    Bitmap drawn(client.right, client.bottom);
    DrawResultRow(list_, drawn.dc, 0);
    ExpectMessageRow(SearchingString, [&](LONG x, LONG y) { return GetPixel(drawn.dc, x, y); });
  });
  EXPECT_EQ(ListView_GetItemCount(list_), 1);
  ExpectMessageRow(NothingFoundString, [this](LONG x, LONG y) { return Screen(x, y); });
}

TEST_F(ResultsDrawing, RowsBeyondOnePageLeaveTheScrollBarFreeOfTheirDates) {
  // Sized while empty, the column first spans the list; once more rows came
  // than fit, it ends before the scroll bar so the dates stay readable.
  const int page = ListView_GetCountPerPage(list_);
  ASSERT_GT(page, 0);
  for (int index = 0; index <= page; ++index)
    PostResult({ItemKind::Appointment, u"Dentist", u"Appt", u"12/16/26 9:00"});
  PostMessageW(dialog_, WM_FIND_COMPLETE, 0, 0);
  quorix::PumpMessagesUntilIdle();
  RECT list{};
  GetWindowRect(list_, &list);
  EXPECT_EQ(RowRect(0).right, list.right - list.left - GetSystemMetrics(SM_CXVSCROLL) - 3);
  FindNothing([] {});
  EXPECT_EQ(ListView_GetItemCount(list_), 1);
}

}  // namespace

namespace {

// The demo device's longest second lines, an appointment's date and time and
// a contact's telephone number, show in full beside their label on a page of
// rows with the scroll bar, at either screen size.
TEST_F(ResultsDrawing, DatesTimesAndNumbersShowInFull) {
  const RowCase rows[] = {
      {ItemKind::Appointment, u"Board meeting", u"Appointment", u"06/05/2024  13:00"},
      {ItemKind::Contact, u"Lovelace, Ada", u"Contact", u"+44 20 7946 0100"},
  };
  const int page = ListView_GetCountPerPage(list_);
  for (int index = 0; index <= page; ++index) PostResult(rows[index % std::size(rows)]);
  PostMessageW(dialog_, WM_FIND_COMPLETE, 0, 0);
  quorix::PumpMessagesUntilIdle();
  const DpiMetrics& dpi = Dpi();
  for (int index = 0; index < static_cast<int>(std::size(rows)); ++index) {
    const RECT r = RowRect(index);
    const LONG detailLeft = dpi.scaleX(20) + (r.right - r.left - dpi.scaleX(1)) / 2;
    EXPECT_EQ(FittedText(rows[index].detail, r.right - detailLeft), WideString(rows[index].detail));
  }
  FindNothing([] {});
}

}  // namespace
