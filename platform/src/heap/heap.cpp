// The local heap and the task allocator over the C heap. Each block carries a
// small header in front of the caller's bytes with its size and a tag saying
// which allocator made it.
#include "platform/heap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum class Owner : std::uint64_t { Local = 0x4C4F43414C484541ull, Task = 0x5441534B4D454D21ull };

// Two 8-byte words keep the caller's bytes aligned as malloc aligns them.
struct alignas(std::max_align_t) Header {
  std::size_t size;
  Owner owner;
};

Header* HeaderOf(void* block) { return reinterpret_cast<Header*>(block) - 1; }

void* Allocate(Owner owner, std::size_t bytes, bool zero) {
  if (bytes > SIZE_MAX - sizeof(Header)) return nullptr;
  void* raw = zero ? std::calloc(1, sizeof(Header) + bytes) : std::malloc(sizeof(Header) + bytes);
  if (!raw) return nullptr;
  auto* header = ::new (raw) Header{bytes, owner};
  return header + 1;
}

bool OwnedBy(void* block, Owner owner) { return HeaderOf(block)->owner == owner; }

void Release(void* block) {
  Header* header = HeaderOf(block);
  header->owner = Owner{0};
  std::free(header);
}

}  // namespace

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) {
  void* block = Allocate(Owner::Local, bytes, (flags & LMEM_ZEROINIT) != 0);
  if (!block) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

HLOCAL LocalFree(HLOCAL block) {
  if (!block) return nullptr;
  if (!OwnedBy(block, Owner::Local)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
  }
  Release(block);
  return nullptr;
}

HLOCAL LocalReAlloc(HLOCAL block, std::size_t bytes, UINT flags) {
  if (!block || !OwnedBy(block, Owner::Local)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Header* header = HeaderOf(block);
  const std::size_t old = header->size;
  if (bytes <= old) {
    header->size = bytes;
    return block;
  }
  if (!(flags & LMEM_MOVEABLE)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* grown = Allocate(Owner::Local, bytes, false);
  if (!grown) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::memcpy(grown, block, old);
  if (flags & LMEM_ZEROINIT) std::memset(static_cast<BYTE*>(grown) + old, 0, bytes - old);
  Release(block);
  return grown;
}

std::size_t LocalSize(HLOCAL block) { return block && OwnedBy(block, Owner::Local) ? HeaderOf(block)->size : 0; }

LPVOID CoTaskMemAlloc(std::size_t bytes) { return Allocate(Owner::Task, bytes, false); }

void CoTaskMemFree(LPVOID block) {
  if (block && OwnedBy(block, Owner::Task)) Release(block);
}
