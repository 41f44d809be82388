// A private Xvfb server for one test, and what the test does on it: find a window
// by its title, send it real input with xdotool, read its pixels back, and ask it
// to close as a window manager's close button does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xwindow_test {

class XServer {
 public:
  // Starts Xvfb on a free display with a 640 x 480 screen; check running().
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool running() const { return display_ != nullptr; }
  // Why it is not running, for the skip message.
  const std::string& failure() const { return failure_; }
  // ":N", for DISPLAY.
  const std::string& name() const { return name_; }

  // The first mapped window with this title, waiting up to the guard time.
  std::optional<unsigned long> WaitForWindow(const std::string& title) const;
  // The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
  std::vector<std::uint32_t> Pixels(unsigned long window, int& width, int& height) const;
  // The close request a window manager sends for its close button.
  bool RequestClose(unsigned long window) const;
  // Ends the server (as when a person's X session ends): every client's
  // connection breaks. The server cannot be used afterwards.
  void Stop();

 private:
  pid_t server_ = -1;
  void* display_ = nullptr;  // Display*, opened once the server answers
  std::string name_;
  std::string failure_;
};

// Whether a program is on the PATH.
bool OnPath(const std::string& program);
// Runs xdotool with the arguments on the server; true when it ends with 0.
bool Xdotool(const XServer& server, const std::string& arguments);

}  // namespace xwindow_test
