// Keeping and reading back the digests of a scan's hits, and the text test on them.
#include "find/records/record_digests.h"

#include <algorithm>
#include <cstring>

#include "find/settings/find_options.h"
#include "platform/case_map.h"

namespace {

constexpr BYTE kNarrowText = 0x80;  // joins the role byte of a text kept one byte per unit
constexpr BYTE kRoleMask = 0x7F;
constexpr BYTE kTextEnd = 0;  // follows each text in the block; no text holds a unit 0
constexpr BYTE kNarrowTextsOnly = 1;
constexpr std::size_t kHeaderBytes = 4;

// Appends count bytes at the end of out.
BYTE* Grow(std::vector<BYTE>& out, std::size_t count) {
  const std::size_t at = out.size();
  out.resize(at + count);
  return out.data() + at;
}

template <typename T>
void AppendValue(std::vector<BYTE>& out, T value) {
  std::memcpy(Grow(out, sizeof value), &value, sizeof value);
}

template <typename T>
T TakeValue(const BYTE*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

DigestOptions CurrentDigestOptions() {
  return {.switches = CurrentSearchSwitches(), .matchCase = GlobalFindOptions().searchCase != 0};
}

RecordDigests::RecordDigests(const DatabaseStamp& stamp, const DigestOptions& options, std::size_t budget)
    : stamp_(stamp), options_(options), budget_(budget) {}

// A digest is laid out as:
//   WORD    length of the block (even)
//   BYTE    kNarrowTextsOnly when every value kept is a narrow text, else 0
//   BYTE    0
//   block   each narrow text's units, then a 0, in the record's order; padded to even
//   values  per value: its role byte, then
//             a text: WORD length; a wide text's units follow, from an even offset
//                     (a narrow text's are in the block)
//             a blob: DWORD length, the bytes
//             Recurring: SHORT
//   0       the end
// The narrow texts sit together so that one search over the block settles
// most of them at once (DigestSearch::FirstInBlock).
bool RecordDigests::AppendText(ValueRole role, WideStringView text) {
  if (text.size() > 0xFFFF) return false;
  const bool matchCase = options_.matchCase;
  const auto seen = [matchCase](WCHAR unit) { return matchCase ? unit : CharLowerUnit(unit); };
  const bool narrow = std::all_of(text.begin(), text.end(), [&](WCHAR unit) { return seen(unit) <= 0xFF; });
  pendingValues_.push_back(static_cast<BYTE>(static_cast<BYTE>(role) | (narrow ? kNarrowText : 0)));
  AppendValue(pendingValues_, static_cast<WORD>(text.size()));
  if (narrow) {
    BYTE* units = Grow(pendingBlock_, text.size() + 1);
    for (WCHAR unit : text) *units++ = static_cast<BYTE>(seen(unit));
    *units = kTextEnd;
    return true;
  }
  if (pendingValues_.size() % 2 != 0) pendingValues_.push_back(0);
  auto* units = Grow(pendingValues_, text.size() * sizeof(WCHAR));
  for (WCHAR unit : text) {
    const WCHAR folded = seen(unit);
    std::memcpy(units, &folded, sizeof folded);
    units += sizeof folded;
  }
  return true;
}

std::uint32_t RecordDigests::Add(std::span<const CEPROPVAL> values) {
  pendingBlock_.clear();
  pendingValues_.clear();
  bool narrowTextsOnly = true;
  for (const CEPROPVAL& value : values) {
    const ValueRole role = RoleOfValue(value, options_.switches);
    switch (role) {
      case ValueRole::Ignored:
        continue;
      case ValueRole::Text:
      case ValueRole::StopText:
        if (!AppendText(role, WideView(value.val.lpwstr))) return kNone;
        if ((pendingValues_[pendingValues_.size() - 1 - sizeof(WORD)] & kNarrowText) == 0) narrowTextsOnly = false;
        break;
      case ValueRole::Categories:
      case ValueRole::Notes:
      case ValueRole::Recurrence: {
        narrowTextsOnly = false;
        const DWORD length = value.val.blob.dwCount;
        if (length > kMaxDigestBytes) return kNone;
        pendingValues_.push_back(static_cast<BYTE>(role));
        AppendValue(pendingValues_, length);
        std::memcpy(Grow(pendingValues_, length), value.val.blob.lpb, length);
        break;
      }
      case ValueRole::Recurring:
        narrowTextsOnly = false;
        pendingValues_.push_back(static_cast<BYTE>(role));
        AppendValue(pendingValues_, value.val.iVal);
        break;
    }
    if (pendingBlock_.size() + pendingValues_.size() > kMaxDigestBytes) return kNone;
  }
  pendingValues_.push_back(static_cast<BYTE>(ValueRole::Ignored));  // the end
  if (pendingBlock_.size() % 2 != 0) pendingBlock_.push_back(kTextEnd);
  const std::size_t size = kHeaderBytes + pendingBlock_.size() + pendingValues_.size();
  if (size > kMaxDigestBytes) return kNone;

  // Digests start at even offsets in chunks that are aligned, so that the two-byte
  // units of a text, at an even offset in the digest, are aligned too.
  usedInLastChunk_ += usedInLastChunk_ % 2;
  if (usedInLastChunk_ + size > kChunkBytes) {
    if ((chunks_.size() + 1) * kChunkBytes > budget_) return kNone;
    chunks_.push_back(std::make_unique_for_overwrite<BYTE[]>(kChunkBytes));
    usedInLastChunk_ = 0;
  }
  const std::size_t at = (chunks_.size() - 1) * kChunkBytes + usedInLastChunk_;
  if (at >= kNone) return kNone;
  BYTE* out = chunks_.back().get() + usedInLastChunk_;
  const auto blockLength = static_cast<WORD>(pendingBlock_.size());
  std::memcpy(out, &blockLength, sizeof blockLength);
  out[2] = narrowTextsOnly ? kNarrowTextsOnly : 0;
  out[3] = 0;
  // A record without narrow texts has an empty block (and no buffer to copy from).
  if (!pendingBlock_.empty()) std::memcpy(out + kHeaderBytes, pendingBlock_.data(), pendingBlock_.size());
  std::memcpy(out + kHeaderBytes + pendingBlock_.size(), pendingValues_.data(), pendingValues_.size());
  usedInLastChunk_ += size;
  return static_cast<std::uint32_t>(at);
}

RecordDigests::Reader RecordDigests::Read(std::uint32_t at) const {
  return Reader(chunks_[at / kChunkBytes].get() + at % kChunkBytes);
}

RecordDigests::Reader::Reader(const BYTE* at) {
  const BYTE* header = at;
  const auto blockLength = TakeValue<WORD>(header);
  narrowTextsOnly_ = (*header & kNarrowTextsOnly) != 0;
  at += kHeaderBytes;
  block_ = at;
  blockLength_ = blockLength;
  nextNarrow_ = at;
  at_ = at + blockLength;
}

bool RecordDigests::Reader::Next(DigestValue& value) {
  const BYTE tag = *at_++;
  value.role = static_cast<ValueRole>(tag & kRoleMask);
  switch (value.role) {
    case ValueRole::Ignored:
      --at_;  // stays on the end
      return false;
    case ValueRole::Text:
    case ValueRole::StopText:
      value.text.narrow = (tag & kNarrowText) != 0;
      value.text.length = TakeValue<WORD>(at_);
      if (value.text.narrow) {
        value.text.units = nextNarrow_;
        value.text.blockOffset = static_cast<DWORD>(nextNarrow_ - block_);
        nextNarrow_ += value.text.length + 1;
        return true;
      }
      if (reinterpret_cast<std::uintptr_t>(at_) % 2 != 0) ++at_;  // the padding
      value.text.units = at_;
      at_ += value.text.length * sizeof(WCHAR);
      return true;
    case ValueRole::Categories:
    case ValueRole::Notes:
    case ValueRole::Recurrence:
      value.blobLength = TakeValue<DWORD>(at_);
      value.blob = at_;
      at_ += value.blobLength;
      return true;
    case ValueRole::Recurring:
      value.recurring = TakeValue<SHORT>(at_);
      return true;
  }
  return false;
}

DigestSearch::DigestSearch(WideStringView searchText, bool matchCase)
    : search_(searchText, matchCase), unitForUnit_(searchText, true) {
  // No narrow text holds a unit above 0xFF or a 0: a search text with one is in
  // none of them.
  hasNarrow_ = std::all_of(searchText.begin(), searchText.end(), [](WCHAR unit) { return unit != 0 && unit <= 0xFF; });
}

std::size_t DigestSearch::FirstInBlock(const RecordDigests::Reader& reader) const {
  // An empty search text is left to the test of each text.
  if (search_.text().empty()) return kTestEachText;
  if (!hasNarrow_) return kNotInBlock;
  const std::size_t found = unitForUnit_.FindIn(std::span<const BYTE>(reader.Block(), reader.BlockLength()));
  return found != WideStringView::npos ? found : kNotInBlock;
}

bool DigestSearch::FoundIn(const DigestText& text, std::size_t firstInBlock) const {
  if (text.narrow && firstInBlock != kTestEachText) {
    // The search text does not cross the 0 after each text: the first place it
    // is found lies inside one text, no text before it holds it, and only the
    // texts after it need a search of their own.
    if (firstInBlock == kNotInBlock || text.blockOffset + text.length <= firstInBlock) return false;
    if (text.blockOffset <= firstInBlock) return true;
  }
  // As TextContains: without match case an empty text never matches; with it,
  // the plain substring test decides.
  if (text.length == 0) return search_.matchCase() && search_.text().empty();
  // Past the shortcut, the search text was found in the block: it has a narrow form.
  if (text.narrow) return unitForUnit_.FoundIn(std::span<const BYTE>(text.units, text.length));
  return unitForUnit_.FoundIn(WideStringView(reinterpret_cast<const WCHAR*>(text.units), text.length));
}
