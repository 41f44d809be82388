// Encoding, decoding and reader layout of record property values.
#include "objectstore/property_codec.h"

#include <algorithm>
#include <cstring>

#include "platform/wide_string.h"

namespace quorix::objectstore {
namespace {

// Strings and blobs in a read buffer start on 8-byte boundaries, so every
// pointer handed out is aligned for any use the reader makes of it.
constexpr std::size_t kDataAlignment = 8;

// Adding 7 and then clearing the low three bits works only because the alignment is a power of
// two: 0 stays 0, 8 stays 8 and 9 becomes 16.
std::size_t AlignUp(std::size_t n) { return (n + kDataAlignment - 1) & ~(kDataAlignment - 1); }

// Payload size of a fixed-size type, or 0 for strings and blobs.
std::size_t FixedSize(WORD type) {
  // An unknown type gives 0 as well, so callers pair this with IsVariable to tell the two cases
  // apart.
  switch (type) {
    case CEVT_I2:
    case CEVT_UI2:
      return 2;
    case CEVT_I4:
    case CEVT_UI4:
    case CEVT_BOOL:
      return 4;
    case CEVT_R8:
    case CEVT_FILETIME:
      return 8;
    default:
      return 0;
  }
}

bool IsVariable(WORD type) { return type == CEVT_LPWSTR || type == CEVT_BLOB; }

void Append(std::vector<BYTE>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const BYTE*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

void AppendU32(std::vector<BYTE>& out, DWORD value) {
  // Low byte first whatever the host's byte order, as ReadU32 expects: 0x00010203 is stored as 03
  // 02 01 00.
  BYTE le[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  Append(out, le, 4);
}

DWORD ReadU32(const BYTE* p) { return DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16) | (DWORD{p[3]} << 24); }

// The payload bytes of a value given by a writer, as they are stored.
void AppendValue(std::vector<BYTE>& out, const CEPROPVAL& value) {
  AppendU32(out, value.propid);
  const WORD type = TypeFromPropertyId(value.propid);
  if (type == CEVT_LPWSTR) {
    const std::size_t units = WideLength(value.val.lpwstr);
    // The length counts WCHAR units, not bytes, and the terminator is not stored: "abc" becomes
    // the id, the number 3 and three units.
    AppendU32(out, static_cast<DWORD>(units));
    if (units) Append(out, value.val.lpwstr, units * sizeof(WCHAR));
  } else if (type == CEVT_BLOB) {
    AppendU32(out, value.val.blob.dwCount);
    if (value.val.blob.dwCount) Append(out, value.val.blob.lpb, value.val.blob.dwCount);
  } else {
    // An unsupported type would leave an id with no payload here, which DecodeRecordInto rejects,
    // so values must pass ValidateValues first.
    Append(out, &value.val, FixedSize(type));
  }
}

void AppendStored(std::vector<BYTE>& out, const StoredProperty& property) {
  AppendU32(out, property.id);
  const WORD type = TypeFromPropertyId(property.id);
  if (IsVariable(type)) {
    // The payload span is measured in bytes, so a string's size is divided back into the unit
    // count that AppendValue writes.
    const std::size_t count = type == CEVT_LPWSTR ? property.payload.size() / sizeof(WCHAR) : property.payload.size();
    AppendU32(out, static_cast<DWORD>(count));
  }
  Append(out, property.payload.data(), property.payload.size());
}

std::size_t DataSize(const StoredProperty& property) {
  switch (TypeFromPropertyId(property.id)) {
    case CEVT_LPWSTR:
      // The extra unit is for the terminator Fill adds, so even an empty string takes 8 bytes,
      // while an empty blob takes none.
      return AlignUp(property.payload.size() + sizeof(WCHAR));
    case CEVT_BLOB:
      return AlignUp(property.payload.size());
    default:
      return 0;
  }
}

}  // namespace

bool IsSupportedType(WORD type) { return FixedSize(type) != 0 || IsVariable(type); }

bool ValidateValues(std::span<const CEPROPVAL> values) {
  for (const auto& value : values) {
    // A deletion needs only its id, so neither its type nor its value is checked.
    if (value.wFlags & CEDB_PROPDELETE) continue;
    const WORD type = TypeFromPropertyId(value.propid);
    if (!IsSupportedType(type)) return false;
    if (type == CEVT_LPWSTR && !value.val.lpwstr) return false;
    // A null pointer is fine for an empty blob, since AppendValue then skips the copy; a string
    // needs a pointer even when it is empty.
    if (type == CEVT_BLOB && value.val.blob.dwCount && !value.val.blob.lpb) return false;
  }
  return true;
}

namespace {

// Reads the value at encoded[at] into property and moves at past it. False when
// the bytes there are damaged (at then unspecified).
[[gnu::always_inline]] inline bool NextStoredProperty(std::span<const BYTE> encoded, std::size_t& at, StoredProperty& property) {
  auto remaining = [&] { return encoded.size() - at; };
  if (remaining() < 4) return false;
  property.id = ReadU32(&encoded[at]);
  at += 4;
  const WORD type = TypeFromPropertyId(property.id);
  std::size_t size = FixedSize(type);
  if (IsVariable(type)) {
    if (remaining() < 4) return false;
    const std::size_t count = ReadU32(&encoded[at]);
    at += 4;
    size = type == CEVT_LPWSTR ? count * sizeof(WCHAR) : count;
  } else if (size == 0) {
    return false;
  }
  if (remaining() < size) return false;
  property.payload = encoded.subspan(at, size);
  at += size;
  return true;
}

}  // namespace

bool DecodeRecordInto(std::span<const BYTE> encoded, std::vector<StoredProperty>& properties) {
  properties.clear();
  std::size_t at = 0;
  while (at < encoded.size()) {
    StoredProperty property;
    if (!NextStoredProperty(encoded, at, property)) return false;
    properties.push_back(property);
  }
  return true;
}

std::optional<std::vector<StoredProperty>> DecodeRecord(std::span<const BYTE> encoded) {
  std::vector<StoredProperty> properties;
  if (!DecodeRecordInto(encoded, properties)) return std::nullopt;
  return properties;
}

std::vector<BYTE> MergeRecord(const std::vector<StoredProperty>& existing, std::span<const CEPROPVAL> values) {
  // The last write of an id in one call wins, as if the values were written one by one.
  auto lastWriteOf = [&](CEPROPID id) -> const CEPROPVAL* {
    const CEPROPVAL* found = nullptr;
    for (const auto& value : values) {
      // There is no early exit, so a later match replaces an earlier one.
      if (value.propid == id) found = &value;
    }
    return found;
  };
  std::vector<BYTE> out;
  std::vector<CEPROPID> done;
  auto isDone = [&](CEPROPID id) { return std::find(done.begin(), done.end(), id) != done.end(); };
  for (const auto& property : existing) {
    if (isDone(property.id)) continue;
    // Marked even when the value is about to be dropped; otherwise the second loop would treat a
    // replaced id as new and append it again.
    done.push_back(property.id);
    const CEPROPVAL* update = lastWriteOf(property.id);
    if (!update) {
      AppendStored(out, property);
    } else if (!(update->wFlags & CEDB_PROPDELETE)) {
      AppendValue(out, *update);
    }
  }
  // Ids the record lacked follow in order of first mention. With A and B stored, writing C=1, a
  // deletion of B and then C=2 gives A, C=2.
  for (const auto& value : values) {
    if (isDone(value.propid)) continue;
    done.push_back(value.propid);
    const CEPROPVAL* update = lastWriteOf(value.propid);
    if (!(update->wFlags & CEDB_PROPDELETE)) AppendValue(out, *update);
  }
  return out;
}

ReadLayout::ReadLayout(const std::vector<StoredProperty>& stored, std::span<const CEPROPID> wanted, bool all,
                       std::vector<Pick>& picks)
    : picks_(picks) {
  picks_.clear();
  picks_.reserve(all ? stored.size() : wanted.size());
  if (all) {
    // Picks point into stored, which must stay alive and unchanged until Fill has run.
    for (const auto& property : stored) picks_.push_back({property.id, &property});
  } else {
    for (CEPROPID id : wanted) {
      const StoredProperty* found = nullptr;
      for (const auto& property : stored) {
        if (property.id == id) {
          found = &property;
          break;
        }
      }
      // An id wanted twice gets two picks, each with its own copy of the data.
      picks_.push_back({id, found});
    }
  }
  // Fill starts the data at this same rounded offset, so the two expressions must stay in step.
  std::size_t bytes = AlignUp(picks_.size() * sizeof(CEPROPVAL));
  for (const auto& pick : picks_) {
    if (pick.property) bytes += DataSize(*pick.property);
  }
  bytes_ = static_cast<DWORD>(bytes);
}

namespace {

// Copies the rounded bytes at from to to in two moves of kStep bytes that may
// overlap, for rounded between kStep and twice that.
template <std::size_t kStep>
[[gnu::always_inline]] inline void MoveTwice(BYTE* to, const BYTE* from, std::size_t rounded) {
  BYTE head[kStep], tail[kStep];
  std::memcpy(head, from, kStep);
  std::memcpy(tail, from + rounded - kStep, kStep);
  std::memcpy(to, head, kStep);
  std::memcpy(to + rounded - kStep, tail, kStep);
}

// Copies a payload to its place in a read buffer, which has room up to the
// next 8-byte boundary after it. Most payloads are a few words of text, and a
// call of memcpy for each costs more than the copy: when the bytes up to that
// boundary can be read (readableEnd: the end of the record's stored bytes, or
// null), they are copied in fixed-size moves. What lands in the padding after
// the payload is unspecified, as it always was.
[[gnu::always_inline]] inline void CopyPayload(BYTE* to, std::span<const BYTE> payload, const BYTE* readableEnd) {
  if (payload.empty()) return;
  const BYTE* from = payload.data();
  const std::size_t rounded = AlignUp(payload.size());
  if (!readableEnd || rounded > 64 || static_cast<std::size_t>(readableEnd - from) < rounded) {
    std::memcpy(to, from, payload.size());
  } else if (rounded <= 16) {
    MoveTwice<8>(to, from, rounded);
  } else if (rounded <= 32) {
    MoveTwice<16>(to, from, rounded);
  } else {
    MoveTwice<32>(to, from, rounded);
  }
}

// One value of a read buffer, its string or blob copied to data. Returns where
// the next value's data goes. property null: the record lacks id. readableEnd
// as for CopyPayload.
[[gnu::always_inline]] inline BYTE* FillValue(CEPROPVAL& value, CEPROPID id, const StoredProperty* property, BYTE* data,
                                              const BYTE* readableEnd) {
  std::memset(&value, 0, sizeof value);
  value.propid = id;
  if (!property) {
    value.wFlags = CEDB_PROPNOTFOUND;
    return data;
  }
  const auto payload = property->payload;
  switch (TypeFromPropertyId(property->id)) {
    case CEVT_LPWSTR: {
      CopyPayload(data, payload, readableEnd);
      std::memset(data + payload.size(), 0, sizeof(WCHAR));
      value.val.lpwstr = reinterpret_cast<LPWSTR>(data);
      break;
    }
    case CEVT_BLOB:
      CopyPayload(data, payload, readableEnd);
      value.val.blob.dwCount = static_cast<DWORD>(payload.size());
      value.val.blob.lpb = data;
      break;
    default:
      std::memcpy(&value.val, payload.data(), payload.size());
      break;
  }
  return data + DataSize(*property);
}

}  // namespace

void ReadLayout::Fill(BYTE* buffer) const {
  auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
  BYTE* data = buffer + AlignUp(picks_.size() * sizeof(CEPROPVAL));
  for (std::size_t i = 0; i < picks_.size(); ++i) data = FillValue(values[i], picks_[i].id, picks_[i].property, data, nullptr);
}

WholeRecordLayout::WholeRecordLayout(std::span<const BYTE> encoded) : encoded_(encoded) {
  std::size_t data = 0;
  std::size_t at = 0;
  StoredProperty property;
  while (at < encoded.size()) {
    if (!NextStoredProperty(encoded, at, property)) {
      valid_ = false;
      return;
    }
    ++count_;
    data += DataSize(property);
  }
  bytes_ = static_cast<DWORD>(AlignUp(count_ * sizeof(CEPROPVAL)) + data);
}

void WholeRecordLayout::Fill(BYTE* buffer) const {
  auto* values = reinterpret_cast<CEPROPVAL*>(buffer);
  BYTE* data = buffer + AlignUp(count_ * sizeof(CEPROPVAL));
  std::size_t at = 0;
  StoredProperty property;
  // The constructor found every value whole.
  for (std::size_t i = 0; i < count_ && NextStoredProperty(encoded_, at, property); ++i) {
    data = FillValue(values[i], property.id, &property, data, encoded_.data() + encoded_.size());
  }
}

}  // namespace quorix::objectstore
