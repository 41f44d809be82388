// The item viewer (see item_viewer.h): a modal dialog made from a template in
// memory, and the text control that draws and scrolls the content.
#include "item_viewer.h"

#include <algorithm>
#include <memory>

#include "platform/dialogs.h"
#include "platform/gdi.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace {

// Offsets of the display-options record.
constexpr std::size_t FaceOffset = 4;
// Counted in UTF-16 units, so a face takes 128 bytes. TakeFont may read up to byte 132 of a
// display record and byte 154 of a note record. With the size field at 148, a display record must
// hold at least 152 bytes.
constexpr std::size_t FaceUnits = 64;
constexpr std::size_t BackgroundOffset = 136;
// Supplies the colour of the labels and of the scroll indicator.
constexpr std::size_t ThirdOffset = 140;
constexpr std::size_t TextOffset = 144;
constexpr std::size_t FontSizeOffset = 148;
// Offsets of the note-options record.
constexpr std::size_t NoteFaceOffset = 26;
constexpr std::size_t NoteFontSizeOffset = 20;

// Layout, in pixels at 96 dpi.
constexpr int Margin = 4;
constexpr int LabelWidth = 72;
constexpr int LineGap = 3;
constexpr int IndicatorWidth = 3;

// Puts the value together byte by byte, lowest first, so the record needs no alignment: 0c 00 00
// 00 reads as 12.
DWORD RecordDword(const BYTE* record, std::size_t offset) {
  return static_cast<DWORD>(record[offset]) | (static_cast<DWORD>(record[offset + 1]) << 8) |
         (static_cast<DWORD>(record[offset + 2]) << 16) | (static_cast<DWORD>(record[offset + 3]) << 24);
}

int Scaled(int pixels) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Adding 48, half of 96, rounds to the nearest pixel: 3 pixels at 120 dpi are 3.75 and give 4.
  return (pixels * dpi + 48) / 96;
}

HFONT MakeFont(const ViewerLook& look, LONG weight) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTW font{};
  // A negative height asks for the character height without the internal leading. 10 points at 96
  // dpi give -13.
  font.lfHeight = -(look.pointSize * dpi) / 72;
  font.lfWeight = weight;
  // Keeps one unit free for the terminator, which the zeroed structure already holds.
  const std::size_t units = std::min(look.face.size(), std::size_t{LF_FACESIZE - 1});
  std::copy_n(look.face.begin(), units, font.lfFaceName);
  return CreateFontIndirectW(&font);
}

// What the text control holds while the dialog lives.
struct ViewState {
  // Borrowed from the caller of ShowItemViewer, who must keep it alive until the dialog closes.
  const ItemContent* content = nullptr;
  ViewerLook look;
  HFONT font = nullptr;
  HFONT bold = nullptr;
  int offset = 0;         // pixels scrolled from the top
  // Set by Paint and used by ScrollTo as the scroll limit. Until the first paint it is 0, which
  // holds the offset at the top.
  int contentHeight = 0;  // of everything, as last laid out
  bool dragging = false;
  int dragStartY = 0;
  int dragStartOffset = 0;

  // The state owns both fonts. It is destroyed after the modal dialog has returned, when no paint
  // can use them any more.
  ~ViewState() {
    if (font) DeleteObject(font);
    if (bold) DeleteObject(bold);
  }
};

// Null before WM_INITDIALOG has stored the state and again after WM_NCDESTROY.
ViewState* StateOf(HWND view) { return reinterpret_cast<ViewState*>(GetWindowLongW(view, GWL_USERDATA)); }

// Draws (or only measures, when dc draws nothing visible) the content from
// `top`; returns the height used.
int LayOut(HDC dc, const ViewState& state, int width, int top, bool draw) {
  const UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS;
  const int margin = Scaled(Margin);
  const int labelWidth = Scaled(LabelWidth);
  const int gap = Scaled(LineGap);
  // When the content is scrolled, top is negative and the first rows land above the window. The
  // returned height has top taken out again, so it does not depend on the scroll position.
  int y = top + margin;
  SetBkMode(dc, TRANSPARENT);

  HGDIOBJ previous = SelectObject(dc, state.bold);
  RECT title{margin, y, width - margin, y};
  // DT_CALCRECT draws nothing; it sets the bottom to the wrapped height and may also change the
  // right edge. Drawing therefore uses a fresh rectangle of full width with only the measured
  // bottom.
  DrawTextW(dc, state.content->title.c_str(), -1, &title, format | DT_CALCRECT);
  if (draw) {
    SetTextColor(dc, state.look.text);
    RECT box{margin, y, width - margin, title.bottom};
    DrawTextW(dc, state.content->title.c_str(), -1, &box, format);
  }
  y = title.bottom + 2 * gap;

  for (const ViewerLine& line : state.content->lines) {
    SelectObject(dc, state.font);
    RECT label{margin, y, margin + labelWidth - gap, y};
    DrawTextW(dc, line.label.c_str(), -1, &label, format | DT_CALCRECT);
    RECT value{margin + labelWidth, y, width - margin, y};
    DrawTextW(dc, line.value.c_str(), -1, &value, format | DT_CALCRECT);
    if (draw) {
      SetTextColor(dc, state.look.label);
      RECT labelBox{margin, y, margin + labelWidth - gap, label.bottom};
      DrawTextW(dc, line.label.c_str(), -1, &labelBox, format);
      SetTextColor(dc, state.look.text);
      RECT valueBox{margin + labelWidth, y, width - margin, value.bottom};
      DrawTextW(dc, line.value.c_str(), -1, &valueBox, format);
    }
    // The taller of the two columns sets the row height: with a label of 14 pixels and a value of
    // 42, the next row starts 42 pixels plus the gap further down.
    y = std::max(label.bottom, value.bottom) + gap;
  }
  // The caller's font goes back in, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(dc, previous);
  return y + margin - top;
}

