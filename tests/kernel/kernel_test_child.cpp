// A small program of the layer that the process tests start with CreateProcessW.
// Its command line says what to do; it reports through files in the device folder
// and through its exit code:
//   echo ...            writes its whole command line (UTF-8) to child-command-line.txt
//   exit N              ends with exit code N
//   mutex-probe NAME    creates the named mutex; exit code 183 when it already existed, else 0
//   mutex-hold NAME     creates the named mutex owned, writes child-holds-mutex, then keeps it
//                       until it can lock release.lock (which the test holds), and ends with 0
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device_folder.h"
#include "platform/kernel.h"

namespace {

// Written under a temporary name and renamed, so a reader never sees half a file.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
  }
  std::filesystem::rename(temporary, path);
}

int WaitForRelease() {
  const int fd = ::open((quorix::DeviceFolder() / "release.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 2;
  const int locked = ::flock(fd, LOCK_EX);
  ::close(fd);
  return locked == 0 ? 0 : 2;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand) {
  if (!instance || showCommand != SW_SHOW) return 3;
  const WideString line(WideView(commandLine));
  const auto space = line.find(u' ');
  const WideString verb = line.substr(0, space);
  const WideString argument = space == WideString::npos ? WideString() : line.substr(space + 1);

  if (verb == u"echo") {
    WriteFileAtomically(quorix::DeviceFolder() / "child-command-line.txt", WideToUtf8(line));
    return 0;
  }
  if (verb == u"exit") return std::atoi(WideToUtf8(argument).c_str());
  if (verb == u"mutex-probe") {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, argument.c_str());
    if (!mutex) return 1;
    const int result = GetLastError() == ERROR_ALREADY_EXISTS ? 183 : 0;
    CloseHandle(mutex);
    return result;
  }
  if (verb == u"mutex-hold") {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, argument.c_str());
    if (!mutex) return 1;
    WriteFileAtomically(quorix::DeviceFolder() / "child-holds-mutex", "");
    const int result = WaitForRelease();
    CloseHandle(mutex);
    return result;
  }
  return 4;
}
