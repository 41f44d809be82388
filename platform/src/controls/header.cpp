// The header control (see header.h).
#include "controls/header.h"

#include <algorithm>

#include "controls/painter.h"
#include "platform/screen.h"

namespace quorix::controls {
namespace {

// Keeps the columns of a report list as a row of boxes laid edge to edge from x 0, paints them and
// lets the stylus resize them. A press is tried as a divider first and as a caption second. A
// divider press that the parent allows starts a drag, whose column, start position and start width
// stay in fields until the stylus goes up or the capture is lost. Taps and drags are reported
// through Tell, while the HDM messages read and change the columns, with Store as the shared way
// of writing them.
int Grip() { return ScaleToScreen(4); }
constexpr DWORD kDoubleTapMilliseconds = 500;

}  // namespace

void Header::Register() { RegisterControlClass(WC_HEADER, &ControlProcedure<Header>); }

// Static because the list view needs the height before the header window exists: it passes a null
// font while creating it and its own font in later layouts.
int Header::HeightFor(HFONT font) { return LineHeight(font) + ScaleToScreen(4); }

// Sums the widths to get each right edge and takes the first within the grip, so of two close
// edges the left one wins. With widths 50 and 30 and a grip of 4, x 46 to 54 gives 0 and x 76 to
// 84 gives 1.
int Header::DividerAt(int x) const {
  int right = 0;
  for (std::size_t index = 0; index < columns_.size(); ++index) {
    right += columns_[index].width;
    if (std::abs(x - right) <= Grip()) return static_cast<int>(index);
  }
  return -1;
}

// Left edges belong to a column and right edges to the next: with widths 50 and 30, x 49 gives 0,
// x 50 gives 1 and x 80 gives -1. A column of width 0 is not hit.
int Header::ColumnAt(int x) const {
  int left = 0;
  for (std::size_t index = 0; index < columns_.size(); ++index) {
    if (x >= left && x < left + columns_[index].width) return static_cast<int>(index);
    left += columns_[index].width;
  }
  return -1;
}

// The item lives on this stack frame, so the parent can use pitem only while the call runs. The
// answer matters for HDN_BEGINTRACKW alone; the other callers drop it.
LRESULT Header::Tell(UINT code, int column) {
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[static_cast<std::size_t>(column)].width : 0;
  NMHEADERW header{};
  header.iItem = column;
  header.iButton = 0;
  header.pitem = &item;
  return Notify(header.hdr, code);
}

void Header::OnStylusDown(POINT point) {
  pressX_ = point.x;
  int divider = DividerAt(point.x);
  if (divider < 0) {
    int column = ColumnAt(point.x);
    if (column >= 0) Tell(HDN_ITEMCLICKW, column);
    return;
  }
  DWORD now = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x64 it is
  // 0x164, that is 356 ms, still a double tap.
  bool doubleTap = divider == lastDivider_ && now - lastDividerTap_ <= kDoubleTapMilliseconds;
  // Forgotten after a double tap, so that a third quick tap counts as a first one again.
  lastDivider_ = doubleTap ? -1 : divider;
  lastDividerTap_ = now;
  if (doubleTap) {
    Tell(HDN_DIVIDERDBLCLICKW, divider);
    return;
  }
  if (Tell(HDN_BEGINTRACKW, divider) != 0) return;  // the parent forbids the resize
  tracking_ = divider;
  trackStartX_ = point.x;
  trackStartWidth_ = columns_[static_cast<std::size_t>(divider)].width;
  SetCapture(Window());
}

void Header::OnStylusMove(POINT point, bool down) {
  if (tracking_ < 0 || !down) return;
  // Worked out from the start of the drag, so that clamped steps do not add up. With start width
  // 80 and a press at 100, x 70 gives 50 and x 10 gives 0.
  columns_[static_cast<std::size_t>(tracking_)].width = std::max(0, trackStartWidth_ + point.x - trackStartX_);
  Tell(HDN_TRACKW, tracking_);
  Invalidate();
}

void Header::OnStylusUp(POINT point) {
  // A press that moved was a drag, not the first tap of a double tap.
  if (std::abs(point.x - pressX_) > Grip()) lastDivider_ = -1;
  if (tracking_ < 0) return;
  // Kept aside because tracking_ is cleared before the capture is released, and the two closing
  // notifications still need the column.
  int column = tracking_;
  OnStylusMove(point, true);
  tracking_ = -1;
  ReleaseCapture();
  Tell(HDN_ENDTRACKW, column);
  Tell(HDN_ITEMCHANGEDW, column);
}

bool Header::Store(int index, const HDITEMW& item) {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return false;
  Column& column = columns_[static_cast<std::size_t>(index)];
  if (item.mask & HDI_WIDTH) column.width = std::max(0, item.cxy);
  if (item.mask & HDI_TEXT) column.text = WideString(WideView(item.pszText));
  if (item.mask & HDI_FORMAT) column.format = item.fmt;
  if (item.mask & HDI_LPARAM) column.data = item.lParam;
  Invalidate();
  return true;
}

std::optional<LRESULT> Header::OnClassMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  auto index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto* item = reinterpret_cast<HDITEMW*>(lParam);
  switch (message) {
    case WM_WINDOWPOSCHANGED: {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (position && (!(position->flags & SWP_NOSIZE) || (position->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))) {
        NMHDR placed{};
        Notify(placed, kPlacedCode);
      }
      return std::nullopt;  // the default handling sends WM_MOVE and WM_SIZE
    }
    case HDM_GETITEMCOUNT:
      return static_cast<LRESULT>(columns_.size());
    case HDM_INSERTITEMW: {
      if (!item) return -1;
      // An index past the end appends and a negative one inserts at the front; the place really
      // used is returned.
      index = std::clamp(index, 0, static_cast<int>(columns_.size()));
      columns_.insert(columns_.begin() + index, Column{});
      Store(index, *item);
      return index;
    }
    case HDM_DELETEITEM:
      if (index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
      columns_.erase(columns_.begin() + index);
      Invalidate();
      return TRUE;
    case HDM_SETITEMW:
      return item && Store(index, *item) ? TRUE : FALSE;
    case HDM_GETITEMW: {
      if (!item || index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
      const Column& column = columns_[static_cast<std::size_t>(index)];
      if (item->mask & HDI_WIDTH) item->cxy = column.width;
      if (item->mask & HDI_FORMAT) item->fmt = column.format;
      if (item->mask & HDI_LPARAM) item->lParam = column.data;
      // A text that does not fit is cut to leave room for the zero: cchTextMax 5 gives four
      // characters of a longer caption.
      if ((item->mask & HDI_TEXT) && item->pszText && item->cchTextMax > 0) {
        std::size_t copied = std::min<std::size_t>(column.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(column.text.data(), copied, item->pszText);
        item->pszText[copied] = 0;
      }
      return TRUE;
    }
    case HDM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect || index < 0 || index >= static_cast<int>(columns_.size())) return FALSE;
      int left = 0;
      for (int at = 0; at < index; ++at) left += columns_[static_cast<std::size_t>(at)].width;
      *rect = RECT{left, 0, left + columns_[static_cast<std::size_t>(index)].width, ClientRect().bottom};
      return TRUE;
    }
    default:
      return std::nullopt;
  }
}

void Header::OnPaint() {
  Painter painter(Window(), Font());
  RECT client = painter.Client();
  painter.Fill(client, GetSysColor(COLOR_BTNFACE));
  int left = 0;
  for (const Column& column : columns_) {
    RECT box{left, client.top, left + column.width, client.bottom};
    RECT text = box;
    text.left += ScaleToScreen(3);
    UINT align = column.format & HDF_CENTER ? DT_CENTER : column.format & HDF_RIGHT ? DT_RIGHT : DT_LEFT;
    painter.Text(column.text, text, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, GetSysColor(COLOR_BTNTEXT));
    painter.Line(POINT{box.right - 1, box.top}, POINT{box.right - 1, box.bottom}, GetSysColor(COLOR_BTNSHADOW));
    left += column.width;
  }
  painter.Line(POINT{client.left, client.bottom - 1}, POINT{client.right, client.bottom - 1}, GetSysColor(COLOR_BTNSHADOW));
}

}  // namespace quorix::controls
