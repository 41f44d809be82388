// The interactive display: one SDL2 window showing the device screen scaled to
// fit, with the mouse as the stylus, keyboard keys and text input, and the
// function keys as the handheld's buttons. SDL runs on a thread of its own, so
// the user-interface threads never poll: frames are handed over, input is
// injected from that thread.
#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"

namespace quorix::display {

class SdlBackend final : public DisplayBackend {
 public:
  // Null when SDL cannot open a window.
  static std::unique_ptr<SdlBackend> Open();
  ~SdlBackend() override;

  const char* Name() const override { return "sdl"; }
  void Present(const FrameView& frame) override;
  void Raise() override;
  void ShowTitle(WideStringView title) override;

 private:
  SdlBackend() = default;
  void Run();
  bool OpenWindow();
  void CloseWindow();
  void ShowPendingFrame();
  void ShowPendingTitle();
  // One zoom step larger (+1) or smaller (-1): the window's size changes.
  void Zoom(int direction);
  void HandleEvent(const SDL_Event& event);
  void Wake();
  // The X connection broke: the SDL thread stops, the program is asked to close.
  static void OnDisplayLost(const char* displayName, void* context);

  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> raise_{false};
  std::atomic<bool> lost_{false};
  Uint32 wakeEvent_ = 0;

  // Start handshake with the SDL thread.
  std::mutex startMutex_;
  std::condition_variable started_;
  enum class StartState { Pending, Open, Failed } startState_ = StartState::Pending;

  // The newest frame, waiting to be shown.
  std::mutex frameMutex_;
  std::vector<std::uint32_t> pending_;
  int pendingWidth_ = 0;
  int pendingHeight_ = 0;
  bool fresh_ = false;
  // The foreground window's title for the window's title bar.
  std::string pendingTitle_;
  bool freshTitle_ = false;

  // Owned by the SDL thread.
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool stylusDown_ = false;
  int zoom_ = 1;
  POINT pointer_{0, 0};  // where the mouse was last, on the device screen
  // Characters already made from key presses that SDL's text input repeats.
  std::u16string echoes_;
};

}  // namespace quorix::display
