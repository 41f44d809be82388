// QuorixForward: hands its own command line to the suite's main program while
// that program runs, asking it to stay in the background (" NoActivate").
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

}  // namespace

int WinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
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
