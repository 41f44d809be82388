// The test's Xvfb server; see x_server.h.
#include "x_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

// Runs a child X server and keeps one Xlib connection to it, through which windows are found, read
// and asked to close. The constructor picks a display number, spawns the server and polls until a
// connection opens; only then is display_ set, and the window calls need it. Input takes another
// path: xdotool runs as a separate process that finds the server by its display name. Stopping
// closes the connection and then ends and reaps the child.
extern char** environ;

namespace xwindow_test {
namespace {

// A guard against a server or program that never answers; a working one takes
// well under a second.
constexpr auto kGuard = std::chrono::seconds(30);

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// The test reads other clients' windows, which they may destroy between the
// tree's listing and the read of a title or image. Xlib's own handler would end
// the test process in the middle of the test (with the program it started still
// running); here the call just fails, and its status says so.
int IgnoreRequestErrors(Display*, XErrorEvent*) { return 0; }

// Searches depth first, testing each child before its own subtree, and stops at the first match.
// IsViewable requires every ancestor to be mapped too, so a titled window under a hidden parent is
// passed over. A window that vanishes during the walk fails its query and counts as having no
// match.
std::optional<unsigned long> FindByTitle(Display* display, Window parent, const std::string& title) {
  Window root = 0, parentOut = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) return std::nullopt;
  std::optional<unsigned long> found;
  for (unsigned int i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &name) && name) {
      if (title == name && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
    if (!found) found = FindByTitle(display, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

bool OnPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

XServer::XServer() {
  if (!OnPath("Xvfb")) {
    failure_ = "Xvfb is not installed";
    return;
  }
  // A display number no other server of this machine uses.
  int number = 40 + static_cast<int>(::getpid() % 400);
  // The socket or the lock file alone marks a number as taken. Process 1234 starts at 40 + 34 = 74
  // and moves to 75 if either file for 74 exists.
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  name_ = ":" + std::to_string(number);
  const char* argv[] = {"Xvfb", name_.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // Stop() signals any positive server_, so it must not keep a value from a failed spawn.
    server_ = -1;
    failure_ = "Xvfb could not be started";
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kGuard) {
    if (Display* display = XOpenDisplay(name_.c_str())) {
      XSetErrorHandler(IgnoreRequestErrors);
      display_ = display;
      return;
    }
    int status = 0;
    // WNOHANG makes this a poll. A match means the child has ended and is now reaped, so its id is
    // dropped before Stop() could signal it.
    if (::waitpid(server_, &status, WNOHANG) == server_) {
      server_ = -1;
      failure_ = "Xvfb ended without serving " + name_;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // server_ keeps its id here, so the destructor still ends the silent child.
  failure_ = "Xvfb did not answer on " + name_;
}

XServer::~XServer() { Stop(); }

void XServer::Stop() {
  // The connection closes while the server still lives; Xlib's default reaction to a broken
  // connection is to exit the calling process. The resets make a second call, such as the
  // destructor's, do nothing.
  if (display_) XCloseDisplay(AsDisplay(display_));
  display_ = nullptr;
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    int status = 0;
    ::waitpid(server_, &status, 0);
  }
  server_ = -1;
}

std::optional<unsigned long> XServer::WaitForWindow(const std::string& title) const {
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < kGuard) {
    Display* display = AsDisplay(display_);
    XSync(display, False);
    if (auto found = FindByTitle(display, DefaultRootWindow(display), title)) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return std::nullopt;
}

std::vector<std::uint32_t> XServer::Pixels(unsigned long window, int& width, int& height) const {
  Display* display = AsDisplay(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  // Fails for a window that is not viewable, which gives the empty result. Width and height are
  // written only after success.
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return {};
  width = attributes.width;
  height = attributes.height;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
  XDestroyImage(image);
  return pixels;
}

bool XServer::RequestClose(unsigned long window) const {
  Display* display = AsDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window. True means it was
  // sent, not that the window closed.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  // Xlib buffers requests; the sync pushes this one out now.
  XSync(display, False);
  return sent;
}

bool Xdotool(const XServer& server, const std::string& arguments) {
  return std::system(("DISPLAY=" + server.name() + " xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace xwindow_test
