// Registering the layer's control classes, once per process, and the
// platform's common-controls initialisation that leads to it.
#include <mutex>

#include "controls/button.h"
#include "controls/combo_box.h"
#include "controls/combo_list.h"
#include "controls/edit.h"
#include "controls/header.h"
#include "controls/list_view.h"
#include "controls/static_control.h"

namespace quorix::controls {

void EnsureControlClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    StaticControl::Register();
    Button::Register();
    Edit::Register();
    ComboList::Register();
    ComboBox::Register();
    Header::Register();
    ListView::Register();
  });
}

}  // namespace quorix::controls

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  if (!init) return FALSE;
  quorix::controls::EnsureControlClasses();
  return TRUE;
}

void InitCommonControls() { quorix::controls::EnsureControlClasses(); }
