// The last error is per thread, as on the handheld: a failure on one thread never
// changes what another thread reads.
#include "platform/errors.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD error) { t_lastError = error; }
