// CompactText (see compact_text.h).
#include "find/records/compact_text.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>

CompactText::Block* CompactText::Share(Block* block) noexcept {
  if (block) block->sharers.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void CompactText::Release::operator()(Block* block) const noexcept {
  // The last sharer sees every write the others made before letting go.
  if (block->sharers.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  block->~Block();
  ::operator delete(static_cast<void*>(block));
}

void CompactText::Assign(WideStringView text) {
  if (text.empty()) {
    block_.reset();
    return;
  }
  if (text.size() > std::numeric_limits<std::uint32_t>::max() - 1) throw std::length_error("CompactText");
  // Built aside first: the text may be a view of this object's own units.
  void* memory = ::operator new(sizeof(Block) + (text.size() + 1) * sizeof(char16_t));
  std::unique_ptr<Block, Release> block(new (memory) Block{{1}, static_cast<std::uint32_t>(text.size())});
  auto* units = reinterpret_cast<char16_t*>(block.get() + 1);
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  block_ = std::move(block);
}

std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << WideToUtf8(text.View()); }
