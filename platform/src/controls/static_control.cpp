// The static control (see static_control.h).
#include "controls/static_control.h"

#include "controls/painter.h"

namespace quorix::controls {

// Paints a text label on the background its parent chooses and, with SS_NOTIFY, reports a tap as
// soon as the stylus goes down.
void StaticControl::Register() { RegisterControlClass(WC_STATIC, &ControlProcedure<StaticControl>); }

void StaticControl::OnPaint() {
  Painter painter(Window(), Font());
  // Must come before the text colour is read: the parent may set that colour in the context while
  // answering.
  COLORREF background = BackgroundFromParent(WM_CTLCOLORSTATIC, painter.Dc());
  COLORREF textColor = GetTextColor(painter.Dc());
  painter.Fill(painter.Client(), background);
  DWORD style = Style();
  UINT flags = DT_NOPREFIX;
  switch (style & 0x3) {
    case SS_CENTER: flags |= DT_CENTER; break;
    case SS_RIGHT: flags |= DT_RIGHT; break;
    default: flags |= DT_LEFT; break;
  }
  // DT_VCENTER works only together with DT_SINGLELINE, so a vertically centred label does not
  // wrap.
  if (style & SS_CENTERIMAGE) flags |= DT_VCENTER | DT_SINGLELINE;
  else flags |= DT_WORDBREAK;
  painter.Text(Text(), painter.Client(), flags, Enabled() ? textColor : GetSysColor(COLOR_GRAYTEXT));
}

void StaticControl::OnStylusDown(POINT) {
  if (Style() & SS_NOTIFY) NotifyCommand(STN_CLICKED);
}

}  // namespace quorix::controls
