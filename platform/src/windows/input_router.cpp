// Routing input events to windows and turning them into messages (see input_router.h).
#include "windows/input_router.h"

#include <cstdlib>

#include "kernel/thread_queue.h"
#include "windows/activation.h"
#include "windows/hit_test.h"
#include "windows/input_state.h"
#include "windows/timers.h"
#include "windows/window_table.h"

namespace quorix::windows {
namespace {

// Queues input events and turns them into window messages only when a thread asks for one. Deliver
// records the asynchronous state, appends the event and wakes the thread the front event is for.
// Take routes the front event again, hands it over if it fits the caller, and lets AfterTaken
// update the synchronous state and activate the tapped window. The target is thus chosen at the
// time of asking, by the capture, focus and window tree of that moment. mutex_ guards the queue
// and the tap state, and the window table's lock is taken inside it.
constexpr DWORD kDoubleTapMilliseconds = 500;

// Passing through SHORT keeps the low 16 bits of a negative coordinate: (-3, 5) packs to
// 0x0005FFFD, and a receiver that sign-extends the low word gets -3 back.
LPARAM PackPoint(LONG x, LONG y) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y))));
}

Window* KeyTargetLocked(WindowTable& table) {
  if (Window* focus = table.FindLocked(table.focus)) return focus;
  return table.FindLocked(table.active);
}

}  // namespace

InputRouter& InputRouter::Instance() {
  // Never destroyed, as the window table: every thread's queue asks it, also at exit.
  static InputRouter* router = new InputRouter;
  return *router;
}

void InputRouter::Deliver(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::StylusDown:
    case InputEvent::Kind::StylusUp:
      SetAsyncKeyDown(VK_LBUTTON, event.kind == InputEvent::Kind::StylusDown);
      SetCurrentStylusPoint(event.point);
      break;
    case InputEvent::Kind::StylusMove:
      SetCurrentStylusPoint(event.point);
      break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
      SetAsyncKeyDown(event.key, event.kind == InputEvent::Kind::KeyDown);
      break;
    default:
      break;
  }
  DWORD thread = 0;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
    // Only the first waiting event can be taken; wake the thread it is for.
    thread = Route(events_.front()).thread;
  }
  // Woken after mutex_ is released, since Take needs it. Zero means the front event found no
  // window; it stays queued until a Take drops it.
  if (thread) kernel::WakeThreadQueue(thread);
}

