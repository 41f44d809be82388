// The SDL2 display (see sdl_backend.h).
#include "sdl/sdl_backend.h"

#include <algorithm>
#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display_factories.h"
#include "platform/screen.h"
#include "platform/wide_string.h"
#include "platform/windows.h"
#include "sdl/sdl_display_loss.h"
#include "sdl/sdl_keys.h"
#include "sdl/sdl_zoom.h"

namespace quorix::display {
namespace {

// +1 for Ctrl with plus (or the = key it shares), -1 for Ctrl with minus, else 0.
int ZoomDirection(SDL_Keycode key, Uint16 modifiers) {
  // SDL sets KMOD_CTRL for either Ctrl key, so the test passes when any of its bits is present,
  // whatever other modifiers are held.
  if (!(modifiers & KMOD_CTRL)) return 0;
  if (key == SDLK_PLUS || key == SDLK_EQUALS || key == SDLK_KP_PLUS) return 1;
  if (key == SDLK_MINUS || key == SDLK_KP_MINUS) return -1;
  return 0;
}

}  // namespace

// Starts the SDL thread and blocks until Run has reported whether the window opened, so a caller
// gets a working backend or null. The wait tests startState_, so a report made before the wait
// begins is not missed.
std::unique_ptr<SdlBackend> SdlBackend::Open() {
  std::unique_ptr<SdlBackend> backend(new SdlBackend());
  backend->thread_ = std::thread(&SdlBackend::Run, backend.get());
  std::unique_lock lock(backend->startMutex_);
  backend->started_.wait(lock, [&] { return backend->startState_ != StartState::Pending; });
  if (backend->startState_ == StartState::Failed) {
    lock.unlock();
    // After reporting failure, Run still calls CloseWindow on this object; the join keeps the
    // object alive until that is done.
    backend->thread_.join();
    return nullptr;
  }
  return backend;
}

SdlBackend::~SdlBackend() {
  // Set before Wake, so that the woken loop sees it. If no wake event can be sent, the loop still
  // notices within its 250 ms wait.
  stopping_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
}

void SdlBackend::Wake() {
  // Waking the SDL thread writes to the X connection: not once it is gone.
  if (wakeEvent_ == 0 || lost_) return;
  // HandleEvent ignores this event type. Its one effect is to end the wait in Run, which then
  // looks at the flags and the pending title and frame.
  SDL_Event event{};
  event.type = wakeEvent_;
  SDL_PushEvent(&event);
}

// Copies the frame into pending_ with its rows packed, dropping whatever the stride adds: at width
// 240, row 2 starts at index 480. A frame not yet shown is overwritten, so the SDL thread shows
// the newest one and the caller never waits for a queue.
void SdlBackend::Present(const FrameView& frame) {
  {
    std::lock_guard lock(frameMutex_);
    pending_.resize(static_cast<std::size_t>(frame.width) * frame.height);
    for (int row = 0; row < frame.height; ++row)
      std::memcpy(&pending_[static_cast<std::size_t>(row) * frame.width], frame.pixels + row * frame.stride,
                  frame.width * sizeof(std::uint32_t));
    pendingWidth_ = frame.width;
    pendingHeight_ = frame.height;
    fresh_ = true;
  }
  // Called after the lock is released, so the woken thread does not run straight into frameMutex_.
  Wake();
}

void SdlBackend::Raise() {
  raise_ = true;
  Wake();
}

void SdlBackend::ShowTitle(WideStringView title) {
  std::string utf8 = WideToUtf8(title);
  if (utf8.empty()) utf8 = "Quorix device";
  {
    std::lock_guard lock(frameMutex_);
    // An unchanged title wakes nobody. pendingTitle_ starts empty and utf8 cannot be empty here,
    // so the first title always gets through.
    if (utf8 == pendingTitle_) return;
    pendingTitle_ = std::move(utf8);
    freshTitle_ = true;
  }
  Wake();
}

void SdlBackend::ShowPendingTitle() {
  std::string title;
  {
    std::lock_guard lock(frameMutex_);
    if (!freshTitle_) return;
    freshTitle_ = false;
    // Copied rather than moved, because ShowTitle compares the next title with it. The copy also
    // lets the SDL call run without the lock.
    title = pendingTitle_;
  }
  SDL_SetWindowTitle(window_, title.c_str());
}

void SdlBackend::Zoom(int direction) {
  const int zoom = StepZoom(zoom_, direction);
  // At either end of the range StepZoom returns the same step, and the window is left alone.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  const ScreenMetrics& screen = DeviceScreenMetrics();
  SDL_SetWindowSize(window_, screen.width * zoom_, screen.height * zoom_);
  std::lock_guard lock(frameMutex_);
  // Marks the frame already held for drawing again at the new size; before the first Present there
  // is none. No Wake is needed, since Run calls ShowPendingFrame after handling events.
  fresh_ = !pending_.empty();
}

bool SdlBackend::OpenWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  wakeEvent_ = SDL_RegisterEvents(1);
  const ScreenMetrics& screen = DeviceScreenMetrics();
  SDL_DisplayMode desktop{};
  const int desktopHeight = SDL_GetDesktopDisplayMode(0, &desktop) == 0 ? desktop.h : 0;
  zoom_ = ChooseZoom(std::getenv("QUORIX_ZOOM"), desktopHeight, screen.height);
  // Each device pixel becomes a square of whole window pixels, sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  window_ = SDL_CreateWindow("Quorix device", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen.width * zoom_,
                             screen.height * zoom_, 0);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  // renderer_ is also null when the window could not be created, so this one test covers both
  // failures. Run then calls CloseWindow for whatever was opened.
  if (!renderer_) return false;
  WatchForDisplayLoss(window_, &SdlBackend::OnDisplayLost, this);
  // The renderer scales the screen to the window and maps mouse positions back.
  SDL_RenderSetLogicalSize(renderer_, screen.width, screen.height);
  SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  SDL_StartTextInput();
  SDL_SetRenderDrawColor(renderer_, 0x40, 0x40, 0x40, 0xFF);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

