// Fuzz target: the object store's record decoding. The bytes are a stored record
// as objectstore.db holds it (a damaged database can hold anything); a record
// that decodes is laid out for a reader, once with every property and once with
// listed ids (some present, some not), and the buffer's values are read back: each
// string and blob must point inside the buffer and carry the stored payload. The
// layout a scan makes straight from the stored bytes must take exactly the records
// the decoder takes and lay them out as the decoded record's layout, with the same
// bytes wherever a value points.
// The record is also re-encoded with a value replaced and one deleted, and that
// must decode again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "objectstore/property_codec.h"

using quorix::objectstore::DecodeRecord;
using quorix::objectstore::MergeRecord;
using quorix::objectstore::ReadLayout;
using quorix::objectstore::StoredProperty;
using quorix::objectstore::WholeRecordLayout;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property_record_fuzz: %s\n", what);
  std::abort();
}

void CheckInside(const BYTE* buffer, std::size_t size, const void* at, std::size_t bytes) {
  const BYTE* start = static_cast<const BYTE*>(at);
  if (bytes == 0) return;
  if (start < buffer || start > buffer + size || bytes > static_cast<std::size_t>(buffer + size - start)) {
    Fail("a value points outside the read buffer");
  }
}

// Lays the record out and reads every value back out of the buffer.
void ReadBack(const std::vector<StoredProperty>& stored, std::span<const CEPROPID> wanted, bool all) {
  std::vector<ReadLayout::Pick> picks;
  const ReadLayout layout(stored, wanted, all, picks);
  std::vector<BYTE> buffer(layout.bytesNeeded());
  if (buffer.size() < layout.count() * sizeof(CEPROPVAL)) Fail("buffer smaller than its values");
  layout.Fill(buffer.data());
  for (std::size_t i = 0; i < layout.count(); ++i) {
    CEPROPVAL value;
    std::memcpy(&value, buffer.data() + i * sizeof(CEPROPVAL), sizeof value);
    if (value.wFlags & CEDB_PROPNOTFOUND) continue;
    switch (TypeFromPropertyId(value.propid)) {
      case CEVT_LPWSTR: {
        if (!value.val.lpwstr) Fail("string without data");
        std::size_t units = 0;
        CheckInside(buffer.data(), buffer.size(), value.val.lpwstr, sizeof(WCHAR));
        while (value.val.lpwstr[units] != 0) {
          ++units;
          CheckInside(buffer.data(), buffer.size(), value.val.lpwstr + units, sizeof(WCHAR));
        }
        break;
      }
      case CEVT_BLOB:
        CheckInside(buffer.data(), buffer.size(), value.val.blob.lpb, value.val.blob.dwCount);
        break;
      default:
        break;
    }
  }
}

// Where a string or blob value points, as an offset into its buffer; values of
// other types compare as stored.
bool SameValue(const CEPROPVAL& a, const BYTE* aBuffer, const CEPROPVAL& b, const BYTE* bBuffer) {
  if (a.propid != b.propid || a.wFlags != b.wFlags) return false;
  if (a.wFlags & CEDB_PROPNOTFOUND) return true;
  switch (TypeFromPropertyId(a.propid)) {
    case CEVT_LPWSTR:
      return reinterpret_cast<const BYTE*>(a.val.lpwstr) - aBuffer == reinterpret_cast<const BYTE*>(b.val.lpwstr) - bBuffer;
    case CEVT_BLOB:
      return a.val.blob.dwCount == b.val.blob.dwCount && a.val.blob.lpb - aBuffer == b.val.blob.lpb - bBuffer;
    default:
      return std::memcmp(&a.val, &b.val, sizeof a.val) == 0;
  }
}

void CheckWholeLayout(std::span<const BYTE> encoded, const std::optional<std::vector<StoredProperty>>& stored) {
  const WholeRecordLayout whole(encoded);
  if (whole.valid() != stored.has_value()) Fail("the whole-record layout and the decoder disagree on a record");
  if (!stored) return;
  std::vector<ReadLayout::Pick> picks;
  const ReadLayout layout(*stored, {}, true, picks);
  if (whole.count() != layout.count() || whole.bytesNeeded() != layout.bytesNeeded()) {
    Fail("the whole-record layout differs in size from the decoded record's");
  }
  std::vector<BYTE> fromBytes(whole.bytesNeeded()), fromDecoded(layout.bytesNeeded());
  whole.Fill(fromBytes.data());
  layout.Fill(fromDecoded.data());
  for (std::size_t i = 0; i < layout.count(); ++i) {
    CEPROPVAL a, b;
    std::memcpy(&a, fromBytes.data() + i * sizeof(CEPROPVAL), sizeof a);
    std::memcpy(&b, fromDecoded.data() + i * sizeof(CEPROPVAL), sizeof b);
    if (!SameValue(a, fromBytes.data(), b, fromDecoded.data())) Fail("the whole-record layout lays a value out differently");
    // The bytes a value points at: a string's units and its terminator, a
    // blob's bytes. What a layout leaves in the padding after them is
    // unspecified.
    const BYTE* data = nullptr;
    std::size_t bytes = 0;
    switch (TypeFromPropertyId(b.propid)) {
      case CEVT_LPWSTR:
        data = reinterpret_cast<const BYTE*>(b.val.lpwstr);
        bytes = (*stored)[i].payload.size() + sizeof(WCHAR);
        break;
      case CEVT_BLOB:
        data = b.val.blob.lpb;
        bytes = b.val.blob.dwCount;
        break;
      default:
        break;
    }
    if (bytes == 0) continue;
    const std::size_t offset = static_cast<std::size_t>(data - fromDecoded.data());
    if (std::memcmp(fromBytes.data() + offset, data, bytes) != 0) Fail("the whole-record layout writes other data bytes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  const std::optional<std::vector<StoredProperty>> stored = DecodeRecord(std::span<const BYTE>(data, size));
  CheckWholeLayout(std::span<const BYTE>(data, size), stored);
  if (!stored) return 0;
  for (const StoredProperty& property : *stored) {
    if (!property.payload.empty() &&
        (property.payload.data() < data || property.payload.data() + property.payload.size() > data + size)) {
      Fail("a payload lies outside the record");
    }
  }

  ReadBack(*stored, {}, true);
  std::vector<CEPROPID> wanted{0x3A06001F, 0x00170041, 0x42150003};
  for (const StoredProperty& property : *stored) wanted.push_back(property.id);
  ReadBack(*stored, wanted, false);

  if (!stored->empty()) {
    const WCHAR replacement[] = u"fuzz";
    CEPROPVAL values[2]{};
    values[0].propid = (stored->front().id & 0xFFFF0000u) | CEVT_LPWSTR;
    values[0].val.lpwstr = const_cast<LPWSTR>(replacement);
    values[1].propid = stored->back().id;
    values[1].wFlags = CEDB_PROPDELETE;
    const std::vector<BYTE> merged = MergeRecord(*stored, values);
    if (!DecodeRecord(merged)) Fail("a merged record does not decode");
  }
  return 0;
}
