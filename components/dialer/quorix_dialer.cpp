// The dialer component (see quorix_dialer.h).
#include "quorix_dialer.h"

#include "call_log.h"

// Records the call and the handle's value in the log and answers 0, whether or not the line was
// written.
extern "C" int QuorixDialer_Initialize(HINSTANCE resourceLibrary) {
  using quorix::component::CallLine;
  quorix::component::AppendCallLogLine("dialer-calls.log",
                                       CallLine("QuorixDialer_Initialize").Handle("library", resourceLibrary));
  return 0;
}
