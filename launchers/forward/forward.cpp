// QuorixForward: hands its own command line to the suite's main program while
// that program runs, asking it to stay in the background (" NoActivate").
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "platform/wide_string.h"
#include "platform/windows.h"
#include "suite_program.h"

namespace {

constexpr WCHAR kMainWindowClass[] = u"Quorix App";
constexpr WCHAR kNoActivate[] = u" NoActivate";
constexpr std::size_t kNoActivateUnits = sizeof(kNoActivate) / sizeof(WCHAR) - 1;
// The forwarded line: the own command line, " NoActivate" and the zero.
constexpr std::size_t kForwardUnits = 360;
constexpr std::size_t kLongestOwnLine = kForwardUnits - kNoActivateUnits - 1;  // 348

constexpr char kUsage[] =
    "usage: QuorixForward [COMMAND LINE]\n"
    "Hands its command line, with \" NoActivate\" after it, to the suite's main\n"
    "program (the registry value AppLocation of HKEY_LOCAL_MACHINE\\Software\\Halvern\\Quorix)\n"
    "while that program runs, so that it stays in the background; does nothing when\n"
    "it does not run or the line is longer than 348 characters.\n";

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  // A person's --help is answered here, not handed on as a command.
  if (WideView(commandLine) == u"--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!FindWindowW(kMainWindowClass, nullptr)) return 0;

  WCHAR appLocation[quorix::launchers::kAppLocationUnits];
  if (!quorix::launchers::ReadAppLocation(appLocation)) return 0;

  // A command line that leaves no room for " NoActivate" is not forwarded at
  // all: cut short it could ask the main program for something else.
  const std::size_t ownUnits = WideLength(commandLine);
  if (ownUnits > kLongestOwnLine) return 0;
  WCHAR forwarded[kForwardUnits];
  if (ownUnits != 0) std::memcpy(forwarded, commandLine, ownUnits * sizeof(WCHAR));
  std::memcpy(forwarded + ownUnits, kNoActivate, (kNoActivateUnits + 1) * sizeof(WCHAR));

  if (appLocation[0] != 0) quorix::launchers::StartSuiteProgram(appLocation, forwarded);
  return 0;
}