void ScrollTo(HWND view, ViewState& state, int offset) {
  RECT client{};
  GetClientRect(view, &client);
  // Content of 900 pixels in a window of 300 can scroll by 600 at most; content that fits cannot
  // scroll at all.
  const int largest = std::max(0, state.contentHeight - static_cast<int>(client.bottom));
  offset = std::clamp(offset, 0, largest);
  // Also spares a repaint when a key is pressed at either end.
  if (offset == state.offset) return;
  state.offset = offset;
  InvalidateRect(view, nullptr, TRUE);
}

void Paint(HWND view, ViewState& state) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(view, &paint);
  RECT client{};
  GetClientRect(view, &client);
  HBRUSH background = CreateSolidBrush(state.look.background);
  FillRect(dc, &client, background);
  DeleteObject(background);
  // Text wraps before the indicator strip, so the bar never covers it.
  const int width = client.right - Scaled(IndicatorWidth);
  // Painting also refreshes the height that the next ScrollTo is limited by.
  state.contentHeight = LayOut(dc, state, width, -state.offset, true);
  // Where the page lies in a longer item: a thin bar along the right edge.
  if (state.contentHeight > client.bottom && state.contentHeight > 0) {
    const int height = client.bottom;
    // The bar shows the visible share in proportion. With 1000 pixels of content, a window of 250
    // and an offset of 500, it runs from 125 to 187.
    RECT bar{client.right - Scaled(IndicatorWidth), height * state.offset / state.contentHeight, client.right,
             height * (state.offset + height) / state.contentHeight};
    HBRUSH brush = CreateSolidBrush(state.look.label);
    FillRect(dc, &bar, brush);
    DeleteObject(brush);
  }
  EndPaint(view, &paint);
}

int LineStep(const ViewState& state) { return std::max(1, state.look.pointSize * 2); }

LRESULT ViewProcedure(HWND view, UINT message, WPARAM wParam, LPARAM lParam) {
  ViewState* state = StateOf(view);
  // Messages that arrive while the control is being created come before there is any state and get
  // the default handling.
  if (!state) return DefWindowProcW(view, message, wParam, lParam);
  RECT client{};
  GetClientRect(view, &client);
  switch (message) {
    case WM_PAINT:
      Paint(view, *state);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client area itself, so erasing first would only cause flicker.
      return 1;
    case WM_SIZE:
      // Lines wrap at the new width, so everything is laid out again.
      InvalidateRect(view, nullptr, FALSE);
      // Passing the current offset makes ScrollTo clamp it again, since a taller window may leave
      // it beyond the new limit.
      ScrollTo(view, *state, state->offset);
      return 0;
    case WM_GETDLGCODE:
      // Otherwise the dialog manager would use the arrow keys to move the focus.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_UP: ScrollTo(view, *state, state->offset - LineStep(*state)); return 0;
        case VK_DOWN: ScrollTo(view, *state, state->offset + LineStep(*state)); return 0;
        // Moves three quarters of the window, so a quarter of the old page stays in view: 150
        // pixels in a window of 200.
        case VK_PRIOR: ScrollTo(view, *state, state->offset - client.bottom * 3 / 4); return 0;
        case VK_NEXT: ScrollTo(view, *state, state->offset + client.bottom * 3 / 4); return 0;
        default: break;
      }
      break;
    case WM_LBUTTONDOWN:
      SetFocus(view);
      state->dragging = true;
      // The signed cast matters: with the mouse captured, y becomes negative above the control.
      state->dragStartY = static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)));
      state->dragStartOffset = state->offset;
      // Keeps the moves and the release coming here when the pointer leaves the control.
      SetCapture(view);
      return 0;
    case WM_MOUSEMOVE:
      // The content follows the pointer. A drag that starts at y 100 with offset 50 and moves up
      // to y 70 gives 50 - (70 - 100) = 80. Measuring from the start of the drag avoids adding up
      // rounding or clamping from earlier moves.
      if (state->dragging)
        ScrollTo(view, *state,
                 state->dragStartOffset - (static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam))) - state->dragStartY));
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (state->dragging) {
        // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
        // straight back to this procedure.
        state->dragging = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_NCDESTROY:
      // The state belongs to ShowItemViewer, so the window only forgets the pointer and frees
      // nothing.
      SetWindowLongW(view, GWL_USERDATA, 0);
      break;
    default:
      break;
  }
  return DefWindowProcW(view, message, wParam, lParam);
}