// Called with mutex_ held, because it reads the tap state. It changes nothing, so one event can be
// routed repeatedly, each time with a fresh time and perhaps another target.
InputRouter::Routed InputRouter::Route(const InputEvent& event) {
  Routed routed;
  WindowTable& table = WindowTable::Instance();
  auto lock = table.Lock();
  Window* target = nullptr;
  bool stylus = event.kind == InputEvent::Kind::StylusDown || event.kind == InputEvent::Kind::StylusMove ||
                event.kind == InputEvent::Kind::StylusUp;
  // The wheel turns what lies under the pointer (or what holds the stylus).
  bool pointed = stylus || event.kind == InputEvent::Kind::Wheel;
  if (pointed) {
    // A capture window gets the event without a hit test, so the point may lie outside it and the
    // client coordinates may be negative.
    target = table.FindLocked(table.capture);
    if (!target) {
      target = WindowAtLocked(event.point);
      if (target && (!target->Enabled() || !TopLevelLocked(target)->Enabled())) routed.drop = true;
    }
  } else if (event.kind == InputEvent::Kind::CloseRequest) {
    // A request to close the program goes to the window at the root of the
    // foreground window's owners: a dialog it shows holds that window
    // disabled and carries the request out when it ends (see RunModal).
    target = table.FindLocked(table.foreground);
    if (!target) target = table.FindLocked(table.active);
    while (target && target->owner) target = target->owner;
  } else {
    target = KeyTargetLocked(table);
  }
  if (!target) {
    routed.drop = true;
    return routed;
  }
  routed.window = target->handle;
  routed.thread = target->threadId;
  MSG& msg = routed.msg;
  msg.hwnd = target->handle;
  msg.time = GetTickCount();
  msg.pt = pointed ? event.point : CurrentStylusPoint();
  if (stylus) {
    POINT origin = ClientOriginLocked(target);
    msg.lParam = PackPoint(event.point.x - origin.x, event.point.y - origin.y);
  }
  switch (event.kind) {
    case InputEvent::Kind::StylusDown: {
      // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x40 is 320
      // ms. Half of each metric is allowed to either side of the first tap.
      bool doubleTap = (target->windowClass->description.style & CS_DBLCLKS) && lastTapWindow_ == target->handle &&
                       msg.time - lastTapTime_ <= kDoubleTapMilliseconds &&
                       std::abs(event.point.x - lastTapPoint_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(event.point.y - lastTapPoint_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      msg.message = doubleTap ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
      msg.wParam = MK_LBUTTON;
      break;
    }
    case InputEvent::Kind::StylusMove:
      msg.message = WM_MOUSEMOVE;
      msg.wParam = stylusDown_ ? MK_LBUTTON : 0;
      break;
    case InputEvent::Kind::StylusUp:
      msg.message = WM_LBUTTONUP;
      msg.wParam = 0;
      break;
    case InputEvent::Kind::KeyDown:
      msg.message = WM_KEYDOWN;
      msg.wParam = event.key;
      // AfterTaken records the press only after routing, so bit 30 tells the state before it: a
      // first press gives 1, a repeat of a held key 0x40000001.
      msg.lParam = 1 | (IsSyncKeyDown(event.key) ? LPARAM{1} << 30 : 0);
      break;
    case InputEvent::Kind::KeyUp:
      msg.message = WM_KEYUP;
      msg.wParam = event.key;
      msg.lParam = 1 | (LPARAM{1} << 30) | (LPARAM{1} << 31);
      break;
    case InputEvent::Kind::Character:
      msg.message = WM_CHAR;
      msg.wParam = event.character;
      msg.lParam = 1;
      break;
    case InputEvent::Kind::CloseRequest:
      msg.message = WM_CLOSE;
      break;
    case InputEvent::Kind::Wheel:
      msg.message = WM_MOUSEWHEEL;
      // The signed wheel amount goes in the high word, -120 as 0xFF88. The point below stays in
      // screen coordinates, unlike that of stylus messages.
      msg.wParam = static_cast<WPARAM>(MAKELONG(0, static_cast<WORD>(static_cast<SHORT>(event.wheel))));
      msg.lParam = PackPoint(event.point.x, event.point.y);
      break;
  }
  return routed;
}

// Only the front event is ever offered, which keeps input in order across threads: one that
// belongs to another thread or fails the filters holds back those behind it.
bool InputRouter::Take(DWORD thread, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG* msg) {
  InputEvent taken;
  Routed routed;
  {
    std::lock_guard lock(mutex_);
    for (;;) {
      if (events_.empty()) return false;
      routed = Route(events_.front());
      if (!routed.drop) break;
      events_.pop_front();
    }
    if (routed.thread != thread) {
      // Deliver woke the thread of the event that was in front then. Once that one is gone, this
      // call passes the turn on.
      kernel::WakeThreadQueue(routed.thread);
      return false;
    }
    if (!kernel::MessageInRange(routed.msg.message, filterMin, filterMax)) return false;
    if (!PassesWindowFilter(filter, routed.window)) return false;
    *msg = routed.msg;
    // A peek leaves the event queued and the tap state, key state and activation untouched.
    if (!remove) return true;
    taken = events_.front();
    events_.pop_front();
    if (taken.kind == InputEvent::Kind::StylusDown) {
      stylusDown_ = true;
      // Forgetting the window after a double tap makes a third quick tap a plain one: taps at 0,
      // 200 and 400 ms give down, double, down.
      lastTapWindow_ = msg->message == WM_LBUTTONDBLCLK ? nullptr : routed.window;
      lastTapTime_ = msg->time;
      lastTapPoint_ = taken.point;
    } else if (taken.kind == InputEvent::Kind::StylusUp) {
      stylusDown_ = false;
    }
  }
  // Runs without mutex_, because activation sends messages to windows, and a handler that looks
  // for input would lock it a second time.
  AfterTaken(taken, routed);
  return true;
}

void InputRouter::AfterTaken(const InputEvent& event, const Routed& routed) {
  switch (event.kind) {
    case InputEvent::Kind::StylusDown:
      SetSyncKeyDown(VK_LBUTTON, true);
      ActivateForTap(routed.window);
      break;
    case InputEvent::Kind::StylusUp:
      SetSyncKeyDown(VK_LBUTTON, false);
      break;
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp:
      SetSyncKeyDown(event.key, event.kind == InputEvent::Kind::KeyDown);
      break;
    default:
      break;
  }
}

}  // namespace quorix::windows
