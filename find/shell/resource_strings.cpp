// Resource library access (see resource_strings.h).
#include "find/shell/resource_strings.h"

#include "platform/message_box.h"
#include "platform/resources.h"

namespace {

// Holds the two module handles that the shell takes its texts and resources from.
// SetShellInstances stores them at start-up and clears them at the end; lookups in between read
// the resource library's handle.
struct ShellInstances {
  HINSTANCE resourceLibrary = nullptr;
  HINSTANCE own = nullptr;
};

ShellInstances& Instances() {
  static ShellInstances instances;
  return instances;
}

}  // namespace

HINSTANCE ResourceInstance() { return Instances().resourceLibrary; }
HINSTANCE OwnInstance() { return Instances().own; }

void SetShellInstances(HINSTANCE resourceLibrary, HINSTANCE own) {
  Instances().resourceLibrary = resourceLibrary;
  Instances().own = own;
}

LPCWSTR LoadResourceString(UINT id) {
  HINSTANCE library = ResourceInstance();
  // With a null buffer the result is used as the address of the text inside the library, so
  // nothing is copied and the pointer is good only while the library stays loaded.
  auto text = library ? reinterpret_cast<LPCWSTR>(LoadStringW(library, id, nullptr, 0)) : nullptr;
  // Callers never get null: a missing library or string gives an empty text.
  return text ? text : u"";
}

int ResourceMessageBox(HWND owner, UINT textId, UINT titleId, UINT style) {
  return MessageBoxW(owner, LoadResourceString(textId), LoadResourceString(titleId), style);
}
