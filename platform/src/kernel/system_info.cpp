// System queries: version, platform type, and the message beep.
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "kernel/system_parameters.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

std::atomic<SystemParametersHandler> g_handler{nullptr};

// The answers of a handheld of the CE 5 family.
constexpr DWORD kMajorVersion = 5;
constexpr DWORD kMinorVersion = 2;
constexpr DWORD kBuildNumber = 1236;
constexpr WideStringView kPlatformType = u"PocketPC";

}  // namespace

void SetSystemParametersHandler(SystemParametersHandler handler) { g_handler.store(handler); }

}  // namespace quorix::kernel

BOOL GetVersionExW(OSVERSIONINFOW* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->dwMajorVersion = quorix::kernel::kMajorVersion;
  info->dwMinorVersion = quorix::kernel::kMinorVersion;
  info->dwBuildNumber = quorix::kernel::kBuildNumber;
  info->dwPlatformId = VER_PLATFORM_WIN32_CE;
  std::fill(std::begin(info->szCSDVersion), std::end(info->szCSDVersion), WCHAR{0});
  return TRUE;
}

BOOL SystemParametersInfoW(UINT action, UINT param, LPVOID data, UINT winIni) {
  if (auto handler = quorix::kernel::g_handler.load()) {
    BOOL result = FALSE;
    if (handler(action, param, data, winIni, &result)) return result;
  }
  if (action != SPI_GETPLATFORMTYPE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // param is the size of the caller's buffer in bytes.
  const WideStringView type = quorix::kernel::kPlatformType;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (param < (type.size() + 1) * sizeof(WCHAR)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = static_cast<WCHAR*>(data);
  std::copy(type.begin(), type.end(), out);
  out[type.size()] = 0;
  return TRUE;
}

BOOL MessageBeep(UINT) {
  // A bell only where a person hears it; nothing in logs or pipes.
  if (::isatty(STDERR_FILENO)) {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, "\a", 1);
  }
  return TRUE;
}
