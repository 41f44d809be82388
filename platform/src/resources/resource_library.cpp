// Reading a resource library's tables (see platform/resources.h): strings,
// dialog templates and menus, found through the module's exported table.
#include <dlfcn.h>

#include <algorithm>

#include "kernel/modules.h"
#include "platform/errors.h"
#include "platform/resources.h"
#include "platform/wide_string.h"

namespace quorix {
namespace {

const QuorixResourceLibrary* LibraryOf(HINSTANCE module) {
  // A null module stands for the program itself, as in the platform's resource calls.
  void* native = kernel::NativeModuleHandle(module ? module : kernel::ProgramModule());
  if (!native) return nullptr;
  const auto* library = static_cast<const QuorixResourceLibrary*>(::dlsym(native, kResourceLibrarySymbol));
  // A module without the symbol and one whose table has another magic both count as having no
  // resources. The table lies in the module's own memory, so pointers into it last only while the
  // module is loaded.
  return library && library->magic == kResourceLibraryMagic ? library : nullptr;
}

template <typename Record>
const Record* FindById(const Record* records, unsigned count, WORD id) {
  // The table need not be sorted, and when an id occurs twice the first record wins.
  if (!records) return nullptr;
  const Record* end = records + count;
  const Record* found = std::find_if(records, end, [id](const Record& record) { return record.id == id; });
  return found == end ? nullptr : found;
}

}  // namespace

const QuorixDialogResource* FindDialogResource(HINSTANCE module, WORD id) {
  const QuorixResourceLibrary* library = LibraryOf(module);
  return library ? FindById(library->dialogs, library->dialogCount, id) : nullptr;
}

const QuorixMenuResource* FindMenuResource(HINSTANCE module, WORD id) {
  const QuorixResourceLibrary* library = LibraryOf(module);
  return library ? FindById(library->menus, library->menuCount, id) : nullptr;
}

}  // namespace quorix

LONG_PTR LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  const QuorixResourceLibrary* library = quorix::LibraryOf(instance);
  // The range check comes before the cast: without it id 0x10001 would be cut to 1 and find the
  // wrong string.
  const QuorixStringResource* found =
      library && id <= 0xFFFF ? quorix::FindById(library->strings, library->stringCount, static_cast<WORD>(id)) : nullptr;
  if (!found || !found->text) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  // Without a buffer the caller gets the address of the text itself instead of a length, whatever
  // size says. This is why the return type is pointer-sized.
  if (!buffer) return reinterpret_cast<LONG_PTR>(found->text);
  if (size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WideStringView text = WideView(found->text);
  // One unit is kept for the terminating zero: Cancel with size 4 gives Can and returns 3, and
  // size 1 gives an empty string and returns 0.
  std::size_t copied = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(text.data(), copied, buffer);
  buffer[copied] = 0;
  return static_cast<LONG_PTR>(copied);
}