void EnsureViewClass() {
  // The static initialiser runs once per process, so later viewers do not register the class
  // again.
  static const bool registered = [] {
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = &ViewProcedure;
    viewClass.lpszClassName = ItemViewClass;
    return RegisterClassW(&viewClass) != 0;
  }();
  (void)registered;
}

void FitView(HWND dialog) {
  RECT client{};
  GetClientRect(dialog, &client);
  MoveWindow(GetDlgItem(dialog, ItemViewControlId), 0, 0, client.right, client.bottom, TRUE);
}

INT_PTR ViewerProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND view = GetDlgItem(dialog, ItemViewControlId);
      auto* state = reinterpret_cast<ViewState*>(lParam);
      // The state must be in place before FitView resizes the control, because ViewProcedure
      // ignores it until then.
      SetWindowLongW(view, GWL_USERDATA, reinterpret_cast<LONG_PTR>(state));
      // The control paints from its state; the window text makes the same content readable as
      // plain text through the window.
      SetWindowTextW(view, state->content->Text().c_str());
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_FULLSCREENNOMENUBAR | SHIDIF_SIPDOWN};
      SHInitDialog(&info);
      FitView(dialog);
      SetFocus(view);
      // FALSE keeps the focus set just above; TRUE would let the dialog manager choose it.
      return FALSE;
    }
    case WM_SIZE:
      FitView(dialog);
      return FALSE;
    case WM_COMMAND:
      // Closes on either command, so both confirming and cancelling end the viewer with result 0.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// Puts the face and size stored at those offsets into the look, when usable.
void TakeFont(ViewerLook& look, const BYTE* record, std::size_t faceOffset, std::size_t sizeOffset) {
  WideString face;
  // A face that fills all its units needs no terminator.
  for (std::size_t unit = 0; unit < FaceUnits; ++unit) {
    const WCHAR c = static_cast<WCHAR>(record[faceOffset + unit * 2] | (record[faceOffset + unit * 2 + 1] << 8));
    if (c == 0) break;
    face += c;
  }
  if (!face.empty()) look.face = face;
  const DWORD size = RecordDword(record, sizeOffset);
  // A size outside 4 to 36 leaves the default of the look in place, as an empty face does above.
  if (size >= 4 && size <= 36) look.pointSize = static_cast<int>(size);
}

}  // namespace

// Only the font comes from the record; the colours stay at their defaults, and a null record gives
// the default look.
ViewerLook LookFromNoteOptions(const BYTE* record) {
  ViewerLook look;
  if (record) TakeFont(look, record, NoteFaceOffset, NoteFontSizeOffset);
  return look;
}

ViewerLook LookFromDisplayOptions(const BYTE* record) {
  ViewerLook look;
  if (!record) return look;
  TakeFont(look, record, FaceOffset, FontSizeOffset);
  look.background = RecordDword(record, BackgroundOffset);
  look.label = RecordDword(record, ThirdOffset);
  look.text = RecordDword(record, TextOffset);
  return look;
}

int ShowItemViewer(HWND parent, const ItemContent& content, const ViewerLook& look) {
  // The class must exist before the dialog is created, because the template names it for its only
  // control.
  EnsureViewClass();
  // Lives in this frame, which is enough because the dialog call below returns only after the
  // dialog has ended.
  auto state = std::make_unique<ViewState>();
  state->content = &content;
  state->look = look;
  state->font = MakeFont(look, FW_NORMAL);
  // Every viewer's heading is the suite's bold face, whatever face the item's
  // own text is shown in (a note's options name the note's face).
  ViewerLook heading;
  heading.pointSize = look.pointSize;
  state->bold = MakeFont(heading, FW_BOLD);
  // The sizes here are only a starting point in dialog units; FitView stretches the control over
  // the dialog's client area.
  const QuorixDialogControl controls[] = {
      {ItemViewClass, u"", static_cast<WORD>(ItemViewControlId), WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 120, 150}};
  const QuorixDialogResource viewer{0,       WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 150, content.title.c_str(),
                                    u"Tahoma", 8, controls, 1};
  const INT_PTR result = DialogBoxIndirectParamW(nullptr, &viewer, IsWindow(parent) ? parent : nullptr,
                                                 &ViewerProcedure, reinterpret_cast<LPARAM>(state.get()));
  // The procedure ends the dialog with 0, so a negative result means that it could not be shown.
  return result < 0 ? -1 : 0;
}
