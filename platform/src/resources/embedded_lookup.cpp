// FindResourceW, LoadResource, LockResource and SizeofResource over a module's
// embedded resources (see platform/embedded_resources.h). A resource handle
// names one found resource and stays valid for the life of the process, as a
// module's resources do on the platform.
#include <map>
#include <memory>
#include <mutex>

#include "platform/errors.h"
#include "platform/resources.h"

namespace {

struct FoundResource {
  std::span<const unsigned char> bytes;
};

class FoundResources {
 public:
  static FoundResources& Instance() {
    static FoundResources* resources = new FoundResources;  // handles outlive every static user
    return *resources;
  }
  HRSRC Remember(std::span<const unsigned char> bytes) {
    std::lock_guard lock(mutex_);
    auto& slot = byData_[bytes.data()];
    if (!slot) slot = std::make_unique<FoundResource>(FoundResource{bytes});
    return reinterpret_cast<HRSRC>(slot.get());
  }
  const FoundResource* Find(HRSRC handle) {
    std::lock_guard lock(mutex_);
    for (const auto& [data, found] : byData_)
      if (reinterpret_cast<HRSRC>(found.get()) == handle) return found.get();
    return nullptr;
  }

 private:
  std::mutex mutex_;
  std::map<const unsigned char*, std::unique_ptr<FoundResource>> byData_;
};

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  std::span<const unsigned char> bytes = quorix::FindEmbeddedResource(module, type, name);
  if (bytes.empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return FoundResources::Instance().Remember(bytes);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  const FoundResource* found = FoundResources::Instance().Find(resource);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<unsigned char*>(found->bytes.data());
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  const FoundResource* found = FoundResources::Instance().Find(resource);
  if (!found) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(found->bytes.size());
}
