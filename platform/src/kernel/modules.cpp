// Libraries by name: LoadLibraryW, GetProcAddressW, FreeLibrary, GetModuleHandleW
// and GetModuleFileNameW, on dlopen. A library name maps to lib<name>.so beside
// the program; device paths of modules are those of an installation in
// "\Program Files\Quorix".
#include "kernel/modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "kernel/program_folder.h"
#include "platform/device_paths.h"
#include "platform/kernel.h"

namespace quorix::kernel {
namespace {

struct Module {
  int loads = 0;           // LoadLibraryW calls not yet matched by FreeLibrary
  bool permanent = false;  // the program itself, or a library it was linked with
};

// Keyed by dlopen handle, which is the same for repeated opens of one library, so its loads add up
// in one entry. The mutex guards the map and the counts in it.
struct ModuleTable {
  std::mutex mutex;
  std::map<void*, Module> modules;
};

ModuleTable& TheModules() {
  // Never destroyed, so modules can still be looked up or freed while static destructors run at
  // exit.
  static ModuleTable* table = new ModuleTable;
  return *table;
}

// "quorixres", "quorixres.dll", "\Windows\quorixres.dll" -> "quorixres".
std::optional<WideString> BaseName(WideStringView name) {
  const std::size_t slash = name.find_last_of(u"\\/");
  if (slash != WideStringView::npos) name.remove_prefix(slash + 1);
  // At most one suffix is taken off: "a.so.dll" becomes "a.so", not "a".
  for (WideStringView suffix : {WideStringView(u".dll"), WideStringView(u".so"), WideStringView(u".exe")}) {
    if (EndsWithIgnoringCase(name, suffix)) {
      name.remove_suffix(suffix.size());
      break;
    }
  }
  // A name that ends in a slash, or is nothing but a suffix, leaves an empty base and names no
  // library.
  if (name.empty() || name == u"." || name == u"..") return std::nullopt;
  return WideString(name);
}

// The host file of a library name, beside the program.
std::optional<std::filesystem::path> LibraryFile(LPCWSTR name) {
  auto base = BaseName(WideView(name));
  if (!base) return std::nullopt;
  // Any folder in the name is already gone, so "\Windows\quorixres.dll" is looked for as
  // "libquorixres.so" in the program's folder only.
  auto file = FindInFolderIgnoringCase(ProgramFolder(), u"lib" + *base + u".so");
  std::error_code error;
  if (!file || !std::filesystem::is_regular_file(*file, error)) return std::nullopt;
  return file;
}

bool IsProgramName(LPCWSTR name) {
  auto base = BaseName(WideView(name));
  return base && DeviceNamesEqual(*base, Utf8ToWide(ProgramPath().filename().string()));
}

WideString DevicePathOf(void* native) {
  WideString path(kInstallFolder);
  path += u'\\';
  // Tested first because the main program's link map carries an empty name, from which no file
  // name could be taken.
  if (native == ProgramModule()) return path + Utf8ToWide(ProgramPath().filename().string()) + u".exe";
  link_map* map = nullptr;
  std::string file;
  if (::dlinfo(native, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
    file = std::filesystem::path(map->l_name).filename().string();
  }
  if (file.starts_with("lib")) file.erase(0, 3);
  // Cuts from the first ".so", so a version after it goes too: "libquorixres.so.1" gives
  // "quorixres" and ends up as "quorixres.dll".
  if (const auto dot = file.find(".so"); dot != std::string::npos) file.erase(dot);
  return path + Utf8ToWide(file) + u".dll";
}

}  // namespace

void* NativeModuleHandle(HMODULE module) {
  if (!module) return nullptr;
  ModuleTable& table = TheModules();
  std::lock_guard lock(table.mutex);
  // The handle is only compared with the keys, never dereferenced, so an arbitrary value can be
  // tested here.
  return table.modules.count(module) ? static_cast<void*>(module) : nullptr;
}

HMODULE ProgramModule() {
  // Runs once, on the first call, and takes the table's mutex; a caller already holding that mutex
  // would deadlock, so call this before locking. The permanent entry makes NativeModuleHandle
  // accept the program's handle.
  static HMODULE const program = [] {
    void* native = ::dlopen(nullptr, RTLD_NOW);
    ModuleTable& table = TheModules();
    std::lock_guard lock(table.mutex);
    table.modules[native].permanent = true;
    return static_cast<HMODULE>(native);
  }();
  return program;
}

}  // namespace quorix::kernel

HINSTANCE LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The program's handle is given out without counting a load; FreeLibrary accepts it through its
  // permanent mark.
  if (quorix::kernel::IsProgramName(name)) return quorix::kernel::ProgramModule();
  auto file = quorix::kernel::LibraryFile(name);
  if (!file) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Opened before the table is locked, because the library's initialisers run inside dlopen and
  // may call back into these functions, whose mutex is not recursive.
  void* native = ::dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!native) {
    SetLastError(ERROR_BAD_FORMAT);
    return nullptr;
  }
  auto& table = quorix::kernel::TheModules();
  std::lock_guard lock(table.mutex);
  // Creates the entry on the first load. Each count stands for one dlopen reference, which
  // FreeLibrary gives back with one dlclose.
  ++table.modules[native].loads;
  return static_cast<HINSTANCE>(native);
}

FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName) {
  void* native = quorix::kernel::NativeModuleHandle(module);
  if (!native) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Values below 0x10000 are ordinals, which host libraries do not have.
  if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  void* symbol = ::dlsym(native, WideToUtf8(WideView(procName)).c_str());
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  auto& table = quorix::kernel::TheModules();
  std::lock_guard lock(table.mutex);
  auto found = table.modules.find(module);
  if (found == table.modules.end() || (found->second.loads == 0 && !found->second.permanent)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (found->second.loads == 0) return TRUE;  // the program or an import: stays
  ::dlclose(module);
  // With two loads the first call leaves 1 and the entry stays; the second reaches 0 and erases
  // it, after which the handle is no longer accepted. Permanent modules keep their entry at 0.
  if (--found->second.loads == 0 && !found->second.permanent) table.modules.erase(found);
  return TRUE;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name || quorix::kernel::IsProgramName(name)) return quorix::kernel::ProgramModule();
  auto file = quorix::kernel::LibraryFile(name);
  // RTLD_NOLOAD yields a handle only when the library is already in the process; asking for a
  // handle never loads one.
  void* native = file ? ::dlopen(file->c_str(), RTLD_NOW | RTLD_NOLOAD) : nullptr;
  if (!native) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ::dlclose(native);  // NOLOAD still counted a reference; a module handle holds none
  auto& table = quorix::kernel::TheModules();
  std::lock_guard lock(table.mutex);
  // Adds an entry when there is none, since NativeModuleHandle accepts only handles found in the
  // table.
  auto& module = table.modules[native];
  // Loaded without LoadLibraryW, so linked with the program: it stays for good.
  if (module.loads == 0) module.permanent = true;
  return static_cast<HMODULE>(native);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
  void* native = module ? quorix::kernel::NativeModuleHandle(module) : quorix::kernel::ProgramModule();
  if (!native) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!fileName || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const WideString path = quorix::kernel::DevicePathOf(native);
  // One place is kept for the terminator. size is at least 1 here; with 0 the subtraction would
  // wrap round to a huge limit.
  const auto copied = static_cast<DWORD>(std::min<std::size_t>(path.size(), size - 1));
  std::copy_n(path.data(), copied, fileName);
  fileName[copied] = 0;
  // A cut path is reported by returning the full size: with 30 characters and size 10, nine are
  // copied, the zero goes to index 9 and 10 is returned. A path that fits returns its length
  // without the zero, which is always below size.
  if (copied < path.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return copied;
}
