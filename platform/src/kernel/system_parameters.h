// SystemParametersInfoW is answered in two places: the kernel knows the
// platform type (SPI_GETPLATFORMTYPE); the windows area owns the actions about
// the screen and windows (work area, fonts, ...) and installs a handler for
// them. An action neither answers fails with ERROR_INVALID_PARAMETER.
#pragma once

#include "platform/types.h"

namespace quorix::kernel {

// Returns true when it handled action, with the call's result in *result (and
// the last error set by the handler when that result is FALSE).
using SystemParametersHandler = bool (*)(UINT action, UINT param, LPVOID data, UINT winIni, BOOL* result);

// Installs the windows area's handler (null removes it). Asked before the
// kernel's own actions.
void SetSystemParametersHandler(SystemParametersHandler handler);

}  // namespace quorix::kernel