// Runs on the SDL thread and also cleans up after a partly failed OpenWindow, hence the null
// tests. The texture goes before its renderer, and the renderer before its window.
void SdlBackend::CloseWindow() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_Quit();
}

void SdlBackend::Run() {
  bool opened = OpenWindow();
  {
    std::lock_guard lock(startMutex_);
    startState_ = opened ? StartState::Open : StartState::Failed;
  }
  started_.notify_all();
  if (!opened) {
    CloseWindow();
    return;
  }
  while (!stopping_ && !lost_) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, 250)) {
      HandleEvent(event);
      while (SDL_PollEvent(&event)) HandleEvent(event);
    }
    // The exchange takes the request and clears it in one step; several Raise calls before this
    // point become one.
    if (raise_.exchange(false)) SDL_RaiseWindow(window_);
    ShowPendingTitle();
    ShowPendingFrame();
  }
  // Without its X server SDL cannot take its window down; what it holds goes
  // with the process, which is ending.
  if (!lost_) CloseWindow();
}

void SdlBackend::OnDisplayLost(const char* displayName, void* context) {
  auto* backend = static_cast<SdlBackend*>(context);
  // Set before anything else, so that a Present or ShowTitle called while the program closes no
  // longer reaches the connection through Wake.
  backend->lost_ = true;
  std::fprintf(stderr, "%s: the connection to the display %s was lost; the program ends.\n",
               program_invocation_short_name, displayName);
  // The program ends as on its window's close button: what it saves at a
  // normal end is saved.
  InputEvent close;
  close.kind = InputEvent::Kind::CloseRequest;
  backend->Inject(close);
}

