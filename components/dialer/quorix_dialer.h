// QuorixDialer: the suite's phone dialer component, a shared library that the
// find tool links by import and initialises at start-up with the resource
// library. This build records each call in "dialer-calls.log" in the device
// folder (format in components/editor/call_log.h) and answers 0.
#pragma once

#include "platform/types.h"

extern "C" {
__attribute__((visibility("default"))) int QuorixDialer_Initialize(HINSTANCE resourceLibrary);
}
