// Finding a module's embedded resources through its exported table (see
// platform/embedded_resources.h). The module handle is validated by the kernel
// before its symbols are read.
#include "platform/embedded_resources.h"

#include <dlfcn.h>

#include <cctype>
#include <string_view>

#include "kernel/modules.h"
#include "platform/gdi.h"
#include "platform/wide_string.h"

namespace quorix {
namespace {

bool SameName(const char* stored, LPCWSTR wanted) {
  WideStringView wide = WideView(wanted);
  std::string_view narrow(stored);
  if (narrow.size() != wide.size()) return false;
  for (std::size_t index = 0; index < wide.size(); ++index) {
    if (wide[index] > 0x7F) return false;
    if (std::tolower(static_cast<unsigned char>(narrow[index])) != std::tolower(static_cast<int>(wide[index])))
      return false;
  }
  return true;
}

// A numeric name given as text "#123" counts as the number, as on the platform.
bool Matches(unsigned storedNumber, const char* storedName, LPCWSTR wanted) {
  if (IS_INTRESOURCE(wanted)) return !storedName && storedNumber == reinterpret_cast<UINT_PTR>(wanted);
  if (storedName) return SameName(storedName, wanted);
  WideStringView text = WideView(wanted);
  if (text.size() < 2 || text[0] != u'#') return false;
  unsigned number = 0;
  for (char16_t digit : text.substr(1)) {
    if (digit < u'0' || digit > u'9' || number > 0xFFFF) return false;
    number = number * 10 + (digit - u'0');
  }
  return number == storedNumber;
}

}  // namespace

std::span<const unsigned char> FindEmbeddedResource(HMODULE module, LPCWSTR type, LPCWSTR name) {
  if (!module) module = kernel::ProgramModule();
  void* native = kernel::NativeModuleHandle(module);
  if (!native || !type || !name) return {};
  const auto* table = static_cast<const QuorixEmbeddedResourceTable*>(::dlsym(native, kEmbeddedResourceSymbol));
  if (!table || table->magic != kEmbeddedResourceMagic) return {};
  for (unsigned index = 0; index < table->count; ++index) {
    const QuorixEmbeddedResource& entry = table->entries[index];
    if (Matches(entry.type, entry.typeName, type) && Matches(entry.id, entry.name, name))
      return {entry.data, entry.size};
  }
  return {};
}

}  // namespace quorix