void SdlBackend::ShowPendingFrame() {
  if (lost_) return;
  // Held until the frame is drawn, so that Present cannot resize pending_ while SDL reads from it.
  std::lock_guard lock(frameMutex_);
  if (!fresh_) return;
  fresh_ = false;
  if (!texture_ || textureWidth_ != pendingWidth_ || textureHeight_ != pendingHeight_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, pendingWidth_,
                                 pendingHeight_);
    textureWidth_ = pendingWidth_;
    textureHeight_ = pendingHeight_;
  }
  if (!texture_) return;
  // The pitch is in bytes: a row of 240 pixels takes 960.
  SDL_UpdateTexture(texture_, nullptr, pending_.data(), pendingWidth_ * static_cast<int>(sizeof(std::uint32_t)));
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

// Turns one SDL event into at most one InputEvent, except for text, which injects one per UTF-16
// unit. Cases that break reach the Inject at the end; those that return have nothing more to pass
// on.
void SdlBackend::HandleEvent(const SDL_Event& event) {
  InputEvent input;
  switch (event.type) {
    case SDL_QUIT:
      input.kind = InputEvent::Kind::CloseRequest;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT) return;
      stylusDown_ = event.type == SDL_MOUSEBUTTONDOWN;
      input.kind = stylusDown_ ? InputEvent::Kind::StylusDown : InputEvent::Kind::StylusUp;
      input.point = POINT{event.button.x, event.button.y};
      break;
    case SDL_MOUSEMOTION:
      // Kept even while the button is up, because wheel events take their position from it.
      pointer_ = POINT{event.motion.x, event.motion.y};
      if (!stylusDown_) return;
      input.kind = InputEvent::Kind::StylusMove;
      input.point = POINT{event.motion.x, event.motion.y};
      break;
    case SDL_MOUSEWHEEL: {
      const int turn = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
      if (turn == 0) return;
      input.kind = InputEvent::Kind::Wheel;
      input.point = pointer_;
      input.wheel = turn * WHEEL_DELTA;
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Ctrl+plus and Ctrl+minus zoom the window; the device never sees them.
      if (const int direction = ZoomDirection(event.key.keysym.sym, event.key.keysym.mod)) {
        // The key-up is swallowed too, or the device would see a release without its press.
        if (event.type == SDL_KEYDOWN) Zoom(direction);
        return;
      }
      MappedKey mapped = MapSdlKey(event.key.keysym.sym, event.key.keysym.mod);
      if (mapped.virtualKey == 0) return;
      input.kind = event.type == SDL_KEYDOWN ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
      input.key = mapped.virtualKey;
      // Remembers the character this press will make: pressing "a" queues "a", and the text input
      // "a" that follows is dropped against it.
      if (event.type == SDL_KEYDOWN && mapped.echo) {
        constexpr std::size_t kMaxEchoes = 16;  // text input that never comes must not pile up
        if (echoes_.size() == kMaxEchoes) echoes_.erase(0, 1);
        echoes_.push_back(mapped.echo);
      }
      break;
    }
    case SDL_TEXTINPUT:
      // Key presses become characters through TranslateMessage, as on the
      // handheld; text input only adds what no key press made (other layouts,
      // composed characters).
      for (char16_t unit : Utf8ToWide(event.text.text)) {
        if (!echoes_.empty() && echoes_.front() == unit) {
          echoes_.erase(0, 1);
          continue;
        }
        // A mismatch means the queue no longer matches the text arriving. With "ab" queued and "é"
        // received, both are forgotten, so they cannot swallow later characters, and "é" is
        // injected.
        echoes_.clear();
        InputEvent character;
        character.kind = InputEvent::Kind::Character;
        character.character = unit;
        Inject(character);
      }
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        std::lock_guard lock(frameMutex_);
        fresh_ = !pending_.empty();
      }
      return;
    default:
      return;
  }
  Inject(input);
}

std::unique_ptr<DisplayBackend> MakeSdlBackend() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An empty variable counts as unset. Without either display, null is returned before a thread is
  // started or SDL is touched.
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return nullptr;
  return SdlBackend::Open();
}

}  // namespace quorix::display
